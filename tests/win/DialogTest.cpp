/*
 * Drives the emulated Win32 modal dialog. DialogBoxParamA builds a dialog from a template
 * registered under a module and resource number. It sends WM_INITDIALOG to the procedure and then
 * hands the running dialog to a presenter. Tests either install presenters that act as a scripted
 * user through DialogSession, or keep the default. When headless, the default ends by pressing the
 * default button; with a display, it draws the dialog. SetupProcedure records what it sees in the
 * global choices, so SetUp clears it, and TearDown removes both hooks before the next test.
 */
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kResource = 4242;
// DialogBoxParamA refuses a null module, so the module handle here must be non-null.
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1000));

// Each row gives the ID, kind and text, then x, y, width and height in dialog units.
const DialogControlTemplate kControls[] = {
    {1006, DialogControlKind::DefaultPushButton, "OK", 150, 150, 55, 15},
    {1007, DialogControlKind::PushButton, "Cancel", 0, 150, 55, 16},
    {1005, DialogControlKind::GroupBox, "Texturing Method", 0, 0, 140, 55},
    {1008, DialogControlKind::AutoRadioButton, "Linear Filtering Without Mipmapping", 5, 20, 125, 8},
    {1009, DialogControlKind::AutoRadioButton, "Linear Filtering And Mipmapping", 5, 30, 120, 8},
    {1010, DialogControlKind::AutoRadioButton, "Point Sampling Without Mipmapping", 5, 10, 125, 8},
    {1016, DialogControlKind::LeftText, "Display Mode", 0, 105, 65, 8},
    {1026, DialogControlKind::CenteredText, "a credit line", 10, 130, 185, 8},
    {1012, DialogControlKind::DropDownList, "", 0, 115, 100, 100},
    {1030, DialogControlKind::AutoCheckBox, "Show FPS", 145, 5, 45, 8},
    {1011, DialogControlKind::AutoRadioButton, "Anisotropic Filtering And Mipmapping", 5, 40, 130, 10},
};
// The dialog is 207 by 168 dialog units; the headless test turns the width into 207 *
// kPixelsPerDialogUnit + 16 pixels.
const DialogTemplate kTemplate{"Setup", 80, 80, 207, 168, kControls, std::size(kControls)};

// What the dialog procedure saw when OK was pressed.
struct Choices {
    // These starting values are ones the procedure never writes, so a field left unchanged shows
    // that OK was never handled.
    LPARAM modeData = -99;
    int radio = 0;
    UINT fps = 99;
    std::vector<std::pair<int, int>> commands; // (ID, notification)
    RECT placed{};
};
Choices choices;

void CenterOnDesktop(HWND dialog)
{
    RECT area{}, rect{};
    GetClientRect(GetDesktopWindow(), &area);
    GetWindowRect(dialog, &rect);
    // Centring halves the space left over: on a 1024-wide desktop, a 424-wide dialog gets x =
    // (1024 - 424) / 2 = 300.
    int x = ((area.right - area.left) - (rect.right - rect.left)) / 2;
    int y = ((area.bottom - area.top) - (rect.bottom - rect.top)) / 2;
    // SWP_NOSIZE keeps the dialog's size, so the width and height of 0 are ignored; HWND_TOPMOST
    // places it above other windows.
    SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

INT_PTR SetupProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterOnDesktop(dialog);
        SetWindowTextA(dialog, "VeltraDX7 Script System: Test\n");
        for (const char *mode : {"640 x 480 x 32 bpp", "800 x 600 x 32 bpp", "1024 x 768 x 32 bpp"}) {
            LRESULT index = SendDlgItemMessageA(dialog, 1012, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
            // Each item's data is its index plus 10, so the three modes carry 10, 11 and 12, and a
            // test can tell which item was chosen.
            SendDlgItemMessageA(dialog, 1012, CB_SETITEMDATA, static_cast<WPARAM>(index), index + 10);
        }
        SendDlgItemMessageA(dialog, 1012, CB_SETCURSEL, 1, 0);
        // Checks 1009 and clears the other buttons in the 1008 to 1011 range; 1011 is then
        // disabled, so a scripted click on it must fail.
        CheckRadioButton(dialog, 1008, 1011, 1009);
        EnableWindow(GetDlgItem(dialog, 1011), FALSE);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    choices.commands.emplace_back(id, HIWORD(wParam));
    // ID 2 is IDCANCEL, raised by Escape; it comes from no control, so only the other commands
    // carry a control handle in lParam.
    if (id != 2) {
        EXPECT_EQ(reinterpret_cast<HWND>(lParam), GetDlgItem(dialog, id)) << "lParam is the control";
    }
    // Only OK reads the state back, so choices show the dialog as it was when confirmed. IDCANCEL
    // falls through and leaves the dialog open.
    if (id == 1006) {
        LRESULT selection = SendDlgItemMessageA(dialog, 1012, CB_GETCURSEL, 0, 0);
        choices.modeData = SendDlgItemMessageA(dialog, 1012, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
        for (int radio = 1008; radio <= 1011; ++radio)
            if (IsDlgButtonChecked(dialog, radio) == BST_CHECKED)
                choices.radio = radio;
        choices.fps = IsDlgButtonChecked(dialog, 1030);
        GetWindowRect(dialog, &choices.placed);
        EndDialog(dialog, 1);
    } else if (id == 1007) {
        EndDialog(dialog, 0);
    }
    return TRUE;
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        choices = {};
        RegisterDialogTemplate(kModule, kResource, kTemplate);
    }
    void TearDown() override
    {
        SetDialogPresenterForTesting(nullptr);
        SetDialogFrameHookForTesting(nullptr);
    }

    // The dialog has no owner window, and 0 is passed as the init parameter.
    static INT_PTR Run() { return DialogBoxParamA(kModule, MAKEINTRESOURCEA(kResource), nullptr, SetupProcedure, 0); }
};

} // namespace

