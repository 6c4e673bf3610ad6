#include "app/commands/convert_command.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/base/notice.h"
#include "app/base/progress.h"
#include "app/base/settings.h"
#include "app/commands/file_commands.h"
#include "core/dw_writer.h"
#include "resources/resource.h"

namespace {
const struct {
    DwSyntax syntax;
    UINT command;
    const char* shown;  // in the status bar
} kSyntaxes[] = {
    {DwSyntax::Masm, IDM_CONVERT_FOR_MASM, "For MASM"},
    {DwSyntax::Nasm, IDM_CONVERT_FOR_NASM, "For NASM / YASM"},
    {DwSyntax::Fasm, IDM_CONVERT_FOR_FASM, "For FASM"},
    {DwSyntax::Gas, IDM_CONVERT_FOR_GAS, "For GNU as"},
};
}  // namespace

int RunConvertCommand(HWND owner)
{
    // The text as the editor holds it, every character as its UTF-16 code units: read through
    // the ANSI code page, a character outside it would become '?' or a look-alike.
    std::u16string text = GetEditorUnicodeText(g_app.editor);
    if (text.empty()) {
        ShowSorryNotice(owner, "No text in edit window to process");
        return 0;
    }
    if (BeginsAsDwNotation(text.data(), text.size())) {
        ShowSorryNotice(owner, "Text has already been converted");
        return 0;
    }
    DWORD error = 0;
    {
        const ProgressScope progress("Converting");
        error = ReplaceEditorText(ConvertUtf16ToDwNotation(text, g_app.syntax));
    }
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return 0;
    }
    RememberReplacement(Replacement::Convert, std::move(text));
    // The notation is ASCII, and assemblers take neither UTF-16 nor a byte order mark: Save writes
    // it as plain bytes, whatever file the text came from. Undo brings that file's encoding back.
    ForgetFileEncoding();
    return 0;
}

void RunConvertForCommand(HWND owner, DwSyntax syntax)
{
    SetConvertSyntax(syntax);
    const DWORD error = WriteSyntaxSetting(syntax);
    if (error != 0)
        ShowFailureNotice(owner, "Convert writes this syntax until the program closes, but the choice could not be "
                                 "kept for its next start:", error);
}

void SetConvertSyntax(DwSyntax syntax)
{
    g_app.syntax = syntax;
    for (const auto& each : kSyntaxes) {
        if (each.syntax != syntax)
            continue;
        CheckMenuRadioItem(g_app.menu, IDM_CONVERT_FOR_MASM, IDM_CONVERT_FOR_GAS, each.command, MF_BYCOMMAND);
        SendMessageA(g_app.statusBar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(each.shown));
    }
}
