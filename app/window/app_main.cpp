#include "app/window/app_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/base/settings.h"
#include "app/commands/convert_command.h"
#include "app/commands/edit_commands.h"
#include "app/commands/file_commands.h"
#include "app/commands/kept_text.h"
#include "app/window/command_bar.h"
#include "app/window/main_window.h"
#include "resources/resource.h"

namespace {
const char kClassName[] = "MyTool_Class";

// The single-precision factors as exact fractions: 0.7f == 11744051 / 2^24 and
// 1.4f == 11744051 / 2^23. Integer arithmetic keeps the product exact before rounding.
const int64_t kFactorNumerator = 11744051;
const int kSevenTenthsShift = 24;
const int kSevenFifthsShift = 23;

int RoundHalfEven(int64_t numerator, int shift)
{
    const int64_t half = int64_t{1} << (shift - 1);
    int64_t quotient = numerator >> shift;
    int64_t remainder = numerator - (quotient << shift);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

void RegisterMainWindowClass()
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_BYTEALIGNWINDOW | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = g_app.instance;
    windowClass.hIcon = g_app.icon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    windowClass.hIconSm = g_app.icon;
    RegisterClassExA(&windowClass);
}

// Null when no notice belongs to the keys held: both SHIFT and CONTROL down.
const char* F1NoticeText()
{
    const bool shiftDown = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool controlDown = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    if (!shiftDown && !controlDown)
        return "F1";
    if (!shiftDown)
        return "CONTROL + F1";
    if (!controlDown)
        return "SHIFT + F1";
    return nullptr;
}

bool ShowF1Notice()
{
    const char* text = F1NoticeText();
    if (text == nullptr)
        return false;
    MessageBoxA(nullptr, text, "Kestrine", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
    // The notice has no owner to hand the activation back to when it closes, so nothing would
    // take the keys until the user clicked the main window.
    SetForegroundWindow(g_app.mainWindow);
    SetFocus(g_app.editor);
    return true;
}

// The keys of the accelerator table, in the main window and its children; a dialog or notice
// open over it keeps its own keys.
bool TakeCommandKey(MSG* msg)
{
    static const HACCEL keys = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_MAIN));
    if (msg->hwnd != g_app.mainWindow && !IsChild(g_app.mainWindow, msg->hwnd))
        return false;
    return TranslateAcceleratorA(g_app.mainWindow, keys, msg) != 0;
}

// The arguments of `commandLine` after the program's own name.
std::vector<std::wstring> PathsAfterProgramName(LPCWSTR commandLine)
{
    std::vector<std::wstring> paths;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr)
        return paths;
    try {
        paths.assign(arguments + (count > 0 ? 1 : 0), arguments + count);
    } catch (...) {
        LocalFree(arguments);
        throw;
    }
    LocalFree(arguments);
    return paths;
}
}  // namespace

int AppMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    // Without a main window no quit message would ever come, and the process would wait forever.
    if (StartApplication() == nullptr)
        return 1;
    // The text kept when the program last closed comes first, so that Undo of the Open of a
    // file named on the command line gives it back.
    RunStoppingOnMemoryFailure(g_app.mainWindow, [] {
        RestoreKeptText(g_app.mainWindow);
        return LRESULT{0};
    });
    OpenFileNamedOnCommandLine(g_app.mainWindow, commandLine);
    return RunMessageLoop();
}

void OpenFileNamedOnCommandLine(HWND owner, LPCWSTR commandLine)
{
    if (commandLine == nullptr)
        return;
    RunStoppingOnMemoryFailure(owner, [=] {
        OpenFirstOfFiles(owner, PathsAfterProgramName(commandLine));
        return LRESULT{0};
    });
}

void InitApplication()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES |
                     ICC_INTERNET_CLASSES | ICC_PAGESCROLLER_CLASS;
    InitCommonControlsEx(&controls);

    g_app.instance = GetModuleHandleA(nullptr);
    g_app.icon = LoadIconA(g_app.instance, MAKEINTRESOURCEA(IDI_APP));
    g_app.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_app.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    g_app.toolbarBitmap = static_cast<HBITMAP>(
        LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDB_TOOLBAR), IMAGE_BITMAP, 0, 0,
                   LR_LOADTRANSPARENT | LR_DEFAULTSIZE | LR_LOADMAP3DCOLORS));
    g_app.bandBitmap = static_cast<HBITMAP>(
        LoadImageA(g_app.instance, MAKEINTRESOURCEA(IDB_BAND), IMAGE_BITMAP, 16, kBandHeight,
                   LR_DEFAULTCOLOR));
    g_app.progressDelay = 500;
}

WindowGeometry ComputeWindowGeometry(int screenWidth, int screenHeight)
{
    WindowGeometry geometry = {};
    geometry.width = RoundHalfEven(screenWidth * kFactorNumerator, kSevenTenthsShift);
    geometry.height = RoundHalfEven(screenHeight * kFactorNumerator, kSevenTenthsShift);
    const int64_t cap = geometry.height * kFactorNumerator;
    if ((int64_t{geometry.width} << kSevenFifthsShift) > cap)
        geometry.width = RoundHalfEven(cap, kSevenFifthsShift);
    geometry.x = screenWidth / 2 - geometry.width / 2;
    geometry.y = screenHeight / 2 - geometry.height / 2;
    return geometry;
}

HWND StartApplication()
{
    // A command runs on the GUI thread for seconds with its progress in the status bar; the
    // system would replace the window by a pale copy marked "Not Responding".
    DisableProcessWindowsGhosting();
    InitApplication();
    g_app.appTitle = "Tessivar";
    RegisterMainWindowClass();

    const WindowGeometry geometry = ComputeWindowGeometry(g_app.screenWidth, g_app.screenHeight);
    g_app.mainWindow = CreateWindowExA(0, kClassName, g_app.appTitle.c_str(), WS_OVERLAPPEDWINDOW,
                                       geometry.x, geometry.y, geometry.width, geometry.height,
                                       nullptr, nullptr, g_app.instance, nullptr);
    g_app.menu = LoadMenuA(g_app.instance, MAKEINTRESOURCEA(IDM_MAIN));
    SetMenu(g_app.mainWindow, g_app.menu);
    SetConvertSyntax(ReadSyntaxSetting());
    g_app.options = ReadOptionsSetting(g_app.syntax);

    LoadLibraryA("RICHED20.DLL");
    g_app.editor = CreateEditor(g_app.mainWindow);
    SetUpEditor(g_app.editor);
    ShowSaveEncoding();

    // Always SW_SHOW: the show command handed to the process is ignored.
    ShowWindow(g_app.mainWindow, SW_SHOW);
    UpdateWindow(g_app.mainWindow);
    AcceptDroppedFiles(g_app.mainWindow, g_app.editor);
    return g_app.mainWindow;
}

int RunMessageLoop()
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) != 0) {
        // The key-up that raised a notice is dropped; the key-down went through as usual.
        if (msg.message == WM_KEYUP && msg.wParam == VK_F1 && ShowF1Notice())
            continue;
        if (TakeCommandKey(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
