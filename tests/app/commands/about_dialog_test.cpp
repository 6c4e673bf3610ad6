/*
 * Checks the About box two ways: reads dialog template 200 back from the program's resources and
 * compares its header and three items with a fixed table, then opens the live modal box through
 * AboutDialogProc. In the live tests, a ModalDriver callback inspects or acts on the open box and
 * then clicks OK so that DialogBoxParamA returns. SetUp creates an owner window and stores it,
 * with the module instance, in g_app. TearDown destroys the window and resets g_app.
 */
#include "app/commands/about_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "tessivar_version.h"
#include "tests/support/win_test_support.h"

namespace {
const char kOwnerClass[] = "TessivarAboutTestOwner";
// Control ids as they appear in the expected item table of template 200.
const int kOkButton = 1000;
const int kIconControl = 65535;
const int kAboutText = 65000;
// The first line names the version the build defines (the project() line of CMakeLists.txt).
const char kExpectedText[] =
    "Tessivar " TESSIVAR_VERSION_TEXT "\r\n"
    "Copyright (C) 2026 Tessivar developers\r\n"
    "\r\n"
    "This tool accepts ANSI plain text and converts it to 2 byte\r\n"
    "UNICODE DW assembler notation.\r\n"
    "\r\n"
    "Either paste the text into the edit window or open an ANSI\r\n"
    "text file then click on the convert toolbar button to convert\r\n"
    "the text to DW notation.";

// --- Reading dialog template 200 back from the resources -------------------------------------

// A name-or-ordinal field: an ordinal reads as "#n".
struct TemplateReader {
    // Cursor into the template bytes; every read below advances it past what it read.
    const BYTE* at;

    // memcpy rather than a pointer cast, since fields that follow variable-length strings need not
    // sit on a WORD or DWORD boundary.
    WORD Word() { WORD value; memcpy(&value, at, 2); at += 2; return value; }
    DWORD Dword() { DWORD value; memcpy(&value, at, 4); at += 4; return value; }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return *at++; }
    // Reads UTF-16 units up to a zero unit and keeps each unit's low byte, which is enough for the
    // ASCII texts compared here; " About" consumes seven words, the terminator included.
    std::string String()
    {
        std::string text;
        for (WORD c = Word(); c != 0; c = Word())
            text += static_cast<char>(c);
        return text;
    }
    // Peeks at the first word without advancing: 0xFFFF then 0x0002 reads as "#2", and a lone zero
    // word reads as "".
    std::string NameOrOrdinal()
    {
        WORD first;
        memcpy(&first, at, 2);
        if (first == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return String();
    }
    // Pads to the next multiple of 4 counted from base: at offset 22 it adds (4 - 2) % 4 = 2; at
    // offset 24 it adds 0.
    void AlignToDword(const BYTE* base) { at += (4 - (at - base) % 4) % 4; }
};

// One control, with fields in the order of an extended dialog item template.
struct TemplateItem {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    std::string windowClass, title;
    WORD extraCount;

