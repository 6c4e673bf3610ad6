// A long random run of the program: the real main window and message loop (AppMain) run on this
// test's main thread, as in the shipped exe, while a driver thread gives them a seeded series of
// user actions: keys by SendInput, toolbar clicks, menu commands, the clipboard, the file dialogs,
// dropped files and the F1 notice. A model keeps the text the editor must hold and its selection;
// after every action the editor's text and selection equal the model, no notice is open that the
// action did not call for, and the window answers. At the end File > Exit must make AppMain
// return 0; the process's peak memory is printed.
//
// TESSIVAR_SOAK_SEED and TESSIVAR_SOAK_ACTIONS choose another run; a failure prints the command
// that replays it. TESSIVAR_READ_ONLY_DIR (a read-only file system, mounted by scripts/test.sh and
// scripts/soak.sh where they may) is the folder that refuses a save; without it a read-only file
// refuses it instead.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/base/settings.h"
#include "app/window/app_main.h"
#include "core/utf16_dw.h"
#include "tests/support/win_test_support.h"

namespace {
const uint32_t kDefaultSeed = 20261214;
const int kDefaultActions = 1000;
const DWORD kIdleLimit = 120000;  // a command on a loaded, emulated machine
const DWORD kBoxLimit = 60000;
const char kMainClass[] = "MyTool_Class";
const UINT kSyncRequest = WM_APP + 7;
const int kFileNameBox = 1148;
// Beyond this the editor's text is cleared or cut back: Wine's rich edit slows down with length.
const size_t kLargeText = 4000;

HANDLE g_idle = nullptr;

// On the main thread. A timer message is taken from the queue only when no sent, posted or input
// message and no painting is waiting: its arrival says everything given before it was handled.
LRESULT CALLBACK SyncProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSyncRequest) {
        SetTimer(hwnd, 1, 1, nullptr);
        return 0;
    }
    if (message == WM_TIMER) {
        KillTimer(hwnd, 1);
        SetEvent(g_idle);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string Utf8(const std::u16string& units)
{
    std::string bytes;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c == '\r') {
            bytes += "\\r";
        } else if (c == '\n') {
            bytes += "\\n";
        } else if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// The editor keeps one paragraph mark for each CR LF, lone CR or lone LF; the model keeps it as CR.
std::u16string Paragraphs(const std::u16string& text)
{
    std::u16string model;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        model += text[i] == u'\n' ? u'\r' : text[i];
    }
    return model;
}

std::u16string WithCrLf(const std::u16string& model)
{
    std::u16string text;
    for (char16_t unit : model) {
        text += unit;
        if (unit == u'\r')
            text += u'\n';
    }
    return text;
}

std::u16string Units(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Texts a user might paste. Outside ASCII each character of the code page's script (1252 here)
// is one that UTF-8 takes for a continuation byte or never uses, so a file saved as ANSI is never
// read back as UTF-8.
const char16_t* const kSamples[] = {
    u"Hello, world!",
    u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!\n\u0421\u0442\u0440\u043E\u043A\u0430 \u0434\u0432\u0430.",
    u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\r\n\u4E2D\u6587 \uD55C\uAD6D\uC5B4",
    u"emoji \U0001F600 and \U0001F680\r\nflag \U0001F1EB\U0001F1F7 done",
    u"\u00FF tooth \u00F8 \u00A3 5 \u00B1 2 \u00B0C \u00FC \u00A7 \u00B5 \u20AC 9",
    u"tabs\tand \"quotes\"\rcommas, here",
    u"\u03B1\u03B2\u03B3 \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \u0928\u092E\u0938\u094D\u0924\u0947",
    u"mov eax, 1\r\n\r\nint 21h\n",
    u".data at the start",
};

std::string ReadOnlyFolder()
{
    const char* unixFolder = std::getenv("TESSIVAR_READ_ONLY_DIR");
    if (unixFolder == nullptr || *unixFolder == '\0')
        return std::string();
    std::string folder = std::string("Z:") + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
}

BOOL CALLBACK CollectBox(HWND hwnd, LPARAM lParam)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(lParam);
    if (IsWindowVisible(hwnd) && GetClassNameString(hwnd) == "#32770")
        found->push_back(hwnd);
    return TRUE;
}

DWORD CALLBACK CollectBytes(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *read = size;
    return 0;
}

// The undo the program offers for its last Convert, Clear or Open: the texts before and after.
struct Replacement {
    bool active = false;
    bool undone = false;
    std::u16string before, after;
};

