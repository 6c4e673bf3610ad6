/*
 * Checks the program's start-up, its main message loop and its entry point. Most tests use
 * fixtures built on RunningApp, which has already started the program, and read back what start-up
 * made: the window class, the windows with their creation arguments as Created records them, menu
 * 10, and the editor's font and options. Kept settings are tested by writing raw values under the
 * scratch settings key, calling Restart so that start-up reads them, and looking at what is then
 * in effect. Keyboard tests post messages into the queue and run RunMessageLoop, which ends on a
 * PostQuitMessage, often posted from the action a ModalDriver was given. The AppMain tests run the
 * real entry point from an empty AppState and steer its blocking loop with thread timers set
 * beforehand.
 */
#include "app/window/app_main.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_state.h"
#include "app/commands/file_commands.h"
#include "app/window/main_window.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

struct GeometryCase {
    // The screen size passed in and the exact rectangle expected back.
    int screenWidth, screenHeight;
    WindowGeometry expected;
};

TEST(ComputeWindowGeometry, SevenTenthsOfTheScreenCappedAtOnePointFourAndCentred)
{
    // The expected values take 0.7 of each screen side, rounded, cap the width at 1.4 times the
    // height, and make each offset half of what is left, with halves going up: for 1366 x 768 the
    // height is 537.6 -> 538, the width 956.2 -> 956 is capped to 753, x is (1366 - 753) / 2 =
    // 306.5 -> 307 and y is (768 - 538) / 2 = 115.
    const GeometryCase cases[] = {
        {800, 600, {120, 90, 560, 420}},
        {1024, 768, {154, 115, 717, 538}},
        {1280, 1024, {192, 154, 896, 717}},
        {1365, 1024, {205, 154, 955, 717}},  // 955.5 in decimal: the single-precision factor goes down
        {1366, 768, {307, 115, 753, 538}},   // capped from 956
        {1920, 1080, {431, 162, 1058, 756}},  // capped from 1344
        {2560, 1440, {575, 216, 1411, 1008}},  // capped from 1792
        {1080, 1920, {162, 288, 756, 1344}},
        {5, 5, {1, 1, 3, 3}},  // 3.5 rounds down to 3 whether by the half rule or the factor
        {0, 0, {0, 0, 0, 0}},
    };
    for (const GeometryCase& c : cases) {
        const WindowGeometry g = ComputeWindowGeometry(c.screenWidth, c.screenHeight);
        EXPECT_EQ(g.x, c.expected.x) << c.screenWidth << " x " << c.screenHeight;
        EXPECT_EQ(g.y, c.expected.y) << c.screenWidth << " x " << c.screenHeight;
        EXPECT_EQ(g.width, c.expected.width) << c.screenWidth << " x " << c.screenHeight;
        EXPECT_EQ(g.height, c.expected.height) << c.screenWidth << " x " << c.screenHeight;
    }
}

TEST(InitApplication, FillsTheStartUpValues)
{
    // The state is cleared first, so every value checked comes from this call.
    g_app = AppState{};
    InitApplication();
    EXPECT_EQ(g_app.instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(g_app.icon, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2)));
    EXPECT_NE(g_app.icon, nullptr);
    EXPECT_EQ(g_app.screenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(g_app.screenHeight, GetSystemMetrics(SM_CYSCREEN));

    BITMAP toolbarBitmap = {}, bandBitmap = {};
    ASSERT_TRUE(GetObjectA(g_app.toolbarBitmap, sizeof toolbarBitmap, &toolbarBitmap));
    EXPECT_EQ(toolbarBitmap.bmWidth, 384);
    EXPECT_EQ(toolbarBitmap.bmHeight, 64);
    ASSERT_TRUE(GetObjectA(g_app.bandBitmap, sizeof bandBitmap, &bandBitmap));
    EXPECT_EQ(bandBitmap.bmWidth, 16);  // the 10 x 64 resource, stretched
    EXPECT_EQ(bandBitmap.bmHeight, 76);

    EXPECT_EQ(MakeFileFilterText().size(), 75u);
    EXPECT_TRUE(g_app.appTitle.empty());  // AppMain's, not InitApplication's
    // InitApplication fills in values but creates no window.
    EXPECT_EQ(g_app.mainWindow, nullptr);
}

using StartedApp = RunningApp;

