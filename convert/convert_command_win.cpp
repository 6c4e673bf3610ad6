/*
 * Runs the Convert command on the editor's text. It refuses an empty text or one that begins with
 * .data, and converts the rest to DW notation while a progress indicator shows. On success it
 * remembers the text from before the replacement, under the Convert kind.
 */
#include "convert/convert_command_win.h"

#include <string>
#include <utility>

#include "convert/dw_notation.h"
#include "shell/editor.h"
#include "shell/notice.h"
#include "shell/progress.h"
#include "state/app_state.h"

int RunConvertCommand(HWND owner)
{
    // The editor's text is read afresh at each step; nothing is carried between them.
    if (GetEditorText(g_app.editor).empty()) {
        ShowSorryNotice(owner, "No text in edit window to process");
        return 0;
    }
    // compare(0, 5, ...) also handles texts shorter than five bytes; they simply compare unequal.
    if (GetEditorText(g_app.editor).compare(0, 5, ".data") == 0) {
        ShowSorryNotice(owner, "Text has already been converted");
        return 0;
    }
    std::string text = GetEditorText(g_app.editor);
    BeginProgress("Converting");
    const DWORD error = ReplaceEditorText(ConvertToDwNotation(text));
    // Progress ends before the error check, so the indicator is closed on failure too.
    EndProgress();
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return 0;
    }
    // text still holds the original, which is moved away only once the replacement has succeeded.
    RememberReplacement(Replacement::Convert, std::move(text));
    return 0;
}
