#include "convert/convert_command_win.h"

#include <utility>

#include "convert/dw_notation.h"
#include "shell/app_state.h"
#include "shell/editor_text.h"
#include "shell/progress.h"

namespace {
const char kSorry[] = "Sorry ....";
const WORD kAppIcon = 2;
}  // namespace

int RunConvertCommand(HWND owner)
{
    // The editor's text is read afresh at each step; nothing is carried between them.
    if (GetEditorText(g_app.editor).empty()) {
        ShowNotice(owner, "No text in edit window to process", kSorry, MB_OK, kAppIcon);
        return 0;
    }
    if (GetEditorText(g_app.editor).compare(0, 5, ".data") == 0) {
        ShowNotice(owner, "Text has already been converted", kSorry, MB_OK, kAppIcon);
        return 0;
    }
    std::string text = GetEditorText(g_app.editor);
    BeginProgress("Converting");
    ReplaceEditorText(ConvertToDwNotation(text));
    RememberReplacement(Replacement::Convert, std::move(text));
    EndProgress();
    return 0;
}

std::string GetEditorText(HWND editor)
{
    int length = GetWindowTextLengthA(editor);
    std::string text(static_cast<size_t>(length) + 1, ' ');
    // Only the bytes the editor really copied are the text: it may copy fewer than it reported.
    int copied = GetWindowTextA(editor, &text[0], length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void SetEditorText(HWND editor, const std::string& text)
{
    SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int ShowNotice(HWND owner, const std::string& text, const std::string& caption, UINT style, WORD icon)
{
    MSGBOXPARAMSA params = {};
    params.cbSize = sizeof params;
    params.hwndOwner = owner;
    params.hInstance = GetModuleHandleA(nullptr);
    params.lpszText = text.c_str();
    params.lpszCaption = caption.c_str();
    params.dwStyle = style | MB_USERICON;
    params.lpszIcon = MAKEINTRESOURCEA(icon);
    return MessageBoxIndirectA(&params);
}
