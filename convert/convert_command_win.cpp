#include "convert/convert_command_win.h"

#include <string>
#include <utility>

#include "convert/utf16_dw.h"
#include "shell/editor.h"
#include "shell/notice.h"
#include "shell/progress.h"
#include "state/app_state.h"

int RunConvertCommand(HWND owner)
{
    // The text as the editor holds it, every character as its UTF-16 code units: read through
    // the ANSI code page, a character outside it would become '?' or a look-alike.
    std::u16string text = GetEditorUnicodeText(g_app.editor);
    if (text.empty()) {
        ShowSorryNotice(owner, "No text in edit window to process");
        return 0;
    }
    if (text.compare(0, 5, u".data") == 0) {
        ShowSorryNotice(owner, "Text has already been converted");
        return 0;
    }
    BeginProgress("Converting");
    const DWORD error = ReplaceEditorText(ConvertUtf16ToDwNotation(text));
    EndProgress();
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return 0;
    }
    RememberReplacement(Replacement::Convert, std::move(text));
    return 0;
}
