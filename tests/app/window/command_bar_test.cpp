/*
 * Checks the command bar the running app builds: the rebar with its single band, the six-button
 * image toolbar inside it, the zero-delay tooltip, the four-part status bar, and a toolbar click
 * reaching Convert. Each test reads the live windows in `g_app` through common-control messages
 * and the recorded creation arguments from `Created`. The padding test is the exception: it builds
 * a second toolbar under a message hook, because the toolbar does not report its padding back.
 */
#include "app/window/command_bar.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "app/base/app_state.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

using CommandBar = RunningApp;

TEST_F(CommandBar, RebarHoldsOneBandWithTheToolbarOverTheBandBitmap)
{
    HWND rebar = g_app.rebar;
    ASSERT_NE(rebar, nullptr);
    // `Created` returns the arguments recorded when the window was made, so class, styles, size,
    // parent and menu are checked as requested, not as the control later adjusted them.
    const CreatedWindow& created = Created(rebar);
    EXPECT_EQ(created.className, "ReBarWindow32");
    EXPECT_EQ(created.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                                RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN));
    // The literal pins the same combined style, so both the named flags and their sum must match.
    EXPECT_EQ(created.style, 0x56000248u);
    EXPECT_EQ(created.exStyle, 0u);
    EXPECT_EQ(created.width, 1024);
    // The rebar's created height of 76 matches the band's minimum child height checked below.
    EXPECT_EQ(created.height, 76);
    EXPECT_EQ(created.parent, g_app.mainWindow);
    EXPECT_EQ(created.menu, nullptr);
    EXPECT_TRUE(IsWindowVisible(rebar));

    ASSERT_EQ(SendMessageA(rebar, RB_GETBANDCOUNT, 0, 0), 1);
    REBARBANDINFOA band = {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_BACKGROUND | RBBIM_ID;
    ASSERT_TRUE(SendMessageA(rebar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&band)));
    EXPECT_EQ(band.wID, 125u);
    EXPECT_EQ(band.hwndChild, g_app.toolbar);
    EXPECT_EQ(band.cxMinChild, 0u);
    EXPECT_EQ(band.cyMinChild, 76u);
    EXPECT_EQ(band.hbmBack, g_app.bandBitmap);
    EXPECT_TRUE(band.fStyle & RBBS_FIXEDBMP);
    // Looking up band id 125 must give index 0, the same single band read above.
    EXPECT_EQ(SendMessageA(rebar, RB_IDTOINDEX, 125, 0), 0);
}

