#include "shell/editor_text.h"

#include <cstring>
#include <utility>

#include "convert/convert_command_win.h"
#include "files/file_commands.h"
#include "shell/app_main.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/progress.h"

namespace {
struct TextSource {
    const std::string* text;
    size_t position;
};

DWORD CALLBACK StreamFromText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    TextSource* source = reinterpret_cast<TextSource*>(cookie);
    const std::string& text = *source->text;
    const size_t left = text.size() - source->position;
    size_t count = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
    // The editor takes a CR that ends one block and the LF that starts the next as two line
    // ends. Leave such a CR for the next block, unless it is all this block holds.
    if (count > 1 && count < left && text[source->position + count - 1] == '\r')
        --count;
    memcpy(buffer, text.data() + source->position, count);
    source->position += count;
    *written = static_cast<LONG>(count);
    ShowProgress(source->position, text.size());
    return 0;
}

struct UnicodeTextSource {
    const std::wstring* text;
    size_t position;
};

bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

DWORD CALLBACK StreamFromUnicodeText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    UnicodeTextSource* source = reinterpret_cast<UnicodeTextSource*>(cookie);
    const std::wstring& text = *source->text;
    const size_t left = text.size() - source->position;
    const size_t room = static_cast<size_t>(size) / sizeof(wchar_t);
    size_t count = room < left ? room : left;
    // As with bytes, a CR that ends a block would be a line end of its own; and the editor
    // takes each block's units alone, so a surrogate pair must not be split either.
    if (count > 1 && count < left) {
        const wchar_t last = text[source->position + count - 1];
        if (last == L'\r' || IsHighSurrogate(last))
            --count;
    }
    memcpy(buffer, text.data() + source->position, count * sizeof(wchar_t));
    source->position += count;
    *written = static_cast<LONG>(count * sizeof(wchar_t));
    ShowProgress(source->position, text.size());
    return 0;
}

DWORD CALLBACK StreamToBytes(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *written = size;
    return 0;
}

void PlaceLike(HWND editor, HWND model)
{
    RECT place;
    GetWindowRect(model, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(model), reinterpret_cast<POINT*>(&place), 2);
    MoveWindow(editor, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

// True while the editor holds what the last Convert, Clear or Undo of them left: it has
// recorded no edit of its own since, as it starts without any.
bool ReplacementIsLatestChange()
{
    if (g_app.replacement == Replacement::None)
        return false;
    if (SendMessageA(g_app.editor, EM_CANUNDO, 0, 0) == 0 && SendMessageA(g_app.editor, EM_CANREDO, 0, 0) == 0)
        return true;
    ForgetReplacement();
    return false;
}

bool CanUndoReplacement()
{
    return ReplacementIsLatestChange() && !g_app.replacementUndone;
}

bool CanRedoReplacement()
{
    return ReplacementIsLatestChange() && g_app.replacementUndone;
}

void UndoReplacement()
{
    BeginProgress("Undoing");
    const std::string text = std::move(g_app.replacedText);
    g_app.replacedText = std::string();
    ReplaceEditorText(text);
    g_app.replacementUndone = true;
    EndProgress();
}

void RedoReplacement(HWND owner)
{
    if (g_app.replacement == Replacement::Convert)
        RunConvertCommand(owner);
    else
        RunClearCommand();
}
}  // namespace

DWORD StreamIntoNewEditor(EDITSTREAM* stream, WPARAM format)
{
    // Wine's rich edit removes text in time worse than quadratic in its lines, and every way of
    // removing it pays that; destroying the control is cheap. Streaming without SFF_SELECTION
    // records no undo, which would cost more than linear time as well.
    HWND old = g_app.editor;
    HWND editor = CreateEditor(GetParent(old));
    SetUpEditor(editor);
    // A new rich edit control may register its own drop target again; files dropped on it must
    // still reach the main window, as they did on the editor it replaces.
    AcceptDroppedFiles(GetParent(old), editor);
    PlaceLike(editor, old);
    if (stream != nullptr) {
        SendMessageA(editor, EM_STREAMIN, format, reinterpret_cast<LPARAM>(stream));
        if (stream->dwError != 0) {
            DestroyWindow(editor);
            return stream->dwError;
        }
    }
    // Setting the font may leave an undo record of its own.
    SendMessageA(editor, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageA(editor, EM_SETSEL, 0, 0);
    const bool hadFocus = GetFocus() == old;
    g_app.editor = editor;
    if (hadFocus)
        SetFocus(editor);
    DestroyWindow(old);
    return 0;
}

void ReplaceEditorText(const std::string& text)
{
    TextSource source = {&text, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromText};
    StreamIntoNewEditor(&stream);
}

DWORD ReplaceEditorUnicodeText(const std::wstring& text)
{
    UnicodeTextSource source = {&text, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromUnicodeText};
    return StreamIntoNewEditor(&stream, SF_TEXT | SF_UNICODE);
}

std::wstring GetEditorUnicodeText(HWND editor)
{
    std::string bytes;
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&bytes), 0, StreamToBytes};
    SendMessageA(editor, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

void RememberReplacement(Replacement replacement, std::string replacedText)
{
    g_app.replacement = replacement;
    g_app.replacementUndone = false;
    g_app.replacedText = std::move(replacedText);
}

void ForgetReplacement()
{
    RememberReplacement(Replacement::None, std::string());
}

void RunClearCommand()
{
    BeginProgress("Clearing");
    std::string text = GetEditorText(g_app.editor);
    StreamIntoNewEditor(nullptr);
    RememberReplacement(Replacement::Clear, std::move(text));
    ForgetFileEncoding();
    EndProgress();
}

void RunUndoCommand()
{
    if (CanUndoReplacement())
        UndoReplacement();
    else
        SendMessageA(g_app.editor, EM_UNDO, 0, 0);
}

void RunRedoCommand(HWND owner)
{
    if (CanRedoReplacement())
        RedoReplacement(owner);
    else
        SendMessageA(g_app.editor, EM_REDO, 0, 0);
}

bool TakeUndoRedoKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.hwnd != g_app.editor || (GetKeyState(VK_CONTROL) & 0x8000) == 0)
        return false;
    if (msg.wParam == 'Z' && CanUndoReplacement()) {
        UndoReplacement();
        return true;
    }
    if (msg.wParam == 'Y' && CanRedoReplacement()) {
        RedoReplacement(g_app.mainWindow);
        return true;
    }
    return false;
}
