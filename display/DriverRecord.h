// One usable rendering device: a display driver paired with one of its
// Direct3D devices, with the full-screen modes and texture formats the engine
// can use on it. Enumeration fills a table of these; the setup dialog shows
// it; display creation takes the chosen one (TheDisplay.Driver).
#pragma once

#include "display/DisplayState.h"
#include "platform/d3d/D3D7.h"

#include <cstdint>

constexpr int kMaxDrivers = 10;
constexpr int kMaxDisplayModes = 128;
constexpr int kMaxTextureFormats = 32;
constexpr int kMaxSoundDevices = 11;

struct DriverRecord {
    char Name[40];                   // shown first in the device list
    GUID *DeviceGuidPtr;             // always &DeviceGuid
    D3DDEVICEDESC7 DeviceDesc;       // as the platform reported it
    uint32_t HardwareRasterization;  // dwDevCaps & D3DDEVCAPS_HWRASTERIZATION
    uint32_t HardwareTnL;            // dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT
    DDDEVICEIDENTIFIER2 Identifier;  // its szDescription is shown second
    GUID *DriverGuidPtr;             // null for the primary display driver
    GUID DeviceGuid;
    GUID DriverGuid;                 // valid when DriverGuidPtr is set
    DDSURFACEDESC2 Modes[kMaxDisplayModes];
    DDPIXELFORMAT TextureFormats[kMaxTextureFormats];
    uint32_t ModeCount;
    uint32_t ChosenModeIndex;
    uint32_t ChosenFormatIndex;
    uint32_t TextureFormatCount;
};