TEST_F(StartedApp, RegistersTheMainWindowClassWithItsExactFields)
{
    WNDCLASSEXA windowClass = {};
    // GetClassInfoExA needs cbSize set before the call.
    windowClass.cbSize = sizeof windowClass;
    ASSERT_TRUE(GetClassInfoExA(g_app.instance, "MyTool_Class", &windowClass));
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_BYTEALIGNWINDOW | CS_BYTEALIGNCLIENT));
    EXPECT_EQ(windowClass.lpfnWndProc, MainWindowProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hInstance, g_app.instance);
    EXPECT_EQ(windowClass.hIcon, g_app.icon);
    EXPECT_EQ(windowClass.hIconSm, g_app.icon);
    EXPECT_EQ(windowClass.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(windowClass.hbrBackground, nullptr);
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
}

TEST_F(StartedApp, ShowsTheMainWindowCentredAtItsSizeWithAnEmptyEditor)
{
    HWND window = g_app.mainWindow;
    EXPECT_EQ(GetClassNameString(window), "MyTool_Class");
    EXPECT_EQ(GetWindowTextString(window), "Tessivar");
    EXPECT_EQ(g_app.appTitle, "Tessivar");
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // The platform adds WS_CLIPSIBLINGS to every overlapped window.
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);

    // The expected place is worked out from the real screen, so the check follows whatever display
    // the run has.
    const WindowGeometry expected = ComputeWindowGeometry(GetSystemMetrics(SM_CXSCREEN),
                                                          GetSystemMetrics(SM_CYSCREEN));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, expected.x);
    EXPECT_EQ(rect.top, expected.y);
    EXPECT_EQ(rect.right - rect.left, expected.width);
    EXPECT_EQ(rect.bottom - rect.top, expected.height);

    EXPECT_EQ(GetWindowTextLengthA(g_app.editor), 0);
}

// One menu item as expected, compared field by field with what CollectMenu records.
struct MenuEntry {
    int depth;
    const char* text;  // null for a separator
    UINT id;
    UINT radioState = 0;  // kRadio or kRadioChecked for a radio item; 0 for any other
};

// Walks the menu depth first, recording each item and then, one level deeper, the items of its
// pop-up, so the list reads in the order the menu shows; texts go into their own vector because
// the text buffer lives only for one pass.
void CollectMenu(HMENU menu, int depth, std::vector<MenuEntry>& entries, std::vector<std::string>& texts,
                 std::vector<UINT>& states)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_SUBMENU;
        item.dwTypeData = text;
        item.cch = sizeof text;
        // A failing ASSERT here returns from this call only and leaves the list short, which the
        // size check in the test then reports.
        ASSERT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &item));
        const bool separator = (item.fType & MFT_SEPARATOR) != 0;
        texts.push_back(separator ? "<separator>" : text);
        // The marker bit sets a radio item apart even when it is unchecked, where a plain 0 would
        // not; the checked bit is kept only for radio items.
        const UINT radio = (item.fType & MFT_RADIOCHECK) ? (item.fState & MFS_CHECKED) | 0x10000 : 0;
        // A pop-up is recorded with id 0 since it opens a submenu rather than sending a command.
        entries.push_back({depth, nullptr, item.hSubMenu ? 0 : item.wID, radio});
        // The checked bit is taken out of the state, so checks on it go through the radio state
        // alone.
        states.push_back(item.fState & ~MFS_CHECKED);
        if (item.hSubMenu)
            CollectMenu(item.hSubMenu, depth + 1, entries, texts, states);
    }
}

// A radio item as CollectMenu records it.
const UINT kRadio = 0x10000;
const UINT kRadioChecked = 0x10000 | MFS_CHECKED;