TEST_F(DialogTest, ScriptedUserChoosesAndConfirms)
{
    SetDialogPresenterForTesting([](DialogSession &session) {
        EXPECT_EQ(session.Caption(), "VeltraDX7 Script System: Test\n");
        EXPECT_EQ(session.Items(1012),
                  (std::vector<std::string>{"640 x 480 x 32 bpp", "800 x 600 x 32 bpp", "1024 x 768 x 32 bpp"}));
        EXPECT_EQ(session.Selection(1012), 1);
        EXPECT_TRUE(session.Checked(1009));
        EXPECT_FALSE(session.Enabled(1011));
        // Selects the item whose data is 12, the third one; the procedure receives this as
        // CBN_SELCHANGE.
        EXPECT_TRUE(session.SelectItemData(1012, 12));
        EXPECT_TRUE(session.Click(1008));
        EXPECT_FALSE(session.Checked(1009)) << "an automatic radio button unchecks its group";
        EXPECT_FALSE(session.Click(1011)) << "disabled";
        EXPECT_TRUE(session.Click(1030));
        EXPECT_TRUE(session.Checked(1030));
        session.PressEscape(); // IDCANCEL: the dialog stays open
        EXPECT_FALSE(session.Ended());
        EXPECT_TRUE(session.Click(1006));
        EXPECT_TRUE(session.Ended());
        EXPECT_FALSE(session.Click(1007)) << "nothing after the end";
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(choices.modeData, 12);
    EXPECT_EQ(choices.radio, 1008);
    EXPECT_EQ(choices.fps, BST_CHECKED);
    // Only commands that reached the procedure are listed. The refused click on 1011 and the click
    // after the end are absent, while Escape appears as ID 2.
    EXPECT_EQ(choices.commands,
              (std::vector<std::pair<int, int>>{{1012, CBN_SELCHANGE}, {1008, BN_CLICKED}, {1030, BN_CLICKED},
                                                {2, BN_CLICKED}, {1006, BN_CLICKED}}));
}

TEST_F(DialogTest, HeadlessAcceptsThePreselection)
{
    EXPECT_EQ(Run(), 1);
    // With no presenter the preselection stands: item 1 with data 11, and radio button 1009.
    EXPECT_EQ(choices.modeData, 11);
    EXPECT_EQ(choices.radio, 1009);
    EXPECT_EQ(choices.fps, BST_UNCHECKED);
    int width = 207 * kPixelsPerDialogUnit + 16, height = 168 * kPixelsPerDialogUnit + 16;
    // The headless desktop is 1024 by 768, and the dialog is centred in that area.
    EXPECT_EQ(choices.placed.left, (1024 - width) / 2) << "centred on the headless desktop";
    EXPECT_EQ(choices.placed.top, (768 - height) / 2);
    EXPECT_EQ(choices.placed.right - choices.placed.left, width);
}

TEST_F(DialogTest, CancelEndsWithZero)
{
    SetDialogPresenterForTesting([](DialogSession &session) { session.Click(1007); });
    EXPECT_EQ(Run(), 0);
}

TEST_F(DialogTest, ADialogThatCannotBeMadeGivesMinusOne)
{
    // Each call lacks one thing in turn: a registered resource, a module, a numeric resource or a
    // procedure.
    EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(999), nullptr, SetupProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kResource), nullptr, SetupProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(kModule, "named", nullptr, SetupProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(kResource), nullptr, nullptr, 0), -1);
    SetDialogPresenterForTesting([](DialogSession &) {});
    // A presenter that returns without calling EndDialog leaves no result, which also counts as
    // failure.
    EXPECT_EQ(Run(), -1) << "a presenter that never ends the dialog";
}

