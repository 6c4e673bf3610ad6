#include "app/base/editor.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstring>
#include <exception>

#include "app/base/app_state.h"
#include "app/base/progress.h"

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

// What the editor streams out as UTF-16 code units. A block may end inside a code unit, whose
// first byte waits for the next block.
struct UnitSink {
    std::u16string* units;
    unsigned char pending[2];
    bool hasPending;
    std::exception_ptr failure;  // what stopped the stream, to be thrown once the editor is out of it
};

void AppendBytes(UnitSink* sink, const unsigned char* bytes, size_t size)
{
    size_t at = 0;
    if (sink->hasPending && size > 0) {
        sink->pending[1] = bytes[at++];
        char16_t unit;
        memcpy(&unit, sink->pending, 2);
        sink->units->push_back(unit);
        sink->hasPending = false;
    }
    const size_t count = (size - at) / 2;
    const size_t old = sink->units->size();
    sink->units->resize(old + count);
    memcpy(&(*sink->units)[old], bytes + at, count * 2);
    at += count * 2;
    if (at < size) {
        sink->pending[0] = bytes[at];
        sink->hasPending = true;
    }
}

// No exception may pass through the editor back to the caller: this code's frames are not the
// only ones between them. A failure to grow the text stops the stream and is kept.
DWORD CALLBACK StreamToUnits(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    UnitSink* sink = reinterpret_cast<UnitSink*>(cookie);
    try {
        AppendBytes(sink, buffer, static_cast<size_t>(size));
    } catch (...) {
        sink->failure = std::current_exception();
        *read = 0;
        return 1;
    }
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

std::u16string GetEditorUnicodeText(HWND editor)
{
    // Room for the whole text at once: grown block by block, the text would need up to twice
    // its size while it is copied over.
    GETTEXTLENGTHEX length = {GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
    const LRESULT count = SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::u16string units;
    units.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    UnitSink sink = {&units, {}, false, nullptr};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&sink), 0, StreamToUnits};
    SendMessageW(editor, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    if (sink.failure)
        std::rethrow_exception(sink.failure);
    return units;
}

std::u16string GetEditorTextStart(HWND editor, size_t count)
{
    std::u16string units(count + 1, u'\0');
    GETTEXTEX request = {static_cast<DWORD>((count + 1) * sizeof(char16_t)), GT_USECRLF, 1200, nullptr, nullptr};
    const LRESULT copied = SendMessageW(editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request),
                                        reinterpret_cast<LPARAM>(&units[0]));
    units.resize(copied > 0 && static_cast<size_t>(copied) <= count ? static_cast<size_t>(copied) : 0);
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