TEST_F(StartedApp, AttachesMenuTenWithItsExactItems)
{
    ASSERT_NE(g_app.menu, nullptr);
    EXPECT_EQ(GetMenu(g_app.mainWindow), g_app.menu);

    const MenuEntry expected[] = {
        {0, "&File", 0},          {1, "&Open File\tCtrl+O", 1010}, {1, "&Save File\tCtrl+S", 1020},
        {1, nullptr, 0},          {1, "&Exit", 1090},        {0, "&Edit", 0},
        {1, "&Undo\tCtrl+Z", 2000}, {1, "&Redo\tCtrl+Y", 2001}, {1, nullptr, 0},
        {1, "&Cut\tCtrl+X", 2002},  {1, "C&opy\tCtrl+C", 2003}, {1, "&Paste\tCtrl+V", 2004},
        {1, nullptr, 0},          {1, "&Clear\tDel", 2005},  {1, "Select &All\tCtrl+A", 2006},
        {1, nullptr, 0},          {1, "Convert &Back", 2008}, {1, "Convert &for", 0},
        {2, "&MASM", 2010, kRadioChecked}, {2, "&NASM / YASM", 2011, kRadio}, {2, "&FASM", 2012, kRadio},
        {2, "&GNU as", 2013, kRadio},
        {1, "Op&tions...", 2020},
        {0, "&Help", 0},          {1, "&About", 5000},
    };
    std::vector<MenuEntry> entries;
    std::vector<std::string> texts;
    std::vector<UINT> states;
    CollectMenu(g_app.menu, 0, entries, texts, states);
    ASSERT_EQ(entries.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].depth, expected[i].depth) << i;
        EXPECT_EQ(texts[i], expected[i].text ? expected[i].text : "<separator>") << i;
        EXPECT_EQ(entries[i].id, expected[i].id) << i;
        EXPECT_EQ(entries[i].radioState, expected[i].radioState) << i;
        // MFS_ENABLED and MFS_UNCHECKED are both zero, so this asks that no item be greyed,
        // disabled, highlighted or made the default.
        EXPECT_EQ(states[i], static_cast<UINT>(MFS_ENABLED | MFS_UNCHECKED)) << i;
    }

    // An extended template starts with version 1; a plain one with 0.
    HRSRC resource = FindResourceA(g_app.instance, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(4));
    ASSERT_NE(resource, nullptr);
    const WORD* header = static_cast<const WORD*>(LockResource(LoadResource(g_app.instance, resource)));
    EXPECT_EQ(header[0], 1);
}

TEST_F(StartedApp, CreatesTheMainWindowAndTheEditorWithTheirExactArguments)
{
    // Built from the screen size start-up stored, which is what the window was created with.
    const WindowGeometry geometry = ComputeWindowGeometry(g_app.screenWidth, g_app.screenHeight);
    const CreatedWindow& main = Created(g_app.mainWindow);
    EXPECT_EQ(main.className, "MyTool_Class");
    EXPECT_EQ(main.name, "Tessivar");
    EXPECT_EQ(main.style, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(main.exStyle & ~WS_EX_WINDOWEDGE, 0u) << "the platform adds only the edge of an overlapped window";
    EXPECT_EQ(main.x, geometry.x);
    EXPECT_EQ(main.y, geometry.y);
    EXPECT_EQ(main.width, geometry.width);
    EXPECT_EQ(main.height, geometry.height);
    EXPECT_EQ(main.parent, nullptr);
    EXPECT_EQ(main.menu, nullptr);

    const CreatedWindow& editor = Created(g_app.editor);
    EXPECT_EQ(editor.className, "RichEdit20A");
    // "<null>" is how a null window name is recorded.
    EXPECT_EQ(editor.name, "<null>");
    EXPECT_EQ(editor.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL |
                                               ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL));
    // The number pins the exact bits, as well as the names above.
    EXPECT_EQ(editor.style, 0x543001C4u);
    EXPECT_EQ(editor.exStyle, 0u);
    EXPECT_EQ(editor.parent, g_app.mainWindow);
    EXPECT_EQ(editor.menu, nullptr);  // child id 0
    // These are the size passed at creation; nothing here checks the size the editor has once
    // shown.
    EXPECT_EQ(editor.width, 100);
    EXPECT_EQ(editor.height, 50);
}

TEST_F(StartedApp, SetsUpTheEditorsFontAndSelectionBar)
{
    HWND editor = g_app.editor;
    LOGFONTA stockFont = {};
    GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof stockFont, &stockFont);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    SendMessageA(editor, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // The editor's default format must carry the face name of the stock fixed font.
    EXPECT_STREQ(format.szFaceName, stockFont.lfFaceName);
    // The low two bits of bPitchAndFamily hold the pitch.
    EXPECT_EQ(format.bPitchAndFamily & 0x3, FIXED_PITCH);
    // ECO_SELECTIONBAR leaves a margin at the left where a click selects a whole line.
    EXPECT_EQ(SendMessageA(editor, EM_GETOPTIONS, 0, 0) & ECO_SELECTIONBAR, ECO_SELECTIONBAR);
}

// Counts the F1 releases that reach the editor's own procedure; MessageLoop::SetUp resets it.
int g_f1KeyUps = 0;
// The editor's procedure from before subclassing, kept so every message still reaches it.
WNDPROC g_editorProc = nullptr;

LRESULT CALLBACK CountF1KeyUps(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYUP && wParam == VK_F1)
        ++g_f1KeyUps;
    // Every message, counted or not, goes on to the editor, so it behaves as it did before.
    return CallWindowProcA(g_editorProc, hwnd, message, wParam, lParam);
}