    // Compares every field, so EXPECT_EQ on the two vectors reports any difference.
    bool operator==(const TemplateItem& o) const
    {
        return helpId == o.helpId && exStyle == o.exStyle && style == o.style && x == o.x && y == o.y &&
               cx == o.cx && cy == o.cy && id == o.id && windowClass == o.windowClass && title == o.title &&
               extraCount == o.extraCount;
    }
};

// Lets gtest print a mismatched item readably, with the style in hex.
std::ostream& operator<<(std::ostream& out, const TemplateItem& item)
{
    return out << "{id " << item.id << ", class " << item.windowClass << ", title \"" << item.title
               << "\", style 0x" << std::hex << item.style << std::dec << ", exStyle " << item.exStyle
               << ", help " << item.helpId << ", " << item.x << "," << item.y << " " << item.cx << "x" << item.cy
               << ", extra " << item.extraCount << "}";
}

// The predefined classes may be stored by ordinal or by a name in any case.
std::string ClassName(const std::string& nameOrOrdinal)
{
    // Ordinals 0x80 and 0x82 are the predefined button and static classes.
    if (nameOrOrdinal == "#128")
        return "BUTTON";
    if (nameOrOrdinal == "#130")
        return "STATIC";
    // Upper-cased so that "Static" and "STATIC" compare equal.
    std::string name = nameOrOrdinal;
    for (char& c : name)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return name;
}

TEST(AboutDialogTemplate, MatchesTheTableOfTemplate200)
{
    // Resource type 5 is RT_DIALOG; only the US English version is looked up.
    HRSRC resource = FindResourceExA(nullptr, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(200),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr) << "dialog 200 in language 1033";
    // base is kept because item alignment is measured from the template's start.
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    TemplateReader reader{base};

    EXPECT_EQ(reader.Word(), 1);       // dlgVer: an extended template
    EXPECT_EQ(reader.Word(), 0xFFFF);  // signature
    EXPECT_EQ(reader.Dword(), 0u);     // help id
    EXPECT_EQ(reader.Dword(), 0u);     // extended style
    EXPECT_EQ(reader.Dword(), 0x90C808C4u);
    // The count read here drives the item loop below.
    WORD itemCount = reader.Word();
    EXPECT_EQ(itemCount, 3);
    // x, y, cx and cy of the box, in dialog units.
    EXPECT_EQ(reader.Short(), 10);
    EXPECT_EQ(reader.Short(), 10);
    EXPECT_EQ(reader.Short(), 253);
    EXPECT_EQ(reader.Short(), 153);
    // An empty name-or-ordinal means no menu; the next one means the default dialog class.
    EXPECT_EQ(reader.NameOrOrdinal(), "");  // menu
    EXPECT_EQ(reader.NameOrOrdinal(), "");  // window class
    EXPECT_EQ(reader.String(), " About");
    // The font fields follow the title.
    EXPECT_EQ(reader.Word(), 8);    // point size
    EXPECT_EQ(reader.Word(), 700);  // weight
    EXPECT_EQ(reader.Byte(), 0);    // italic
    EXPECT_EQ(reader.Byte(), 1);    // DEFAULT_CHARSET
    EXPECT_EQ(reader.String(), "MS Sans Serif");

    // The icon's title "#2" is an ordinal, the same resource 2 that the live test loads with
    // LoadIconA.
    const std::vector<TemplateItem> expected = {
        {0, 0, 0x50000003, 16, 17, 18, 20, 65535, "STATIC", "#2", 0},
        {0, 0, 0x50010000, 185, 124, 52, 16, 1000, "BUTTON", "OK", 0},
        {0, 0, 0x50020000, 52, 17, 195, 94, 65000, "STATIC", "AppName", 0},
    };
    std::vector<TemplateItem> items;
    for (WORD i = 0; i < itemCount; ++i) {
        // Each item starts on a DWORD boundary after the previous item's variable-length data.
        reader.AlignToDword(base);
        TemplateItem item;
        item.helpId = reader.Dword();
        item.exStyle = reader.Dword();
        item.style = reader.Dword();
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        item.id = reader.Dword();
        item.windowClass = ClassName(reader.NameOrOrdinal());
        item.title = reader.NameOrOrdinal();
        item.extraCount = reader.Word();
        // Skips the item's creation data, which has zero bytes in every expected item.
        reader.at += item.extraCount;
        items.push_back(item);
    }
    EXPECT_EQ(items, expected);
}

// --- The live box ------------------------------------------------------------------------------

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOwnerClass;
        // The result is not checked; from the second test on, the class already exists and
        // CreateWindowExA still uses it.
        RegisterClassA(&windowClass);
        owner_ = CreateWindowExA(0, kOwnerClass, "Tessivar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        // OpenAboutBox reads both of these fields.
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.mainWindow = owner_;
    }

    void TearDown() override
    {
        DestroyWindow(owner_);
        // Resets g_app so that no later test sees the destroyed window.
        g_app = AppState{};
    }

    // Opens the box as the main window does for 5000 and 54; returns DialogBoxParamA's result.
    INT_PTR OpenAboutBox()
    {
        // Dialog 200, owned by the main window, with no init parameter.
        return DialogBoxParamA(g_app.instance, MAKEINTRESOURCEA(200), g_app.mainWindow, AboutDialogProc, 0);
    }

    HWND owner_ = nullptr;
};

// Splits on CRLF, keeping empty pieces and the tail: "a\r\n" gives {"a", ""}, so a trailing break
// would show up as an extra empty line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 2;
    }
}

void ClickOk(HWND box)
{
    // Posted rather than sent, so the click is handled by the dialog's own modal loop after the
    // driver's callback has returned.
    PostMessageA(GetDlgItem(box, kOkButton), BM_CLICK, 0, 0);
}

TEST_F(AboutDialogTest, ShowsCaptionTextAndIconAtEveryOpening)
{
    // Two openings show that the second one sets up the caption, text and icon again.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        std::string caption, text;
        HICON icon = nullptr;
        HWND boxOwner = nullptr;
        ModalDriver driver;
        driver.Then([&](HWND box) {
            caption = GetWindowTextString(box);
            text = GetWindowTextString(GetDlgItem(box, kAboutText));
            icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, kIconControl, STM_GETICON, 0, 0));
            boxOwner = GetWindow(box, GW_OWNER);
            ClickOk(box);
        });
        // The box ends with 0 when closed by OK.
        EXPECT_EQ(OpenAboutBox(), 0);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(caption, "  About Tessivar");
        EXPECT_EQ(text, kExpectedText);
        std::vector<std::string> lines = SplitLines(text);
        // kExpectedText has eight CRLFs, so nine lines; the blank lines fall at indexes 2 and 5.
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[5], "");
        EXPECT_EQ(lines[8], "the text to DW notation.");  // and no line break after it
        // LoadIconA returns the module's shared icon handle, so the same handle is expected.
        EXPECT_EQ(icon, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2)));
        EXPECT_EQ(boxOwner, owner_);
    }
}