class Soak {
public:
    Soak(uint32_t seed, int actions, DWORD mainThread, HWND sync)
        : seed_(seed), actions_(actions), mainThread_(mainThread), sync_(sync), random_(seed)
    {
    }

    // Runs every action, then File > Exit. Returns an empty string or what went wrong.
    std::string Run()
    {
        // Without a window to close, the message loop is ended by a quit message of its own.
        if (!WaitForMainWindow()) {
            PostThreadMessageA(mainThread_, WM_QUIT, 1, 0);
            return "the main window did not appear, or has no toolbar or editor";
        }
        if (!MakeScratchFolder()) {
            const DWORD error = GetLastError();
            Menu(1090);
            return "no scratch folder: " + SystemText(error);
        }
        for (number_ = 1; number_ <= actions_ && failure_.empty(); ++number_) {
            const DWORD start = GetTickCount();
            RunOneAction();
            if (failure_.empty())
                Check();
            milliseconds_[kind_] += GetTickCount() - start;
        }
        const std::string failure = failure_;
        Finish();
        return failure;
    }

    // F1 with Shift or Ctrl: how often the action was chosen, and how often its notice was checked
    // with the modifier still held (Wine may let go of it on a try).
    int ModifiedF1Tried() const { return modifiedF1Tried_; }
    int ModifiedF1Checked() const { return modifiedF1Checked_; }

    void PrintSummary() const
    {
        std::printf("soak: seed %u, %d actions:", seed_, actions_);
        for (const auto& count : counts_)
            std::printf(" %s %d (%lu ms),", count.first.c_str(), count.second,
                        static_cast<unsigned long>(milliseconds_.at(count.first)));
        std::printf("\n");
    }

private:
    // --- The window ---------------------------------------------------------------------------

    bool WaitForMainWindow()
    {
        for (int i = 0; i < 6000; ++i) {
            main_ = FindWindowA(kMainClass, nullptr);
            if (main_ != nullptr && IsWindowVisible(main_) && WaitIdle())
                break;
            Sleep(10);
        }
        if (main_ == nullptr)
            return false;
        toolbar_ = FindWindowExA(FindWindowExA(main_, nullptr, REBARCLASSNAMEA, nullptr), nullptr,
                                 TOOLBARCLASSNAMEA, nullptr);
        return toolbar_ != nullptr && Editor() != nullptr;
    }

    // Convert, Clear, Open and Undo re-create the editor: it is looked up each time.
    HWND Editor() const { return FindWindowExA(main_, nullptr, "RichEdit20A", nullptr); }

    bool WaitIdle()
    {
        for (int round = 0; round < 2; ++round) {
            ResetEvent(g_idle);
            PostMessageA(sync_, kSyncRequest, 0, 0);
            if (WaitForSingleObject(g_idle, kIdleLimit) != WAIT_OBJECT_0)
                return false;
        }
        return true;
    }

