#include "shell/editor.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstring>

#include "shell/progress.h"
#include "state/app_state.h"

namespace {
bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsHighSurrogate(char)
{
    return false;
}

// A std::string of bytes (SF_TEXT) or a std::u16string of UTF-16 code units (SF_TEXT | SF_UNICODE).
template <typename Text>
struct TextSource {
    const Text* text;
    size_t position;
};

template <typename Text>
DWORD CALLBACK StreamFromText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    using Unit = typename Text::value_type;
    TextSource<Text>* source = reinterpret_cast<TextSource<Text>*>(cookie);
    const Text& text = *source->text;
    const size_t left = text.size() - source->position;
    const size_t room = static_cast<size_t>(size) / sizeof(Unit);
    size_t count = room < left ? room : left;
    // The editor takes a CR that ends one block and the LF that starts the next as two line
    // ends. Leave such a CR for the next block, unless it is all this block holds; and keep the
    // two halves of a surrogate pair together in the same way.
    if (count > 1 && count < left && text[source->position + count - 1] == '\r')
        --count;
    else if (count > 1 && count < left && IsHighSurrogate(text[source->position + count - 1]))
        --count;
    memcpy(buffer, text.data() + source->position, count * sizeof(Unit));
    source->position += count;
    *written = static_cast<LONG>(count * sizeof(Unit));
    ShowProgress(source->position, text.size());
    return 0;
}

// Collects what the editor streams out, in bytes: a block may end inside a code unit.
DWORD CALLBACK StreamToBytes(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *read = size;
    return 0;
}

void PlaceLike(HWND editor, HWND model)
{
    RECT place;
    GetWindowRect(model, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(model), reinterpret_cast<POINT*>(&place), 2);
    MoveWindow(editor, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

// A new editor set up as at start-up, in `old`'s place; null when it cannot be created, with
// the system's reason in `error`.
HWND CreateEditorLike(HWND old, DWORD& error)
{
    HWND editor = CreateEditor(GetParent(old));
    if (editor == nullptr) {
        error = GetLastError();
        // A creation hook that refuses the window sets no error of its own.
        if (error == 0)
            error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    SetUpEditor(editor);
    // A new rich edit control may register its own drop target again; files dropped on it must
    // still reach the main window, as they did on the editor it replaces.
    AcceptDroppedFiles(GetParent(old), editor);
    PlaceLike(editor, old);
    return editor;
}
}  // namespace

HWND CreateEditor(HWND parent)
{
    return CreateWindowExA(0, "RichEdit20A", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL |
                               ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                           0, 0, 100, 50, parent, nullptr, g_app.instance, nullptr);
}

void SetUpEditor(HWND editor)
{
    SendMessageA(editor, EM_EXLIMITTEXT, 0, -1);
    SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 1);
    // The selection bar starts off, so the exclusive-or turns it on.
    SendMessageA(editor, EM_SETOPTIONS, ECOOP_XOR, ECO_SELECTIONBAR);
    // Every change of the text is reported to the main window (EN_CHANGE).
    SendMessageA(editor, EM_SETEVENTMASK, 0, ENM_CHANGE);
}

void AcceptDroppedFiles(HWND mainWindow, HWND editor)
{
    DragAcceptFiles(mainWindow, TRUE);
    // A rich edit control may take drops itself as an OLE drop target, inserting a file's name or
    // contents or refusing it. Without that target, files dropped on the editor reach the main
    // window too.
    RevokeDragDrop(editor);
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

std::u16string GetEditorUnicodeText(HWND editor)
{
    std::string bytes;
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&bytes), 0, StreamToBytes};
    SendMessageW(editor, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    std::u16string units(bytes.size() / 2, u'\0');
    memcpy(&units[0], bytes.data(), units.size() * 2);
    return units;
}

DWORD StreamIntoNewEditor(EDITSTREAM* stream, UINT format)
{
    // Wine's rich edit removes text in time worse than quadratic in its lines, and every way of
    // removing it pays that; destroying the control is cheap. Streaming without SFF_SELECTION
    // records no undo, which would cost more than linear time as well.
    HWND old = g_app.editor;
    DWORD error = 0;
    HWND editor = CreateEditorLike(old, error);
    if (editor == nullptr)
        return error;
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

DWORD ReplaceEditorText(const std::string& text)
{
    TextSource<std::string> source = {&text, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromText<std::string>};
    return StreamIntoNewEditor(&stream, SF_TEXT);
}

DWORD ReplaceEditorUnicodeText(const std::u16string& units)
{
    TextSource<std::u16string> source = {&units, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromText<std::u16string>};
    return StreamIntoNewEditor(&stream, SF_TEXT | SF_UNICODE);
}
