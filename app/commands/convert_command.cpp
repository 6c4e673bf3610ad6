#include "app/commands/convert_command.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <utility>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/base/notice.h"
#include "app/base/progress.h"
#include "app/base/settings.h"
#include "app/commands/file_commands.h"
#include "core/dw_decode.h"
#include "core/dw_writer.h"
#include "core/label_rules.h"
#include "resources/resource.h"

namespace {
const struct {
    DwSyntax syntax;
    UINT command;
    const char* shown;  // in the menu, the status bar and the notices
} kSyntaxes[] = {
    {DwSyntax::Masm, IDM_CONVERT_FOR_MASM, "MASM"},
    {DwSyntax::Nasm, IDM_CONVERT_FOR_NASM, "NASM / YASM"},
    {DwSyntax::Fasm, IDM_CONVERT_FOR_FASM, "FASM"},
    {DwSyntax::Gas, IDM_CONVERT_FOR_GAS, "GNU as"},
};

// A name as a notice shows it: at most 40 characters, so that the reason fits beside it.
std::string ShownName(const std::string& name)
{
    const size_t kShown = 40;
    return name.size() <= kShown ? name : name.substr(0, kShown - 3) + "...";
}

std::string DescribeUnusableName(const char* what, const std::string& name, DwSyntax syntax)
{
    return std::string(what) + " \"" + ShownName(name) + "\" is not a name " + ShownNameOfSyntax(syntax) +
           " takes: use " + DescribeLabelRules(syntax) + ", not a digit first, at most " +
           std::to_string(kLongestLabel) + " characters, and not a name the assembler keeps for itself.";
}

// Replaces the editor's text by the notation of `text`, as a replacement that Undo takes back.
// Returns whether it did.
bool ConvertText(HWND owner, std::u16string text)
{
    const DwOptions options = OptionsInEffect();
    std::string unusable = DescribeUnusableLabel(options);
    if (unusable.empty())
        unusable = DescribeUnusableLength(options);
    if (!unusable.empty()) {
        ShowSorryNotice(owner, unusable + "\r\n\r\nChange it in Edit > Options..., or choose another syntax in "
                                          "Edit > Convert for.");
        return false;
    }
    DWORD error = 0;
    {
        const ProgressScope progress("Converting");
        error = ReplaceEditorText(ConvertUtf16ToDwNotation(text, options));
    }
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return false;
    }
    RememberReplacement(Replacement::Convert, std::move(text));
    // The notation is ASCII, and assemblers take neither UTF-16 nor a byte order mark: Save writes
    // it as plain bytes, whatever file the text came from. Undo brings that file's encoding back.
    ForgetFileEncoding();
    return true;
}

// The editor holds what the last Convert wrote, and nothing has touched it since.
bool EditorHoldsUnchangedNotation()
{
    return g_app.replacement == Replacement::Convert && !g_app.replacementUndone && ReplacementIsLatestChange();
}

// Converts again the text the notation in the editor came from, which stays what Undo gives back,
// with the file encoding it had.
void ConvertAgain(HWND owner)
{
    const FileEncoding textEncoding = g_app.replacedEncoding;
    if (ConvertText(owner, g_app.replacedText))
        g_app.replacedEncoding = textEncoding;
}

// The editor's text as the decoder reads it, a byte for each character: a character up to U+00FF
// as that byte, so that one between quotes declares itself; any other as two bytes that no item
// takes, so that its line is refused.
std::string NotationBytesOf(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t unit : text) {
        if (unit <= 0xFF)
            bytes += static_cast<char>(unit);
        else
            bytes += "\xFF\xFF";
    }
    return bytes;
}

// The text `notation` declares, or false with the decoder's reason ("line N: ...") in *error.
bool DecodeNotation(const std::u16string& notation, std::u16string* text, std::string* error)
{
    const std::string bytes = NotationBytesOf(notation);
    DwDecoder decoder{};
    StartDwDecoderTo(&decoder, WordEncoding::Utf16Le);
    std::string words;
    if (!DecodeDwChunk(&decoder, bytes.data(), bytes.size(), &words) || !FinishDwDecoder(&decoder, &words)) {
        *error = decoder.error;
        return false;
    }
    // Little-endian words, as the code units of this process are.
    text->resize(words.size() / 2);
    if (!text->empty())
        std::memcpy(&(*text)[0], words.data(), text->size() * 2);
    return true;
}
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
    ConvertText(owner, std::move(text));
    return 0;
}

int RunConvertBackCommand(HWND owner)
{
    std::u16string notation = GetEditorUnicodeText(g_app.editor);
    if (notation.empty()) {
        ShowSorryNotice(owner, "No text in edit window to process");
        return 0;
    }
    std::u16string text;
    std::string reason;
    DWORD error = 0;
    bool decoded = false;
    {
        const ProgressScope progress("Converting back");
        decoded = DecodeNotation(notation, &text, &reason);
        if (decoded)
            error = ReplaceEditorUnicodeText(text);
    }
    if (!decoded) {
        ShowSorryNotice(owner, "The editor holds no DW notation to convert back; it keeps its text.\r\n\r\n" + reason);
        return 0;
    }
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return 0;
    }
    RememberReplacement(Replacement::ConvertBack, std::move(notation));
    // The text is tied to no file now: Save writes it in an encoding that holds every character.
    ForgetFileEncoding();
    return 0;
}

void RunConvertForCommand(HWND owner, DwSyntax syntax)
{
    const bool convertAgain = syntax != g_app.syntax && EditorHoldsUnchangedNotation();
    SetConvertSyntax(syntax);
    const DWORD error = WriteSyntaxSetting(syntax);
    if (error != 0)
        ShowFailureNotice(owner, "Convert writes this syntax until the program closes, but the choice could not be "
                                 "kept for its next start:", error);
    if (convertAgain)
        ConvertAgain(owner);
}

void SetConvertSyntax(DwSyntax syntax)
{
    g_app.syntax = syntax;
    for (const auto& each : kSyntaxes) {
        if (each.syntax != syntax)
            continue;
        CheckMenuRadioItem(g_app.menu, IDM_CONVERT_FOR_MASM, IDM_CONVERT_FOR_GAS, each.command, MF_BYCOMMAND);
        const std::string shown = std::string("For ") + each.shown;
        SendMessageA(g_app.statusBar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(shown.c_str()));
    }
}

const char* ShownNameOfSyntax(DwSyntax syntax)
{
    for (const auto& each : kSyntaxes)
        if (each.syntax == syntax)
            return each.shown;
    return "";
}

DwOptions OptionsInEffect()
{
    DwOptions options = g_app.options;
    options.syntax = g_app.syntax;
    options.compact = options.compact && HasCompactForm(options.syntax);
    return options;
}

std::string DescribeUnusableLabel(const DwOptions& options)
{
    if (options.label != kDwPlaceholderLabel && !IsUsableLabel(options.label, options.syntax))
        return DescribeUnusableName("The label", options.label, options.syntax);
    return std::string();
}

std::string DescribeUnusableLength(const DwOptions& options)
{
    if (!options.lengthName.empty() && !IsUsableLabel(options.lengthName, options.syntax))
        return DescribeUnusableName("The length symbol", options.lengthName, options.syntax);
    if (!options.lengthName.empty() && options.lengthName == options.label)
        return "The length symbol \"" + ShownName(options.lengthName) +
               "\" is the label's own name: give it a name of its own.";
    return std::string();
}
