#include "app/commands/options_dialog.h"

#include <new>
#include <stdexcept>
#include <string>

#include "app/base/app_state.h"
#include "app/base/notice.h"
#include "app/base/settings.h"
#include "app/commands/convert_command.h"
#include "core/dw_options.h"
#include "core/label_rules.h"
#include "resources/resource.h"

namespace {
const int kZerosChoices[] = {0, 1, 2};
const int kAlignChoices[] = {1, 2, 4, 8, 16};

template <size_t N>
void FillChoices(HWND combo, const int (&choices)[N], int selected)
{
    for (int choice : choices) {
        const std::string text = std::to_string(choice);
        const LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), choice);
        if (choice == selected)
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

int SelectedChoice(HWND combo, int unchanged)
{
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? unchanged : static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, index, 0));
}

void ShowOptions(HWND dialog, const DwOptions& options)
{
    const std::string rules = std::string("Names are checked with the rules of ") + ShownNameOfSyntax(g_app.syntax) +
                              ", the syntax chosen in Edit > Convert for.";
    SetDlgItemTextA(dialog, IDC_OPTIONS_SYNTAX, rules.c_str());
    HWND label = GetDlgItem(dialog, IDC_OPTIONS_LABEL);
    SendMessageA(label, EM_LIMITTEXT, kLongestLabel, 0);
    SetWindowTextA(label, options.label == kDwPlaceholderLabel ? "" : options.label.c_str());
    HWND length = GetDlgItem(dialog, IDC_OPTIONS_LENGTH);
    SendMessageA(length, EM_LIMITTEXT, kLongestLabel, 0);
    SetWindowTextA(length, options.lengthName.c_str());
    CheckDlgButton(dialog, IDC_OPTIONS_COMPACT, options.compact ? BST_CHECKED : BST_UNCHECKED);
    // Kept as it is for the syntaxes that have compact strings; these write none.
    EnableWindow(GetDlgItem(dialog, IDC_OPTIONS_COMPACT), HasCompactForm(g_app.syntax));
    FillChoices(GetDlgItem(dialog, IDC_OPTIONS_ZEROS), kZerosChoices, options.zeros);
    FillChoices(GetDlgItem(dialog, IDC_OPTIONS_ALIGN), kAlignChoices, options.align);
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The name typed in `control`, without blanks around it; false when it holds a character outside
// ASCII, which no assembler takes in a name. Read wide, so that such a character does not pass
// the code page and come out as a '?' that MASM would take.
bool ReadName(HWND dialog, int control, std::string* name)
{
    HWND field = GetDlgItem(dialog, control);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(field, &text[0], static_cast<int>(text.size()))));
    size_t first = 0, end = text.size();
    while (first < end && IsBlank(text[first]))
        ++first;
    while (end > first && IsBlank(text[end - 1]))
        --end;
    name->clear();
    for (size_t i = first; i < end; ++i) {
        if (text[i] >= 0x80)
            return false;
        *name += static_cast<char>(text[i]);
    }
    return true;
}

// Shows why the name in `control` was refused and hands it the focus, its text selected.
void RefuseName(HWND dialog, int control, const std::string& reason)
{
    SetDlgItemTextA(dialog, IDC_OPTIONS_REASON, reason.c_str());
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, control)), TRUE);
}

// The options as the dialog shows them, or false when a name is refused.
bool ReadOptions(HWND dialog, DwOptions* options)
{
    *options = g_app.options;
    options->syntax = g_app.syntax;
    std::string label, length;
    if (!ReadName(dialog, IDC_OPTIONS_LABEL, &label)) {
        RefuseName(dialog, IDC_OPTIONS_LABEL, "The label holds a character outside ASCII, which no assembler takes in "
                                              "a name.");
        return false;
    }
    if (!ReadName(dialog, IDC_OPTIONS_LENGTH, &length)) {
        RefuseName(dialog, IDC_OPTIONS_LENGTH, "The length symbol holds a character outside ASCII, which no "
                                               "assembler takes in a name.");
        return false;
    }
    options->label = label.empty() ? std::string(kDwPlaceholderLabel) : label;
    options->lengthName = length;
    const std::string labelRefused = DescribeUnusableLabel(*options);
    if (!labelRefused.empty()) {
        RefuseName(dialog, IDC_OPTIONS_LABEL, labelRefused);
        return false;
    }
    const std::string lengthRefused = DescribeUnusableLength(*options);
    if (!lengthRefused.empty()) {
        RefuseName(dialog, IDC_OPTIONS_LENGTH, lengthRefused);
        return false;
    }
    options->compact = IsDlgButtonChecked(dialog, IDC_OPTIONS_COMPACT) == BST_CHECKED;
    options->zeros = SelectedChoice(GetDlgItem(dialog, IDC_OPTIONS_ZEROS), options->zeros);
    options->align = SelectedChoice(GetDlgItem(dialog, IDC_OPTIONS_ALIGN), options->align);
    return true;
}

void TakeOptions(HWND dialog)
{
    DwOptions options{};
    if (!ReadOptions(dialog, &options))
        return;
    g_app.options = options;
    const DWORD error = WriteOptionsSetting(options);
    if (error != 0)
        ShowFailureNotice(dialog, "Convert writes these options until the program closes, but they could not be "
                                  "kept for its next start:", error);
    EndDialog(dialog, IDOK);
}

INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam)
{
    if (message == WM_INITDIALOG) {
        ShowOptions(dialog, g_app.options);
        return TRUE;  // the focus goes to the label, the first field
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == IDOK) {
        TakeOptions(dialog);
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
}  // namespace

INT_PTR ShowOptionsDialog(HWND owner)
{
    return DialogBoxParamA(g_app.instance, MAKEINTRESOURCEA(IDD_OPTIONS), owner, OptionsDialogProc, 0);
}

// No exception may leave a dialog procedure on its way back through the system's code: short of
// memory, the dialog says so and stays open.
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    try {
        return HandleDialogMessage(dialog, message, wParam);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryNotice(dialog, MemoryFailure::NotEnough);
    } catch (const std::length_error&) {
        ShowOutOfMemoryNotice(dialog, MemoryFailure::TooLong);
    }
    return TRUE;
}
