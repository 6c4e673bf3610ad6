#include "app/window/command_bar.h"

#include <commctrl.h>

#include <cstddef>

#include "app/base/app_state.h"
#include "resources/resource.h"

namespace {
const UINT kBandId = 125;
const UINT kStatusBarId = 200;
const int kToolbarIndent = 10;
const int kToolbarImageWidth = 64;
const int kToolbarImageHeight = 64;
// Around each button's image.
const WORD kHorizontalPadding = 12;
const WORD kVerticalPadding = 14;
// More images than bitmap 5 holds are declared; the buttons use images 0 to 5 only.
const WPARAM kDeclaredImageCount = 16;

// The toolbar, left to right: image index, command id.
const TBBUTTON kButtons[] = {
    {0, IDC_TOOL_CLEAR, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // blank sheet: clear
    {1, IDC_TOOL_PASTE, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // clipboard: paste text
    {2, IDC_TOOL_CONVERT, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // gear wheel: convert
    {3, IDC_TOOL_SELECT_ALL_COPY, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // two sheets: select all and copy
    {4, IDC_TOOL_ABOUT, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // question mark: About
    {5, IDC_TOOL_EXIT, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, 0},  // red cross: exit
};

#ifndef _WIN64
static_assert(offsetof(REBARBANDINFOA, cxHeader) + sizeof(UINT) == 80, "band record up to cxHeader");
static_assert(sizeof(TBBUTTON) == 20, "button record of the 32-bit platform");
#endif
}  // namespace

HWND CreateCommandBar(HINSTANCE instance, HWND parent)
{
    HWND rebar = CreateWindowExA(0, REBARCLASSNAMEA, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                     RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                                 0, 0, 1024, kBandHeight, parent, nullptr, instance, nullptr);
    ShowWindow(rebar, SW_SHOW);
    UpdateWindow(rebar);
    return rebar;
}

void AddToolbarBand(HINSTANCE instance, HWND rebar)
{
    g_app.toolbar = CreateToolbar(instance, rebar, kToolbarImageWidth, kToolbarImageHeight);

    // Sized without the chevron fields that later versions of the record add.
    REBARBANDINFOA band = {};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_BACKGROUND | RBBIM_ID;
    band.fStyle = RBBS_FIXEDBMP;
    band.hwndChild = g_app.toolbar;
    band.cxMinChild = 0;
    band.cyMinChild = kBandHeight;
    band.hbmBack = g_app.bandBitmap;
    band.wID = kBandId;
    SendMessageA(rebar, RB_INSERTBANDA, 0, reinterpret_cast<LPARAM>(&band));
}

HWND CreateToolbar(HINSTANCE instance, HWND parent, int imageWidth, int imageHeight)
{
    HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_TRANSPARENT | TBSTYLE_FLAT |
                                       TBSTYLE_TOOLTIPS | CCS_NODIVIDER,
                                   0, 0, 500, kBandHeight, parent, nullptr, instance, nullptr);
    SendMessageA(toolbar, TB_SETPADDING, 0, MAKELPARAM(kHorizontalPadding, kVerticalPadding));
    SendMessageA(toolbar, TB_SETINDENT, kToolbarIndent, 0);
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);

    // No delay before a tip, so the caption hints follow the pointer at once.
    g_app.tooltip = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
    SendMessageA(g_app.tooltip, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
    SendMessageA(g_app.tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);

    const LPARAM imageSize = MAKELPARAM(imageWidth, imageHeight);
    SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, imageSize);
    TBADDBITMAP bitmap = {};
    bitmap.hInst = nullptr;
    bitmap.nID = reinterpret_cast<UINT_PTR>(g_app.toolbarBitmap);
    SendMessageA(toolbar, TB_ADDBITMAP, kDeclaredImageCount, reinterpret_cast<LPARAM>(&bitmap));
    SendMessageA(toolbar, TB_SETBUTTONSIZE, 0, imageSize);

    for (const TBBUTTON& button : kButtons)
        SendMessageA(toolbar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button));
    return toolbar;
}

HWND CreateStatusBar(HWND parent)
{
    // Right edges of the four parts; -1 runs the last one to the bar's end.
    int parts[] = {150, 300, 450, -1};
    // SBS_SIZEGRIP is a scroll-bar style: a status bar gives it no meaning and shows no grip.
    HWND statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP, nullptr, parent, kStatusBarId);
    SendMessageA(statusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
    return statusBar;
}

SIZE MeasureCommandBar()
{
    RECT rebar, toolbar, borders = {}, lastButton = {}, status;
    GetWindowRect(g_app.rebar, &rebar);
    GetWindowRect(g_app.toolbar, &toolbar);
    GetWindowRect(g_app.statusBar, &status);
    SendMessageA(g_app.rebar, RB_GETBANDBORDERS, 0, reinterpret_cast<LPARAM>(&borders));
    const LRESULT buttons = SendMessageA(g_app.toolbar, TB_BUTTONCOUNT, 0, 0);
    SendMessageA(g_app.toolbar, TB_GETITEMRECT, buttons - 1, reinterpret_cast<LPARAM>(&lastButton));
    // The band puts the toolbar after its left border; the buttons run from there.
    const LONG toolbarWidth = toolbar.left - rebar.left + lastButton.right + borders.right;

    // Every part but the last, which runs to the bar's end, keeps its width.
    int edges[8] = {};
    const LRESULT parts = SendMessageA(g_app.statusBar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges));
    LONG statusWidth = 0;
    for (LRESULT i = 0; i < parts; ++i)
        if (edges[i] > statusWidth)
            statusWidth = edges[i];

    SIZE size;
    size.cx = toolbarWidth > statusWidth ? toolbarWidth : statusWidth;
    size.cy = (rebar.bottom - rebar.top) + (status.bottom - status.top);
    return size;
}