TEST_F(DialogTest, ListMessagesFollowTheirRules)
{
    SetDialogPresenterForTesting([](DialogSession &session) {
        HWND list = GetDlgItem(session.Handle(), 1012);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
        // Index 7 is past the three items, so the call returns CB_ERR and leaves no selection at
        // all.
        EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 7, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR) << "an index out of range clears the selection";
        EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 3, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_SETITEMDATA, 3, 5), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 2, 0), 12);
        char text[32];
        // CB_GETLBTEXT returns the length without the terminator: "640 x 480 x 32 bpp" is 18
        // characters.
        EXPECT_EQ(SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 18);
        EXPECT_STREQ(text, "640 x 480 x 32 bpp");
        EXPECT_EQ(SendMessageA(list, CB_RESETCONTENT, 0, 0), CB_OKAY);
        EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
        // After a reset, the first string added gets index 0.
        EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("only")), 0);
        EXPECT_EQ(GetDlgItem(session.Handle(), 4444), nullptr);
        // A message sent to a missing control returns 0.
        EXPECT_EQ(SendDlgItemMessageA(session.Handle(), 4444, CB_GETCOUNT, 0, 0), 0);
        CheckDlgButton(session.Handle(), 1030, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(session.Handle(), 1030), BST_CHECKED);
        // BM_CLICK on an automatic check box toggles it, here from checked to unchecked.
        SendMessageA(GetDlgItem(session.Handle(), 1030), BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(session.Handle(), 1030), BST_UNCHECKED);
        EndDialog(session.Handle(), 7);
    });
    EXPECT_EQ(Run(), 7);
}

TEST_F(DialogTest, HandlesDieWithTheDialog)
{
    HWND dialog = nullptr, control = nullptr;
    SetDialogPresenterForTesting([&](DialogSession &session) {
        dialog = session.Handle();
        control = GetDlgItem(dialog, 1012);
        session.Click(1006);
    });
    Run();
    // Handles taken while the dialog ran no longer work once it ends: lookups fail, messages
    // return 0, and a second EndDialog is refused.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetDlgItem(dialog, 1012), nullptr);
    EXPECT_EQ(SendMessageA(control, CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(EndDialog(dialog, 3));
}

TEST(DialogGroups, RadioButtonsGroupFromEachGroupStart)
{
    // The trailing true marks the start of a group, so a1 and a2 form one radio group and b1 and
    // b2 another.
    const DialogControlTemplate controls[] = {
        {1, DialogControlKind::AutoRadioButton, "a1", 0, 0, 10, 8, true},
        {2, DialogControlKind::AutoRadioButton, "a2", 0, 10, 10, 8},
        {3, DialogControlKind::AutoRadioButton, "b1", 0, 20, 10, 8, true},
        {4, DialogControlKind::AutoRadioButton, "b2", 0, 30, 10, 8},
    };
    RegisterDialogTemplate(kModule, 77, {"Groups", 0, 0, 50, 50, controls, std::size(controls)});
    SetDialogPresenterForTesting([](DialogSession &session) {
        // Clicking 3 leaves 1 checked because it belongs to the other group; clicking 4 then
        // unchecks 3 within its own group.
        session.Click(1);
        session.Click(3);
        session.Click(4);
        EXPECT_TRUE(session.Checked(1));
        EXPECT_FALSE(session.Checked(3));
        EXPECT_TRUE(session.Checked(4));
        EndDialog(session.Handle(), 1);
    });
    // The procedure handles nothing, so only the presenter's EndDialog ends the dialog.
    EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(77), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        return FALSE;
    }, 0), 1);
    // A plain TEST has no fixture TearDown, so this test removes its presenter itself.
    SetDialogPresenterForTesting(nullptr);
}

// The real presenter under a display: the frames are drawn, a picture of the
// dialog is captured (to VELTRA_DIALOG_SCREENSHOT when set), and the user's
// clicks reach the dialog procedure.
TEST_F(DialogTest, WithDisplayImGuiPresenterShowsTheDialogAndTakesClicks)
{
    // On a headless platform the real presenter has nothing to draw on, so the test is skipped.
    if (PlatformIsHeadless())
        GTEST_SKIP() << "needs a display";
    TempDir dir;
    const char *wanted = std::getenv("VELTRA_DIALOG_SCREENSHOT");
    // Without VELTRA_DIALOG_SCREENSHOT, the picture goes into the temporary folder.
    std::string picture = wanted != nullptr ? wanted : dir.file("dialog.png");
    SetDialogFrameHookForTesting([&](DialogSession &session, int frame) {
        // The hook runs once per drawn frame. Frame 3 captures the picture, frame 4 picks the item
        // with data 10, and frame 5 presses OK. The 100-frame bound stops a dialog that never
        // ends.
        if (frame == 3) {
            EXPECT_TRUE(CaptureDialogFrame(picture.c_str()));
        }
        if (frame == 4)
            session.SelectItemData(1012, 10);
        if (frame == 5)
            session.Click(1006);
        ASSERT_LT(frame, 100);
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(choices.modeData, 10);
    // More than 1000 bytes shows that a real image was written, not an empty file.
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}