// The lines of the text that the control would break, measured as the static control draws them:
// in its own font, word-wrapped to its client width.
std::vector<std::string> LinesThatWrap(HWND control)
{
    std::vector<std::string> wrapped;
    RECT client = {};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    // The control's own font is selected, since the DC's default font would measure different
    // widths; the previous font is restored before the DC is released.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    const UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    // With DT_CALCRECT, DrawTextA keeps the width and sets bottom to the height the text needs;
    // "X" gives the height of one line.
    RECT one = {0, 0, client.right, 0};
    DrawTextA(dc, "X", -1, &one, format);
    for (const std::string& line : SplitLines(kExpectedText)) {
        RECT drawn = {0, 0, client.right, 0};
        DrawTextA(dc, line.c_str(), -1, &drawn, format);
        // A line taller than "X" must have wrapped; empty lines are skipped since they cannot
        // wrap.
        if (!line.empty() && drawn.bottom > one.bottom)
            wrapped.push_back(line);
    }
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return wrapped;
}

TEST_F(AboutDialogTest, EveryLineOfTheTextFitsItsControlUnbroken)
{
    // Starts non-empty so the test fails if the callback never ran.
    std::vector<std::string> wrapped = {"<not measured>"};
    ModalDriver driver;
    driver.Then([&](HWND box) {
        wrapped = LinesThatWrap(GetDlgItem(box, kAboutText));
        ClickOk(box);
    });
    OpenAboutBox();
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(wrapped, std::vector<std::string>{});
}

TEST_F(AboutDialogTest, OnlyOkAndTheCloseBoxCloseIt)
{
    struct Case {
        const char* what;
        std::function<void(HWND box)> act;  // sent, so its effect is there when it returns
        bool closes;
    };
    const Case cases[] = {
        {"OK clicked", [](HWND box) { SendMessageA(GetDlgItem(box, kOkButton), BM_CLICK, 0, 0); }, true},
        {"close box (SC_CLOSE)", [](HWND box) { SendMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"Esc",
         [](HWND box) {
             // Esc is delivered through IsDialogMessageA, as a queued key would be, rather than as
             // a WM_COMMAND.
             MSG key = {GetDlgItem(box, kOkButton), WM_KEYDOWN, VK_ESCAPE, 0x00010001, 0, {0, 0}};
             IsDialogMessageA(box, &key);  // the dialog manager turns it into IDCANCEL
         },
         false},
        {"IDOK", [](HWND box) { SendMessageA(box, WM_COMMAND, IDOK, 0); }, false},
        {"1000 with a notification code",
         [](HWND box) { SendMessageA(box, WM_COMMAND, MAKEWPARAM(kOkButton, BN_DOUBLECLICKED), 0); }, false},
    };
    // Each case opens a fresh box; when the action leaves it open, the callback clicks OK so the
    // modal loop still ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stillShown = false;
        ModalDriver driver;
        driver.Then([&](HWND box) {
            c.act(box);
            // Read right after the sent action, while the box still exists.
            stillShown = IsWindowVisible(box) != FALSE;
            if (stillShown)
                ClickOk(box);
        });
        // Every case ends with 0, whichever action closed the box.
        EXPECT_EQ(OpenAboutBox(), 0);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(stillShown, !c.closes);
    }
}

// Calls the procedure directly with messages it may or may not act on, including OK's command,
// which closes the box.
TEST_F(AboutDialogTest, ProcedureReportsNoMessageAsHandled)
{
    std::vector<INT_PTR> results;
    ModalDriver driver;
    driver.Then([&](HWND box) {
        results.push_back(AboutDialogProc(box, WM_INITDIALOG, 0, 0));
        results.push_back(AboutDialogProc(box, WM_COMMAND, IDCANCEL, 0));
        results.push_back(AboutDialogProc(box, WM_SYSCOMMAND, SC_KEYMENU, 0));
        results.push_back(AboutDialogProc(box, WM_CTLCOLORDLG, 0, 0));
        results.push_back(AboutDialogProc(box, WM_COMMAND, kOkButton, 0));
    });
    EXPECT_EQ(OpenAboutBox(), 0);
    EXPECT_TRUE(driver.AllHandled());
    // All five calls return 0, so the dialog manager does its default handling for each of them.
    EXPECT_EQ(results, std::vector<INT_PTR>(5, 0));
}
}  // namespace
