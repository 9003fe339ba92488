// The setup dialog: the user picks the rendering device, display mode,
// texture format, sound device, texture filtering, frame-rate line,
// antialiasing and process priority before the display starts. The choices
// go into the Engine (Driver and its chosen indices, ChosenTextureFormat,
// Texturing, ShowFps, PriorityClass, AntialiasEnabled, the display mode),
// into ChosenSoundDevice, and into the settings store.
#pragma once

#include "platform/win/Win32.h"

#include <cstdint>

// Control IDs of the dialog (resource 101).
enum SetupControl : int {
    kSetupDialogResource = 101,
    kTexturingGroup = 1005,
    kOkButton = 1006,
    kCancelButton = 1007,
    kLinearNoMipmapsButton = 1008,
    kLinearMipmapsButton = 1009,
    kPointSamplingButton = 1010,
    kAnisotropicButton = 1011,
    kModeList = 1012,
    kSoundList = 1013,
    kPriorityList = 1014,
    kDeviceLabel = 1015,
    kModeLabel = 1016,
    kSoundLabel = 1017,
    kTextureFormatList = 1018,
    kPriorityLabel = 1021,
    kCreditLine = 1026,
    kContactLine = 1027,
    kShowFpsBox = 1030,
    kTextureFormatLabel = 1031,
    kAntialiasBox = 1033,
    kDeviceList = 1034,
};

// Registers the dialog for this library's module instance and runs it, owned
// by the engine window; "Can't Make Dialog Box" when it cannot be shown.
// Cancel ends the process with status 1.
void ShowSetupDialog();

// The dialog procedure: WM_INITDIALOG preselects, WM_COMMAND handles OK,
// Cancel and a change of rendering device.
INT_PTR SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the sound, priority and device lists, and the mode and texture-format
// lists of the device at deviceIndex, selecting the given entries.
void FillSetupLists(HWND dialog, int32_t deviceIndex, int32_t modeIndex, uint32_t soundIndex);

// Centres the window on the desktop and keeps it on top.
void CenterWindow(HWND window);