    std::vector<HWND> Boxes() const
    {
        std::vector<HWND> found;
        EnumThreadWindows(mainThread_, CollectBox, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    HWND WaitForBox()
    {
        for (DWORD waited = 0; waited < kBoxLimit; waited += 20) {
            const std::vector<HWND> boxes = Boxes();
            if (!boxes.empty())
                return boxes.front();
            Sleep(20);
        }
        return nullptr;
    }

    static std::string BoxText(HWND box)
    {
        return GetWindowTextString(GetDlgItem(box, 0xFFFF));
    }

    // Waits for the notice the action calls for, checks that its text holds `part`, closes it.
    void ExpectNotice(const std::string& part, bool whole = false)
    {
        if (!WaitIdle())
            return Fail("the window did not answer while a notice was awaited");
        HWND box = WaitForBox();
        if (box == nullptr)
            return Fail("no notice appeared; one saying \"" + part + "\" was expected");
        const std::string text = BoxText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        if (whole ? text != part : text.find(part) == std::string::npos)
            return Fail("the notice said \"" + text + "\"; expected \"" + part + "\"");
        for (int i = 0; i < 3000 && IsWindow(box); ++i)
            Sleep(10);
        if (IsWindow(box))
            return Fail("the notice \"" + text + "\" did not close");
    }

    // Types `name` into the open file dialog and presses OK.
    bool AnswerFileDialog(const std::string& name, bool cancel = false)
    {
        if (!WaitIdle()) {
            Fail("the window did not answer while a file dialog was awaited");
            return false;
        }
        HWND dialog = WaitForBox();
        if (dialog == nullptr) {
            Fail("no file dialog appeared");
            return false;
        }
        if (!cancel)
            SetDlgItemTextA(dialog, kFileNameBox, name.c_str());
        PostMessageA(dialog, WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
        return true;
    }

    // The overwrite prompt the Save dialog shows for an existing file.
    void AnswerOverwritePrompt()
    {
        WaitIdle();
        const std::vector<HWND> boxes = Boxes();
        HWND prompt = nullptr;
        for (HWND box : boxes)
            if (GetWindow(box, GW_OWNER) != nullptr && GetClassNameString(GetWindow(box, GW_OWNER)) == "#32770")
                prompt = box;
        if (prompt == nullptr)
            return Fail("the Save dialog asked nothing before replacing an existing file");
        PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    }

    void Key(WORD key, bool down)
    {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        if (key == VK_HOME || key == VK_END || key == VK_LEFT || key == VK_RIGHT || key == VK_DELETE)
            input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        SendInput(1, &input, sizeof input);
    }

    void Press(WORD key, std::vector<WORD> modifiers = {})
    {
        for (WORD modifier : modifiers)
            Key(modifier, true);
        Key(key, true);
        Key(key, false);
        for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
            Key(*modifier, false);
    }

    void TypeUnit(char16_t unit)
    {
        if (unit == u'\r')
            return Press(VK_RETURN);
        if (unit == u'\t')
            return Press(VK_TAB);
        INPUT inputs[2] = {};
        for (int i = 0; i < 2; ++i) {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wScan = unit;
            inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, inputs, sizeof(INPUT));
    }

    // Keys go to the window with the keyboard focus; it must be the editor of the active window.
    bool EditorHasTheKeys()
    {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (GetForegroundWindow() == main_ && GetGUIThreadInfo(mainThread_, &info) && info.hwndFocus == Editor())
            return true;
        char focus[64] = "<none>";
        if (info.hwndFocus != nullptr)
            GetClassNameA(info.hwndFocus, focus, sizeof focus);
        Fail(std::string("the editor does not have the keys: ") +
             (GetForegroundWindow() == main_ ? "the main window is active" : "the main window is not active") +
             ", focus on " + focus);
        return false;
    }

    void ClickButton(int id)
    {
        const LRESULT index = SendMessageA(toolbar_, TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0);
        RECT rect = {};
        SendMessageA(toolbar_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        const LPARAM where = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        PostMessageA(toolbar_, WM_MOUSEMOVE, 0, where);
        PostMessageA(toolbar_, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(toolbar_, WM_LBUTTONUP, 0, where);
    }

    void Menu(int id) { PostMessageA(main_, WM_COMMAND, static_cast<WPARAM>(id), 0); }

    // --- Reading the editor -------------------------------------------------------------------

    std::u16string EditorText()
    {
        std::string bytes;
        EDITSTREAM request = {reinterpret_cast<DWORD_PTR>(&bytes), 0, CollectBytes};
        DWORD_PTR result = 0;
        SendMessageTimeoutW(Editor(), EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&request),
                            SMTO_NORMAL, kIdleLimit, &result);
        std::u16string units(bytes.size() / 2, u'\0');
        if (!units.empty())
            memcpy(&units[0], bytes.data(), units.size() * 2);
        return units;
    }

    CHARRANGE EditorSelection()
    {
        CHARRANGE range = {-1, -1};
        DWORD_PTR result = 0;
        SendMessageTimeoutA(Editor(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range), SMTO_NORMAL, kIdleLimit,
                            &result);
        return range;
    }

    // --- The model ----------------------------------------------------------------------------

    void ReplaceSelection(const std::u16string& text)
    {
        model_.replace(start_, end_ - start_, text);
        start_ = end_ = start_ + text.size();
        replacement_.active = false;
    }

    void Replace(const std::u16string& after)
    {
        replacement_ = {true, false, model_, after};
        model_ = after;
        start_ = end_ = 0;
    }

    void SetClipboardText(const std::u16string& text)
    {
        // As another program would put it there, with its line ends as they are.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (OpenClipboard(nullptr)) {
                EmptyClipboard();
                HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
                memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * 2);
                GlobalUnlock(memory);
                SetClipboardData(CF_UNICODETEXT, memory);
                CloseClipboard();
                clipboard_ = Paragraphs(text);
                return;
            }
            Sleep(10);
        }
        Fail("the clipboard could not be opened");
    }

    std::u16string Sample()
    {
        const std::u16string whole = kSamples[Pick(sizeof kSamples / sizeof kSamples[0])];
        // A piece of the sample, not splitting a surrogate pair.
        size_t from = Pick(whole.size() / 2 + 1), to = whole.size() - Pick(whole.size() / 3 + 1);
        if (from > 0 && whole[from] >= 0xDC00 && whole[from] <= 0xDFFF)
            --from;
        if (to < whole.size() && whole[to] >= 0xDC00 && whole[to] <= 0xDFFF)
            ++to;
        return from < to ? whole.substr(from, to - from) : whole;
    }

    size_t Pick(size_t count) { return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
    bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }

    // --- Actions ------------------------------------------------------------------------------

    void RunOneAction()
    {
        struct Choice {
            int weight;
            void (Soak::*act)();
        };
        const bool large = model_.size() > kLargeText;
        const Choice choices[] = {
            {large ? 2 : 20, &Soak::Type},
            {large ? 2 : 14, &Soak::Paste},
            {10, &Soak::Select},
            {6, &Soak::Copy},
            {large ? 12 : 5, &Soak::Cut},
            {large ? 10 : 4, &Soak::Delete},
            {model_.size() > 1500 ? 0 : 6, &Soak::Convert},
            {large ? 10 : 3, &Soak::Clear},
            {replacement_.active ? 10 : 0, &Soak::UndoOrRedo},
            {2, &Soak::Save},
            {2, &Soak::Open},
            {2, &Soak::Drop},
            {1, &Soak::PressF1},
        };
        int total = 0;
        for (const Choice& choice : choices)
            total += choice.weight;
        int roll = static_cast<int>(Pick(static_cast<size_t>(total)));
        for (const Choice& choice : choices) {
            if (roll < choice.weight)
                return (this->*choice.act)();
            roll -= choice.weight;
        }
    }

    void Count(const std::string& what)
    {
        action_ = what;
        history_.push_back(std::to_string(number_) + " " + what);
        if (history_.size() > 8)
            history_.erase(history_.begin());
        kind_ = what.substr(0, what.find(' '));
        ++counts_[kind_];
    }

    void Type()
    {
        static const char16_t kTyped[] = u"abcxyz ABC 0123 ,.;\"'!?-_=+()[]{}\t\r\u00FC\u00F8\u00A3";
        std::u16string text;
        for (size_t i = 0, length = 1 + Pick(12); i < length; ++i)
            text += kTyped[Pick(sizeof kTyped / sizeof kTyped[0] - 1)];
        Count("type \"" + Utf8(text) + "\"");
        if (!EditorHasTheKeys())
            return;
        for (char16_t unit : text)
            TypeUnit(unit);
        ReplaceSelection(text);
    }

    // Ctrl+V is the editor's own paste, which takes the formatted copy the editor's Copy and Cut
    // leave; Wine's editor then adds a paragraph mark after a copy that spans paragraphs or that
    // holds the closing mark of the text (a whole text selected). The model keeps Ctrl+V to text
    // put on the clipboard by another program; the menu and the button paste text only.
    void Paste()
    {
        if (clipboard_.empty() || Chance(60)) {
            SetClipboardText(Sample());
            clipboardFromEditor_ = false;
        }
        const size_t way = clipboardFromEditor_ ? 1 + Pick(2) : Pick(3);
        Count(std::string("paste ") + (way == 0 ? "Ctrl+V" : way == 1 ? "button" : "menu") + " \"" +
              Utf8(clipboard_) + "\"");
        if (way == 0) {
            if (!EditorHasTheKeys())
                return;
            Press('V', {VK_CONTROL});
        } else if (way == 1) {
            ClickButton(51);
        } else {
            Menu(2004);
        }
        ReplaceSelection(clipboard_);
    }

    void Select()
    {
        const size_t way = Pick(6);
        if (way == 0 || way == 1) {
            Count(way == 0 ? "select all Ctrl+A" : "select all menu");
            if (way == 0) {
                if (!EditorHasTheKeys())
                    return;
                Press('A', {VK_CONTROL});
            } else {
                Menu(2006);
            }
            start_ = 0;
            end_ = model_.size();
            return;
        }
        if (!EditorHasTheKeys())
            return;
        // From one end of the text a few characters in, then a few more with Shift held.
        const bool fromEnd = way >= 4;
        const size_t move = Pick(std::min<size_t>(model_.size(), 30) + 1);
        const size_t room = fromEnd ? model_.size() - move : model_.size() - move;
        const size_t extend = Pick(std::min<size_t>(room, 20) + 1);
        Count(std::string("select ") + (fromEnd ? "from the end " : "from the start ") + std::to_string(move) +
              " then " + std::to_string(extend));
        Press(fromEnd ? VK_END : VK_HOME, {VK_CONTROL});
        for (size_t i = 0; i < move; ++i)
            Press(fromEnd ? VK_LEFT : VK_RIGHT);
        for (size_t i = 0; i < extend; ++i)
            Press(fromEnd ? VK_LEFT : VK_RIGHT, {VK_SHIFT});
        const size_t caret = fromEnd ? model_.size() - move : move;
        start_ = fromEnd ? caret - extend : caret;
        end_ = fromEnd ? caret : caret + extend;
    }

    // Cut and Copy of the menu are greyed without a selection, and Wine's editor empties the
    // clipboard on Ctrl+C or Ctrl+X with nothing selected (where Windows' keeps it): the model
    // keeps to selections. The button selects the whole text first.
    void Copy()
    {
        const size_t way = start_ == end_ ? 2 : Pick(3);
        Count(std::string("copy ") + (way == 0 ? "Ctrl+C" : way == 1 ? "menu" : "button (all)"));
        if (way == 0) {
            if (!EditorHasTheKeys())
                return;
            Press('C', {VK_CONTROL});
        } else if (way == 1) {
            Menu(2003);
        } else {
            ClickButton(53);
            start_ = 0;
            end_ = model_.size();
        }
        if (start_ != end_) {
            clipboard_ = model_.substr(start_, end_ - start_);
            clipboardFromEditor_ = true;
        }
    }

    void Cut()
    {
        if (start_ == end_)
            return Select();
        const bool key = Chance(50);
        Count(std::string("cut ") + (key ? "Ctrl+X" : "menu"));
        if (key) {
            if (!EditorHasTheKeys())
                return;
            Press('X', {VK_CONTROL});
        } else {
            Menu(2002);
        }
        clipboard_ = model_.substr(start_, end_ - start_);
        clipboardFromEditor_ = true;
        ReplaceSelection(u"");
    }

    // Del with nothing selected removes the next character, which may be half a pair or a line
    // end, and the menu's Clear is greyed then: the model keeps to selections.
    void Delete()
    {
        if (start_ == end_)
            return Select();
        const bool key = Chance(50);
        Count(std::string("delete ") + (key ? "Del" : "menu"));
        if (key) {
            if (!EditorHasTheKeys())
                return;
            Press(VK_DELETE);
        } else {
            Menu(2005);
        }
        ReplaceSelection(u"");
    }

    void Convert()
    {
        Count("convert");
        ClickButton(52);
        if (model_.empty())
            return ExpectNotice("No text in edit window to process");
        if (model_.compare(0, 5, u".data") == 0)
            return ExpectNotice("Text has already been converted");
        Replace(Paragraphs(Units(ConvertUtf16ToDwNotation(WithCrLf(model_)))));
    }

    void Clear()
    {
        Count("clear");
        ClickButton(50);
        Replace(u"");
    }

    void UndoOrRedo()
    {
        const bool undo = !replacement_.undone;
        const bool key = Chance(50);
        Count(std::string(undo ? "undo " : "redo ") + (key ? "key" : "menu"));
        if (key) {
            if (!EditorHasTheKeys())
                return;
            Press(undo ? 'Z' : 'Y', {VK_CONTROL});
        } else {
            Menu(undo ? 2000 : 2001);
        }
        model_ = undo ? replacement_.before : replacement_.after;
        replacement_.undone = undo;
        start_ = end_ = 0;
    }

    std::string ScratchPath(const std::string& name) const { return folder_ + "\\" + name; }

    void Save()
    {
        const bool key = Chance(50);
        const std::string readOnly = ReadOnlyFolder();
        const size_t kind = Pick(10);
        if (kind == 0) {
            Count(std::string("save-refused ") + (readOnly.empty() ? "read-only file" : "read-only folder"));
            OpenSaveDialog(key);
            if (!readOnly.empty()) {
                if (AnswerFileDialog(readOnly + "\\soak-" + std::to_string(number_) + ".txt"))
                    ExpectNotice("The file could not be saved; no file was created:");
            } else if (AnswerFileDialog(readOnlyFile_)) {
                AnswerOverwritePrompt();
                ExpectNotice("The file could not be saved; the old file is left as it was:");
            }
            return;
        }
        if (kind == 1) {
            Count("save-cancelled");
            OpenSaveDialog(key);
            AnswerFileDialog("", true);
            return;
        }
        const std::string name = "saved-" + std::to_string(number_) + ".txt";
        Count("save " + name);
        OpenSaveDialog(key);
        if (AnswerFileDialog(ScratchPath(name)))
            saved_[name] = model_;
    }

    void OpenSaveDialog(bool key)
    {
        if (!key)
            return Menu(1020);
        if (EditorHasTheKeys())
            Press('S', {VK_CONTROL});
    }

    void Open()
    {
        if (saved_.empty() || Chance(10)) {
            Count("open-cancelled");
            if (!OpenOpenDialog())
                return;
            AnswerFileDialog("", true);
            return;
        }
        auto file = saved_.begin();
        std::advance(file, static_cast<long>(Pick(saved_.size())));
        Count("open " + file->first);
        if (!OpenOpenDialog() || !AnswerFileDialog(ScratchPath(file->first)))
            return;
        Replace(file->second);
    }

    bool OpenOpenDialog()
    {
        if (Chance(50)) {
            Menu(1010);
            return true;
        }
        if (!EditorHasTheKeys())
            return false;
        Press('O', {VK_CONTROL});
        return true;
    }

    // A file dropped on the window; now and then one that was deleted after it was picked up.
    void Drop()
    {
        std::wstring path;
        std::u16string text;
        const bool vanished = saved_.empty() || Chance(30);
        if (vanished) {
            const std::string name = "vanished-" + std::to_string(number_) + ".txt";
            Count("drop-vanished " + name);
            HANDLE file = CreateFileA(ScratchPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(file);
            DeleteFileA(ScratchPath(name).c_str());
            path = Wide(ScratchPath(name));
        } else {
            auto file = saved_.begin();
            std::advance(file, static_cast<long>(Pick(saved_.size())));
            Count("drop " + file->first);
            path = Wide(ScratchPath(file->first));
            text = file->second;
        }
        // Now and then a second file with it: a notice says only the first is opened.
        const bool two = Chance(20);
        std::wstring list = path + L'\0';
        if (two)
            list += Wide(readOnlyFile_) + L'\0';
        list += L'\0';
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * 2);
        DROPFILES* header = static_cast<DROPFILES*>(GlobalLock(memory));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        memcpy(header + 1, list.data(), list.size() * 2);
        GlobalUnlock(memory);
        PostMessageA(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        if (two) {
            action_ += " with another";
            ExpectNotice("Only one file is opened at a time; of the 2 given, the first is opened:");
        }
        if (vanished)
            return ExpectNotice("The file could not be opened:");
        Replace(text);
    }

    static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

    static bool AllDown(const std::vector<WORD>& keys)
    {
        for (WORD key : keys)
            if ((GetAsyncKeyState(key) & 0x8000) == 0)
                return false;
        return true;
    }

    // The notice names the keys held when it comes, as the user holds them: the modifier is let go
    // once it is there. Wine may set the key state back to the display's real keyboard when a
    // focus change reaches it late, letting go of an injected key; then the notice rightly names
    // F1 alone, and the try is repeated a few times.
    void PressF1()
    {
        const struct {
            std::vector<WORD> modifiers;
            const char* notice;
        } ways[] = {{{}, "F1"}, {{VK_SHIFT}, "SHIFT + F1"}, {{VK_CONTROL}, "CONTROL + F1"}};
        const auto& way = ways[Pick(3)];
        Count(std::string("F1 ") + way.notice);
        if (!way.modifiers.empty())
            ++modifiedF1Tried_;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!EditorHasTheKeys())
                return;
            for (int press = 0; press < 10 && !AllDown(way.modifiers); ++press) {
                for (WORD modifier : way.modifiers)
                    Key(modifier, true);
                WaitIdle();
            }
            Press(VK_F1);
            if (!WaitIdle())
                return Fail("the window did not answer while the notice was awaited");
            HWND box = WaitForBox();
            const bool held = AllDown(way.modifiers);
            for (WORD modifier : way.modifiers)
                Key(modifier, false);
            if (box == nullptr)
                return Fail(std::string("no notice appeared; one saying \"") + way.notice + "\" was expected");
            const std::string text = BoxText(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 3000 && IsWindow(box); ++i)
                Sleep(10);
            if (IsWindow(box))
                return Fail("the notice \"" + text + "\" did not close");
            if (text == way.notice) {
                if (!way.modifiers.empty())
                    ++modifiedF1Checked_;
                return;
            }
            if (held || text != "F1")
                return Fail("the notice said \"" + text + "\"; expected \"" + way.notice + "\"");
            WaitIdle();
        }
        // Each notice moves the focus, and under load Wine may let go of the key every time: the
        // notice named F1 alone, for the keys the program was left with.
        ++counts_["F1-modifier-let-go"];
        milliseconds_["F1-modifier-let-go"] += 0;
    }