// --- The syntax kept for the next start ---------------------------------------------------------

// What start-up shows of the syntax in effect: the status bar's third part, the checked Convert for
// item ("-" for none), and the first line Convert writes for a short text.
struct SyntaxInEffect {
    std::string shown;
    UINT checked;
    std::string firstLine;
};

SyntaxInEffect ReadSyntaxInEffect()
{
    // Zero-initialised, so checked stays 0 when no item is checked.
    SyntaxInEffect effect = {};
    char text[128] = {};
    // Index 2 is the status bar's third part.
    SendMessageA(g_app.statusBar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
    effect.shown = text;
    // Relies on the four Convert for ids being consecutive from MASM to GNU as, as the menu test's
    // 2010 to 2013 show.
    for (UINT id = IDM_CONVERT_FOR_MASM; id <= IDM_CONVERT_FOR_GAS; ++id)
        if (GetMenuState(g_app.menu, id, MF_BYCOMMAND) & MF_CHECKED)
            effect.checked = id;
    // The editor's text is replaced, so this is read after anything else in the editor has been
    // checked; Convert then runs with a driver that allows no box.
    SendMessageA(g_app.editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("text"));
    ModalDriver driver;
    SendMessageA(g_app.mainWindow, WM_COMMAND, IDC_TOOL_CONVERT, 0);
    EXPECT_TRUE(driver.AllHandled());
    const std::string converted = GetWindowTextString(g_app.editor);
    // Everything up to the first CR, or the whole text when it has none.
    effect.firstLine = converted.substr(0, converted.find('\r'));
    return effect;
}

void WriteSettingsValue(DWORD type, const std::string& bytes)
{
    // The bytes are written exactly as given, so the caller decides whether a string carries its
    // terminator; the key is created again after DeleteScratchSettings has removed it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Syntax", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Start-up reads the kept value: any value but one of the four names means MASM.
TEST_F(StartedApp, StartsWithTheKeptSyntaxAndTakesAnyOtherValueForMasm)
{
    // MASM and GNU as both begin with ".data", so in their cases the status text and the checked
    // item are what tell them apart.
    const std::string masm = ".data", nasm = "section .data", fasm = "section '.data' data readable writeable",
                      gas = ".data";
    // std::string("masm", 5) is five bytes, the four letters and the terminator, while the plain
    // literal "nasm" becomes four bytes without it; so the cases show that one NUL, none or two
    // are accepted, but text after a NUL, other types, capitals or extra characters fall back to
    // MASM.
    const struct {
        const char* what;
        DWORD type;  // REG_NONE: no value at all
        std::string bytes;
        const char* shown;
        UINT checked;
        std::string firstLine;
    } cases[] = {
        {"no value", REG_NONE, "", "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"masm", REG_SZ, std::string("masm", 5), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"nasm", REG_SZ, std::string("nasm", 5), "For NASM / YASM", IDM_CONVERT_FOR_NASM, nasm},
        {"fasm", REG_SZ, std::string("fasm", 5), "For FASM", IDM_CONVERT_FOR_FASM, fasm},
        {"gas", REG_SZ, std::string("gas", 4), "For GNU as", IDM_CONVERT_FOR_GAS, gas},
        {"nasm without its NUL", REG_SZ, "nasm", "For NASM / YASM", IDM_CONVERT_FOR_NASM, nasm},
        {"gas with two NULs", REG_SZ, std::string("gas\0", 5), "For GNU as", IDM_CONVERT_FOR_GAS, gas},
        {"a number", REG_DWORD, std::string("\1\0\0\0", 4), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"bytes", REG_BINARY, "nasm", "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"an expandable string", REG_EXPAND_SZ, std::string("nasm", 5), "For MASM", IDM_CONVERT_FOR_MASM,
         masm},
        {"a list of strings", REG_MULTI_SZ, std::string("nasm\0", 6), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"an unknown name", REG_SZ, std::string("tasm", 5), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"capitals", REG_SZ, std::string("NASM", 5), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"empty", REG_SZ, std::string("", 1), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"a space after", REG_SZ, std::string("nasm ", 6), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"more after a NUL", REG_SZ, std::string("nasm\0x", 7), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"a name and more", REG_SZ, std::string("fasmfasm", 9), "For MASM", IDM_CONVERT_FOR_MASM, masm},
        {"overlong", REG_SZ, "gas" + std::string(5000, 's') + '\0', "For MASM", IDM_CONVERT_FOR_MASM,
         masm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the key before each case keeps the previous case's value from being read.
        DeleteScratchSettings();
        if (c.type != REG_NONE)
            WriteSettingsValue(c.type, c.bytes);
        Restart();
        const SyntaxInEffect effect = ReadSyntaxInEffect();
        EXPECT_EQ(effect.shown, c.shown);
        EXPECT_EQ(effect.checked, c.checked);
        EXPECT_EQ(effect.firstLine, c.firstLine);
    }
}

TEST_F(StartedApp, TheChosenSyntaxIsKeptAndInEffectAfterARestart)
{
    const struct {
        UINT command;
        const char* kept;
        const char* shown;
        const char* firstLine;
    } cases[] = {
        {IDM_CONVERT_FOR_FASM, "fasm", "For FASM", "section '.data' data readable writeable"},
        {IDM_CONVERT_FOR_GAS, "gas", "For GNU as", ".data"},
        {IDM_CONVERT_FOR_NASM, "nasm", "For NASM / YASM", "section .data"},
        {IDM_CONVERT_FOR_MASM, "masm", "For MASM", ".data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        ModalDriver driver;
        // The syntax is chosen through WM_COMMAND, as the menu would send it, with a driver that
        // allows no box.
        SendMessageA(g_app.mainWindow, WM_COMMAND, c.command, 0);
        EXPECT_TRUE(driver.AllHandled()) << "no notice";
        char kept[64] = {};
        DWORD size = sizeof kept;
        DWORD type = 0;
        EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str(), "Syntax", RRF_RT_ANY, &type, kept,
                               &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // size counts the terminator RegGetValueA returned, so this demands the name followed by
        // exactly one NUL.
        EXPECT_EQ(std::string(kept, size), std::string(c.kept) + '\0');
        // Restarting after each choice shows the syntax was read back from the registry, not kept
        // in memory.
        Restart();
        const SyntaxInEffect effect = ReadSyntaxInEffect();
        EXPECT_EQ(effect.shown, c.shown);
        EXPECT_EQ(effect.checked, c.command);
        EXPECT_EQ(effect.firstLine, c.firstLine);
    }
}

// --- The options kept for the next start --------------------------------------------------------

void WriteOptionValue(const char* name, DWORD type, const std::string& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string Dword(DWORD value)
{
    // The four bytes of the value in memory order, which on Windows is the little-endian order
    // REG_DWORD data uses: Dword(16) is 0x10, 0, 0, 0.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Each kept value is read on its own: one that is missing, of another type or out of its range
// gives that option's default, and a name no assembler takes gives no name.
TEST_F(StartedApp, StartsWithTheKeptOptionsAndTakesABadValueForItsDefault)
{
    const DwOptions defaults{};
    // A label only MASM takes is kept because some assembler takes it, while a leading digit, a
    // register, an over-long name or a number gives the default; out-of-range numbers fall back
    // too, so Zeros 3 gives 2, Alignment 32 gives 4, and an eight-byte Zeros gives 2 even though
    // it holds 1.
    const struct {
        const char* what;
        const char* name;
        DWORD type;
        std::string bytes;
        std::function<bool(const DwOptions&)> holds;
    } cases[] = {
        {"a label", "Label", REG_SZ, std::string("greeting", 9),
         [](const DwOptions& o) { return o.label == "greeting"; }},
        {"a label only MASM takes", "Label", REG_SZ, std::string("@here", 6),
         [](const DwOptions& o) { return o.label == "@here"; }},
        {"an empty label", "Label", REG_SZ, std::string("", 1),
         [&](const DwOptions& o) { return o.label == defaults.label; }},
        {"a label no assembler takes", "Label", REG_SZ, std::string("1st", 4),
         [&](const DwOptions& o) { return o.label == defaults.label; }},
        {"a register as label", "Label", REG_SZ, std::string("EAX", 4),
         [&](const DwOptions& o) { return o.label == defaults.label; }},
        {"a label too long", "Label", REG_SZ, std::string(248, 'a') + '\0',
         [&](const DwOptions& o) { return o.label == defaults.label; }},
        {"a label as a number", "Label", REG_DWORD, Dword(7),
         [&](const DwOptions& o) { return o.label == defaults.label; }},
        {"a length symbol", "Length", REG_SZ, std::string("size_of", 8),
         [](const DwOptions& o) { return o.lengthName == "size_of"; }},
        {"a length symbol with a space", "Length", REG_SZ, std::string("a b", 4),
         [](const DwOptions& o) { return o.lengthName.empty(); }},
        {"compact", "Compact", REG_DWORD, Dword(1), [](const DwOptions& o) { return o.compact; }},
        {"compact 2", "Compact", REG_DWORD, Dword(2), [](const DwOptions& o) { return !o.compact; }},
        {"compact as text", "Compact", REG_SZ, std::string("1", 2), [](const DwOptions& o) { return !o.compact; }},
        {"no zeros", "Zeros", REG_DWORD, Dword(0), [](const DwOptions& o) { return o.zeros == 0; }},
        {"one zero", "Zeros", REG_DWORD, Dword(1), [](const DwOptions& o) { return o.zeros == 1; }},
        {"three zeros", "Zeros", REG_DWORD, Dword(3), [](const DwOptions& o) { return o.zeros == 2; }},
        {"zeros far out", "Zeros", REG_DWORD, Dword(0xFFFFFFFF), [](const DwOptions& o) { return o.zeros == 2; }},
        {"zeros in eight bytes", "Zeros", REG_QWORD, Dword(1) + Dword(0),
         [](const DwOptions& o) { return o.zeros == 2; }},
        {"alignment 16", "Alignment", REG_DWORD, Dword(16), [](const DwOptions& o) { return o.align == 16; }},
        {"alignment 1", "Alignment", REG_DWORD, Dword(1), [](const DwOptions& o) { return o.align == 1; }},
        {"alignment 3", "Alignment", REG_DWORD, Dword(3), [](const DwOptions& o) { return o.align == 4; }},
        {"alignment 0", "Alignment", REG_DWORD, Dword(0), [](const DwOptions& o) { return o.align == 4; }},
        {"alignment 32", "Alignment", REG_DWORD, Dword(32), [](const DwOptions& o) { return o.align == 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteScratchSettings();
        // Only one value is written per case, so every other option must come out at its default.
        WriteOptionValue(c.name, c.type, c.bytes);
        Restart();
        const DwOptions& read = g_app.options;
        EXPECT_TRUE(c.holds(read)) << "label '" << read.label << "', length '" << read.lengthName << "', compact "
                                   << read.compact << ", zeros " << read.zeros << ", align " << read.align;
        // The others keep their defaults.
        const std::string name = c.name;
        // For the option under test the value is compared with itself and passes; each of the
        // others must equal its default.
        EXPECT_EQ(read.label, name == "Label" ? read.label : defaults.label);
        EXPECT_EQ(read.zeros, name == "Zeros" ? read.zeros : defaults.zeros);
        EXPECT_EQ(read.align, name == "Alignment" ? read.align : defaults.align);
    }
}

// The started program, with the editor subclassed so that F1 releases reaching it are counted.
class MessageLoop : public RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        g_f1KeyUps = 0;
        // SetWindowLongPtrA returns the procedure it replaces, which CountF1KeyUps forwards to.
        g_editorProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(g_app.editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountF1KeyUps)));
    }
    // Posted rather than sent, so the release travels through the message loop and its key
    // handling before any window sees it.
    static void ReleaseF1() { PostMessageA(g_app.editor, WM_KEYUP, VK_F1, 0xC03B0001); }
};

// The modifiers held while F1 is released, and the notice text that names them.
struct F1Case {
    std::vector<WORD> held;
    const char* notice;
};

TEST_F(MessageLoop, ReleasingF1ShowsANoticeNamingTheKeysAndSwallowsTheKeyUp)
{
    const F1Case cases[] = {
        {{}, "F1"},
        {{VK_SHIFT}, "SHIFT + F1"},
        {{VK_CONTROL}, "CONTROL + F1"},
    };
    for (const F1Case& c : cases) {
        SCOPED_TRACE(c.notice);
        HeldKeys keys(c.held);
        std::string text, caption;
        // owner and mainEnabled start at values the expected results rule out, so an action that
        // never ran fails the checks.
        HWND owner = reinterpret_cast<HWND>(1);
        BOOL mainEnabled = TRUE;
        ModalDriver driver;
        driver.Then([&](HWND box) {
            text = MessageBoxText(box);
            caption = GetWindowTextString(box);
            owner = GetWindow(box, GW_OWNER);
            mainEnabled = IsWindowEnabled(g_app.mainWindow);
            CloseBoxWith(box, IDOK);
            // RunMessageLoop returning 7 then shows the loop ended here, after the notice was
            // handled.
            PostQuitMessage(7);
        });
        ReleaseF1();
        EXPECT_EQ(RunMessageLoop(), 7);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(text, c.notice);
        EXPECT_EQ(caption, "Kestrine");
        EXPECT_EQ(owner, nullptr);
        EXPECT_FALSE(mainEnabled) << "a task-modal notice disables the thread's windows";
        // The key-up that opened the notice never reaches the editor.
        EXPECT_EQ(g_f1KeyUps, 0);
        EXPECT_TRUE(IsWindowEnabled(g_app.mainWindow));
        // Typing goes on in the editor once the notice is closed.
        EXPECT_EQ(GetForegroundWindow(), g_app.mainWindow);
        EXPECT_EQ(GetActiveWindow(), g_app.mainWindow);
        EXPECT_EQ(GetFocus(), g_app.editor);
    }
}

TEST_F(MessageLoop, ReleasingF1WithShiftAndControlShowsNothingAndReachesTheEditor)
{
    HeldKeys keys({VK_SHIFT, VK_CONTROL});
    ModalDriver driver;
    ReleaseF1();
    // WM_QUIT is taken only after the queue's other messages, so the key-up is handled before the
    // loop ends.
    PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_TRUE(driver.AllHandled());
    // With both modifiers held, the release passes through to the editor.
    EXPECT_EQ(g_f1KeyUps, 1);
}

// The editor's selection as [start, end), in the editor's own characters (a line break is one).
std::pair<LONG, LONG> EditorSelection()
{
    CHARRANGE range = {};
    SendMessageA(g_app.editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return {range.cpMin, range.cpMax};
}

// What a copy of the selection puts on the clipboard.
std::string CopiedSelection()
{
    // The clipboard gets known text first, so a copy that puts nothing there reads back as
    // "before".
    SetClipboard("before");
    SendMessageA(g_app.editor, WM_COPY, 0, 0);
    return ClipboardText();
}

void CALLBACK EndLoopThatWaitsInVain(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Killed first so it fires only once, then ends the waiting loop with code 0.
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
}

TEST_F(MessageLoop, CtrlOAndCtrlSOpenTheFileDialogsAndCtrlASelectsAll)
{
    const std::string text = "first line\r\nsecond line";
    SetEditor(text);
    const struct {
        char key;
        const char* dialog;  // the dialog's caption, or null for none
    } cases[] = {{'O', "Open File"}, {'S', "Save File As ..."}, {'A', nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A caret at 3 with no selection: a dialog must leave it there, and after Ctrl+A the whole
        // text is what gets copied.
        SendMessageA(g_app.editor, EM_SETSEL, 3, 3);
        std::string caption = "<none>";
        ModalDriver driver;
        // Should no dialog come, the loop is ended after the driver has given up on it.
        const UINT_PTR fallback = c.dialog != nullptr ? SetTimer(nullptr, 0, 65000, EndLoopThatWaitsInVain) : 0;
        if (c.dialog != nullptr) {
            driver.Then([&](HWND box) {
                caption = GetWindowTextString(box);
                CloseBoxWith(box, IDCANCEL);
                PostQuitMessage(0);
            });
        }
        {
            HeldKeys held({VK_CONTROL});
            // Posted while Ctrl is held, so the loop sees the combination as the keyboard would
            // give it.
            PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
            if (c.dialog == nullptr)
                PostQuitMessage(0);
            RunMessageLoop();
        }
        KillTimer(nullptr, fallback);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(EditorText(), text);
        if (c.dialog != nullptr) {
            EXPECT_EQ(caption, c.dialog);
            EXPECT_EQ(EditorSelection(), std::make_pair(3L, 3L));
        } else {
            EXPECT_EQ(CopiedSelection(), text);
        }
    }
}

TEST_F(MessageLoop, CtrlOAndCtrlSWithAltOrShiftHeldOpenNothing)
{
    // AltGr arrives as Ctrl+Alt.
    const std::vector<WORD> modifiers[] = {{VK_CONTROL, VK_MENU}, {VK_CONTROL, VK_SHIFT}};
    for (const std::vector<WORD>& held : modifiers) {
        for (char key : {'O', 'S'}) {
            // held.back() is the virtual-key code of the second modifier, which names the case in
            // a failure.
            SCOPED_TRACE(std::string(1, key) + " with " + std::to_string(held.back()));
            ModalDriver driver(3000);  // any box that opens is a stray
            {
                HeldKeys keys(held);
                PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
                PostQuitMessage(0);
                RunMessageLoop();
            }
            EXPECT_EQ(driver.Strays(), 0);
            // No dialog may be left open on the thread either.
            EXPECT_TRUE(FindThreadDialogs().empty());
        }
    }
}

TEST_F(MessageLoop, SelectAllFromTheMenuSelectsTheWholeText)
{
    SetEditor("some text\r\nand more");
    // A partial selection comes first, so a select-all that did nothing shows as a shorter copy.
    SendMessageA(g_app.editor, EM_SETSEL, 2, 4);
    Command(IDM_EDIT_SELECT_ALL);
    EXPECT_EQ(CopiedSelection(), "some text\r\nand more");
    EXPECT_EQ(EditorText(), "some text\r\nand more");
}

// Exit roads, driven from a thread timer inside AppMain's own message loop.
WPARAM g_exitCommand = 0;
// The message PostExit posts on its first tick, with g_exitCommand as its wParam.
UINT g_exitMessage = 0;
// Ticks of the 50 ms timer; 200 of them give the exit about ten seconds.
int g_ticks = 0;
// Whether the main window was visible with an empty editor once the loop was running.
bool g_shownAtStart = false;
// Set when the exit had to be forced.
bool g_forcedClose = false;

void CALLBACK PostExit(HWND, UINT, UINT_PTR timer, DWORD)
{
    ++g_ticks;
    if (g_ticks == 1) {
        // On the first tick the loop is running, so this sees the window as AppMain left it before
        // the exit starts.
        g_shownAtStart = IsWindowVisible(g_app.mainWindow) && GetWindowTextLengthA(g_app.editor) == 0;
        PostMessageA(g_app.mainWindow, g_exitMessage, g_exitCommand, 0);
    } else if (g_ticks > 200) {  // the exit did not happen: end the loop so the test fails
        KillTimer(nullptr, timer);
        g_forcedClose = true;
        DestroyWindow(g_app.mainWindow);
    }
}

TEST(AppMain, ExitByToolbarMenuOrCloseBoxEndsWithCodeZero)
{
    struct ExitCase {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const ExitCase cases[] = {
        {"toolbar 55", WM_COMMAND, IDC_TOOL_EXIT},
        {"menu 1090", WM_COMMAND, IDM_FILE_EXIT},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty state, as a fresh process would.
        g_app = AppState{};
        g_exitMessage = c.message;
        g_exitCommand = c.wParam;
        g_ticks = 0;
        g_forcedClose = false;
        // A thread timer belongs to the thread, not to a window, so it fires inside AppMain's
        // loop, which is otherwise out of reach while AppMain blocks.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, PostExit);
        ModalDriver driver;  // nothing may ask anything on the way out
        // The show command is ignored: the window is shown with SW_SHOW all the same.
        wchar_t commandLine[] = L"tessivar.exe";
        EXPECT_EQ(AppMain(nullptr, nullptr, commandLine, SW_HIDE), 0);
        KillTimer(nullptr, timer);
        EXPECT_FALSE(g_forcedClose);
        EXPECT_TRUE(g_shownAtStart);
        // The window is gone once AppMain has returned.
        EXPECT_FALSE(IsWindow(g_app.mainWindow));
        EXPECT_TRUE(driver.AllHandled());
    }
}

LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wParam, LPARAM lParam)
{
    // Returning nonzero from HCBT_CREATEWND makes the creation fail; only the main window's class
    // is refused, so other windows still open.
    if (code == HCBT_CREATEWND && GetClassNameString(reinterpret_cast<HWND>(wParam)) == "MyTool_Class")
        return 1;  // creation fails
    // CallNextHookEx ignores its first argument, so null is enough.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK QuitWaitingLoop(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Ends a loop with 99, a code the test does not expect, so a wait shows up as a wrong code
    // instead of a hang.
    KillTimer(nullptr, timer);
    PostQuitMessage(99);
}

TEST(AppMain, EndsWithAnErrorCodeInsteadOfWaitingForeverWithoutAMainWindow)
{
    g_app = AppState{};
    // The hook watches only this thread, where AppMain creates its window.
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseMainWindow, nullptr, GetCurrentThreadId());
    // Should the loop start after all, this ends it with another code.
    UINT_PTR timer = SetTimer(nullptr, 0, 3000, QuitWaitingLoop);
    wchar_t commandLine[] = L"tessivar.exe";
    const int exitCode = AppMain(nullptr, nullptr, commandLine, SW_SHOW);
    KillTimer(nullptr, timer);
    // Removed after AppMain returns, so later tests can create the main window again.
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_app.mainWindow, nullptr);
    EXPECT_EQ(exitCode, 1);
}

}  // namespace