TEST_F(CommandBar, ToolbarHasSixImageButtonsFiftyToFiftyFive)
{
    HWND toolbar = g_app.toolbar;
    ASSERT_NE(toolbar, nullptr);
    const CreatedWindow& created = Created(toolbar);
    EXPECT_EQ(created.className, "ToolbarWindow32");
    EXPECT_EQ(created.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | TBSTYLE_TRANSPARENT | TBSTYLE_FLAT |
                                                TBSTYLE_TOOLTIPS | CCS_NODIVIDER));
    EXPECT_EQ(created.style, 0x50008940u);
    EXPECT_EQ(created.width, 500);
    EXPECT_EQ(created.height, 76);
    EXPECT_EQ(created.parent, g_app.rebar);
    EXPECT_EQ(created.menu, nullptr);

    ASSERT_EQ(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0), 6);
    // Buttons are numbered in order: button i has command 50 + i and image i, so button 2 is
    // command 52 with image 2.
    for (int i = 0; i < 6; ++i) {
        TBBUTTON button = {};
        ASSERT_TRUE(SendMessageA(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        EXPECT_EQ(button.idCommand, 50 + i);
        EXPECT_EQ(button.iBitmap, i);
        EXPECT_EQ(button.fsState, TBSTATE_ENABLED);
        EXPECT_EQ(button.fsStyle, BTNS_AUTOSIZE);
        // The toolbar answers -1 for a button that has no text.
        EXPECT_EQ(SendMessageA(toolbar, TB_GETBUTTONTEXTA, 50 + i, 0), -1) << "image only";
    }
    RECT first;
    SendMessageA(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // The first button's left edge sits 10 pixels into the toolbar.
    EXPECT_EQ(first.left, 10);

    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    int imageWidth = 0, imageHeight = 0;
    ImageList_GetIconSize(images, &imageWidth, &imageHeight);
    EXPECT_EQ(imageWidth, 64);
    EXPECT_EQ(imageHeight, 64);
    EXPECT_GE(ImageList_GetImageCount(images), 6);
}

// What the toolbar was told its padding is (Wine's toolbar does not give it back).
LPARAM g_paddingSent = -1;

// A WH_CALLWNDPROC hook sees each message sent on this thread before the receiving window does, so
// it catches the padding as it is set.
LRESULT CALLBACK RecordPadding(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == TB_SETPADDING)
        g_paddingSent = sent->lParam;
    // Passing the call on keeps any other hooks in the chain working.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(CommandBar, ToolbarPadsEachImageTwelveAcrossAndFourteenDown)
{
    const HWND tooltip = g_app.tooltip;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordPadding, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // Building a second toolbar runs the same creation code under the hook; it is destroyed
    // straight after.
    HWND toolbar = CreateToolbar(g_app.instance, g_app.rebar, 64, 64);
    UnhookWindowsHookEx(hook);
    DestroyWindow(toolbar);
    // Puts back the tooltip handle saved at the start, so later tests see the live toolbar's
    // tooltip, not the one created here.
    g_app.tooltip = tooltip;
    // `MAKELPARAM` packs 12 into the low word (across) and 14 into the high word (down).
    EXPECT_EQ(g_paddingSent, MAKELPARAM(12, 14));
}

TEST_F(CommandBar, TooltipShowsTipsWithoutDelay)
{
    ASSERT_NE(g_app.tooltip, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(g_app.toolbar, TB_GETTOOLTIPS, 0, 0)), g_app.tooltip);
    EXPECT_EQ(SendMessageA(g_app.tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 0);
    EXPECT_EQ(SendMessageA(g_app.tooltip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 0);
}

TEST_F(CommandBar, StatusBarHasFourPartsNamingTheEncodingAndTheSyntaxAndNoGrip)
{
    HWND statusBar = g_app.statusBar;
    ASSERT_NE(statusBar, nullptr);
    const CreatedWindow& created = Created(statusBar);
    EXPECT_EQ(created.className, "msctls_statusbar32");
    EXPECT_EQ(created.style, 0x50000010u);
    EXPECT_FALSE(created.style & SBARS_SIZEGRIP);
    EXPECT_EQ(created.parent, g_app.mainWindow);
    EXPECT_EQ(GetDlgCtrlID(statusBar), 200);

    int parts[8] = {};
    // `SB_GETPARTS` returns the part count and fills each part's right edge; -1 means the last
    // part runs to the bar's right edge.
    ASSERT_EQ(SendMessageA(statusBar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(parts)), 4);
    EXPECT_EQ(parts[0], 150);
    EXPECT_EQ(parts[1], 300);
    EXPECT_EQ(parts[2], 450);
    EXPECT_EQ(parts[3], -1);
    // The second names the encoding Save would write the empty text in, the third the syntax
    // Convert writes (MASM with nothing kept); the others are empty.
    for (int i : {0, 3})
        EXPECT_EQ(LOWORD(SendMessageA(statusBar, SB_GETTEXTLENGTHA, i, 0)), 0) << "part " << i;
    char encoding[64] = {}, syntax[64] = {};
    SendMessageA(statusBar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(encoding));
    EXPECT_STREQ(encoding, "ANSI");
    SendMessageA(statusBar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(syntax));
    EXPECT_STREQ(syntax, "For MASM");
}

TEST_F(CommandBar, ClickingTheGearWheelSendsConvertToTheMainWindow)
{
    // With an empty editor, Convert answers with its notice: the click reached RunConvertCommand.
    RECT gear;
    SendMessageA(g_app.toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&gear));
    // The centre of button 2 in toolbar coordinates, with x in the low word and y in the high
    // word.
    const LPARAM point = MAKELPARAM((gear.left + gear.right) / 2, (gear.top + gear.bottom) / 2);
    std::string notice;
    ModalDriver driver;
    driver.Then([&](HWND box) {
        notice = MessageBoxText(box);
        CloseBoxWith(box, IDOK);
    });
    // The clicks are posted, not sent, so they are handled while messages are pumped, and the
    // notice box's own loop gives the driver its turn.
    PostMessageA(g_app.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(g_app.toolbar, WM_LBUTTONUP, 0, point);
    // Waits at most 100 rounds of 20 ms, about two seconds, stopping as soon as the notice is
    // read.
    for (int i = 0; i < 100 && notice.empty(); ++i)
        PumpMessages(20);
    EXPECT_EQ(notice, "No text in edit window to process");
    EXPECT_TRUE(driver.AllHandled());
}

}  // namespace