    // --- Checks -------------------------------------------------------------------------------

    void Check()
    {
        if (!WaitIdle())
            return Fail("the window did not become idle within " + std::to_string(kIdleLimit / 1000) + " s");
        for (HWND box : Boxes()) {
            const std::string text = BoxText(box).empty() ? GetWindowTextString(box) : BoxText(box);
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return Fail("an unexpected notice or dialog is open: \"" + text + "\"");
        }
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, kIdleLimit, &result))
            return Fail("the window does not answer");
        const std::u16string text = EditorText();
        const std::u16string expected = WithCrLf(model_);
        if (text != expected)
            return Fail(Difference(text, expected) + "\n  clipboard: " + ClipboardDescription());
        const CHARRANGE selection = EditorSelection();
        // The editor may count its closing paragraph mark, which no edit removes: a selection to
        // the end of the text may end (and a caret there lie) one past it.
        const size_t selectionStart = std::min(static_cast<size_t>(selection.cpMin), model_.size());
        const size_t selectionEnd = std::min(static_cast<size_t>(selection.cpMax), model_.size());
        if (selectionStart != start_ || selectionEnd != end_)
            return Fail("the selection is " + std::to_string(selection.cpMin) + " to " +
                        std::to_string(selection.cpMax) + "; the model has " + std::to_string(start_) + " to " +
                        std::to_string(end_));
    }

    // The clipboard's formats and Unicode text, for a failure message.
    static std::string ClipboardDescription()
    {
        if (!OpenClipboard(nullptr))
            return "<busy>";
        std::string formats;
        for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
            formats += std::to_string(format) + " ";
        std::u16string text = u"<none>";
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return "formats " + formats + "text \"" + Utf8(text) + "\"";
    }

    static std::string Difference(const std::u16string& text, const std::u16string& expected)
    {
        size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at])
            ++at;
        const size_t from = at > 40 ? at - 40 : 0;
        return "the editor's text differs from the model at unit " + std::to_string(at) + " (editor " +
               std::to_string(text.size()) + " units, model " + std::to_string(expected.size()) + ")\n  editor: \"" +
               Utf8(text.substr(from, 100)) + "\"\n  model:  \"" + Utf8(expected.substr(from, 100)) +
               "\"\n  editor units there: " + Decimal(text.substr(at, 8)) +
               "\n  model units there:  " + Decimal(expected.substr(at, 8));
    }

    void Fail(const std::string& what)
    {
        if (!failure_.empty())
            return;
        failure_ = "action " + std::to_string(number_) + " (" + action_ + "): " + what + "\nthe last actions:";
        for (const std::string& action : history_)
            failure_ += "\n  " + action;
    }

    // --- Scratch files and the end ------------------------------------------------------------

    bool MakeScratchFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "tessivar-soak-" + std::to_string(GetCurrentProcessId());
        if (!CreateDirectoryA(folder_.c_str(), nullptr))
            return false;
        readOnlyFile_ = ScratchPath("read-only.txt");
        HANDLE file = CreateFileA(readOnlyFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "kept", 4, &written, nullptr);
        CloseHandle(file);
        return SetFileAttributesA(readOnlyFile_.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
    }

    void RemoveScratchFolder()
    {
        SetFileAttributesA(readOnlyFile_.c_str(), FILE_ATTRIBUTE_NORMAL);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA(ScratchPath(found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
    }

    // Closes whatever is still open, then exits by File > Exit.
    void Finish()
    {
        for (int round = 0; round < 10 && !Boxes().empty(); ++round) {
            for (HWND box : Boxes()) {
                PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            WaitIdle();
        }
        RemoveScratchFolder();
        Menu(1090);
    }

    const uint32_t seed_;
    const int actions_;
    const DWORD mainThread_;
    const HWND sync_;
    std::mt19937 random_;
    HWND main_ = nullptr, toolbar_ = nullptr;
    int number_ = 0;
    std::string action_ = "start";
    std::string failure_;
    std::map<std::string, int> counts_;
    int modifiedF1Tried_ = 0;
    int modifiedF1Checked_ = 0;
    std::map<std::string, DWORD> milliseconds_;
    std::string kind_ = "start";
    std::vector<std::string> history_;
    std::u16string model_, clipboard_;
    bool clipboardFromEditor_ = false;
    size_t start_ = 0, end_ = 0;
    Replacement replacement_;
    std::map<std::string, std::u16string> saved_;
    std::string folder_, readOnlyFile_;
};

struct DriverRun {
    Soak* soak;
    std::string failure;
};

DWORD WINAPI RunDriver(void* parameter)
{
    DriverRun* run = static_cast<DriverRun*>(parameter);
    run->failure = run->soak->Run();
    return 0;
}

uint32_t SeedFromEnvironment()
{
    const char* seed = std::getenv("TESSIVAR_SOAK_SEED");
    return seed != nullptr && *seed != '\0' ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : kDefaultSeed;
}

int ActionsFromEnvironment()
{
    const char* actions = std::getenv("TESSIVAR_SOAK_ACTIONS");
    return actions != nullptr && *actions != '\0' ? std::atoi(actions) : kDefaultActions;
}

TEST(Soak, RandomUserActionsKeepTheTextTheModelSays)
{
    const uint32_t seed = SeedFromEnvironment();
    const int actions = ActionsFromEnvironment();
#ifdef _WIN64
    const char* tree = "win64";
#else
    const char* tree = "win32";
#endif
    ASSERT_GT(actions, 0) << "TESSIVAR_SOAK_ACTIONS must name a number of actions";
    std::printf("soak: a save is refused by %s\n",
                ReadOnlyFolder().empty() ? "a read-only file (TESSIVAR_READ_ONLY_DIR is not set)"
                                         : ("the read-only folder " + ReadOnlyFolder()).c_str());
    const std::string replay = std::string("scripts/soak.sh ") + tree + " " + std::to_string(seed) + " " +
                               std::to_string(actions);

    g_idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WNDCLASSA syncClass = {};
    syncClass.lpfnWndProc = SyncProc;
    syncClass.hInstance = GetModuleHandleA(nullptr);
    syncClass.lpszClassName = "TessivarSoakSync";
    RegisterClassA(&syncClass);
    HWND sync = CreateWindowExA(0, "TessivarSoakSync", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(sync, nullptr);

    const DWORD started = GetTickCount();
    Soak soak(seed, actions, GetCurrentThreadId(), sync);
    DriverRun run = {&soak, ""};
    HANDLE driver = CreateThread(nullptr, 0, RunDriver, &run, 0, nullptr);
    ASSERT_NE(driver, nullptr);
    // The model expects MASM's notation: a scratch key of this process's own, so that the user's
    // kept choice, or another test's, never changes what Convert writes here.
    const std::string settingsKey = "Software\\Tessivar tests\\soak " + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, settingsKey.c_str());
    UseSettingsKey(settingsKey);
    wchar_t commandLine[] = L"tessivar.exe";
    const int exitCode = AppMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    WaitForSingleObject(driver, INFINITE);
    CloseHandle(driver);
    DestroyWindow(sync);
    RegDeleteTreeA(HKEY_CURRENT_USER, settingsKey.c_str());

    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    soak.PrintSummary();
    std::printf("soak: %lu s; peak working set %lu KB, peak private bytes %lu KB\n",
                static_cast<unsigned long>((GetTickCount() - started) / 1000),
                static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024),
                static_cast<unsigned long>(memory.PeakPagefileUsage / 1024));
    EXPECT_TRUE(run.failure.empty()) << "seed " << seed << ", " << run.failure << "\nreplay: " << replay;
    EXPECT_EQ(exitCode, 0) << "the program's exit code; replay: " << replay;
    // A run that never saw the notice of F1 with a modifier held has not checked that notice.
    if (actions >= kDefaultActions || soak.ModifiedF1Tried() > 0) {
        EXPECT_GT(soak.ModifiedF1Checked(), 0)
            << soak.ModifiedF1Tried() << " actions pressed F1 with Shift or Ctrl, and in none of them did "
            << "the modifier stay held until the notice came; replay: " << replay;
    }
}
}  // namespace
