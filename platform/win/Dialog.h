// Modal dialogs built from templates registered in code, standing in for
// dialog resources. A template is registered for a module instance and a
// resource number; DialogBoxParamA builds a model of its controls, sends
// WM_INITDIALOG to the dialog procedure, presents it and returns the value
// given to EndDialog (-1 when the dialog cannot be made). The dialog
// procedure works on the model through the usual calls: GetDlgItem,
// SendDlgItemMessageA with the CB_ messages, CheckRadioButton,
// CheckDlgButton, IsDlgButtonChecked, EnableWindow, SetWindowTextA,
// SetWindowPos, GetWindowRect, EndDialog; the user's clicks arrive as
// WM_COMMAND with the control ID in the low word.
//
// Presenting: with a display, a Dear ImGui window of the dialog's own
// (dialog units become kPixelsPerDialogUnit pixels); without one (or with
// VELTRA_HEADLESS=1), the dialog's preselection is accepted at once by a
// click on the default push button. Tests replace the presenter with a
// script of user actions (SetDialogPresenterForTesting).
#pragma once

#include "platform/win/Win32.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

constexpr int kPixelsPerDialogUnit = 2;

enum class DialogControlKind : uint8_t {
    PushButton,
    DefaultPushButton,
    GroupBox,
    AutoRadioButton, // checking one unchecks the other radio buttons of its group
    AutoCheckBox,    // a click toggles it
    LeftText,
    CenteredText,
    DropDownList,    // unsorted: items keep the order they were added in
};

struct DialogControlTemplate {
    int id;
    DialogControlKind kind;
    const char *text;
    short x, y, width, height; // dialog units
    // Starts a new group of radio buttons (WS_GROUP). Without any, all the
    // dialog's radio buttons form one group.
    bool startsGroup = false;
};

struct DialogTemplate {
    const char *caption;
    short x, y, width, height; // dialog units
    const DialogControlTemplate *controls; // in tab order
    size_t controlCount;
};

// Registers (or replaces) the template for instance and resource id; the
// template is copied.
void RegisterDialogTemplate(HINSTANCE instance, int resourceId, const DialogTemplate &dialogTemplate);

struct DialogState;

// One open dialog as its user sees and handles it. User actions act as the
// user would: nothing happens on a disabled control or a missing ID (false).
class DialogSession {
public:
    explicit DialogSession(DialogState &state) : state_(state) {}

    HWND Handle() const;
    std::string Caption() const;
    bool Ended() const;
    INT_PTR Result() const;

    // Clicks a button: a push button reports the click; an automatic check
    // box toggles and an automatic radio button checks itself (unchecking its
    // group) before reporting it.
    bool Click(int id);
    // Chooses the item at index (or the first item with that item data) in a
    // drop-down list and reports CBN_SELCHANGE.
    bool SelectItem(int id, int index);
    bool SelectItemData(int id, LPARAM data);
    // The keyboard: Enter clicks the default push button, Escape sends IDCANCEL.
    void PressEnter();
    void PressEscape();

    std::string Text(int id) const;
    bool Enabled(int id) const;
    bool Checked(int id) const;
    std::vector<std::string> Items(int id) const;
    int Selection(int id) const; // -1 when nothing is selected

private:
    DialogState &state_;
};

// Replaces the presenter: the hook runs instead of the window (with or
// without a display) and acts as the user. A dialog the hook did not end
// makes DialogBoxParamA return -1. An empty hook restores the presenter.
void SetDialogPresenterForTesting(std::function<void(DialogSession &)> hook);

// Runs after every frame the ImGui presenter draws (frame counts from 0), to
// capture the picture and act as the user under a real display.
void SetDialogFrameHookForTesting(std::function<void(DialogSession &, int frame)> hook);

// Inside a frame hook: writes the presenter's last frame to a PNG file.
bool CaptureDialogFrame(const char *pngPath);

// Messages sent to a dialog or one of its controls (SendMessageA).
LRESULT DialogSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
