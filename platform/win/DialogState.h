// The model behind an open dialog, shared by the dialog service and its
// presenter.
#pragma once

#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

// Space around the controls inside the dialog's window, in pixels.
constexpr int kDialogMarginPixels = 8;

struct DialogControl {
    int id;
    DialogControlKind kind;
    int group;        // radio buttons of one group share it
    HWND handle;      // text, enabled state and pixel placement (x, y, width, height)
    UINT check;       // BST_CHECKED or BST_UNCHECKED
    std::vector<std::pair<std::string, LPARAM>> items;
    int selection;    // -1: none
};

struct DialogState {
    HWND handle;      // caption, placement, top-most state
    DLGPROC procedure;
    std::vector<DialogControl> controls;
    bool ended;
    INT_PTR result;
};

DialogControl *FindControl(DialogState &state, int id);

// Shows the dialog until EndDialog: natively a Dear ImGui window, on the web
// a form on the page. False when it cannot be shown (no window or context).
bool PresentOnScreen(DialogSession &session, DialogState &state,
                     const std::function<void(DialogSession &, int)> &frameHook);
