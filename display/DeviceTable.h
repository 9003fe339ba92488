// The rendering devices the engine is willing to use, with their display
// modes and texture formats, and the sound devices: built once at start-up,
// shown by the setup dialog, indexed by the saved settings. Also the two
// format searches display creation runs on the chosen device.
#pragma once

#include "display/DriverRecord.h"

#include <cstdint>

extern DriverRecord DeviceTable[kMaxDrivers];
extern uint32_t DeviceCount;

// Descriptions owned by the sound library, in device order.
extern char *SoundDeviceNames[kMaxSoundDevices];
extern uint32_t SoundDeviceCount;
// The sound device chosen by the settings or the dialog, for BASS_Init.
extern uint32_t ChosenSoundDevice;

// Empties the device table and fills it from every display driver. Devices
// past the table's capacity are left out, as are modes and texture formats
// past theirs.
void EnumerateDevices();

// Lists the sound library's devices (at most kMaxSoundDevices).
void ListSoundDevices();

// Enumeration callbacks, in the shapes the platform calls them.
BOOL EnumDriver(GUID *driverGuid, char *description, char *name, void *context, HMONITOR monitor);
HRESULT EnumDevice(char *description, char *name, D3DDEVICEDESC7 *desc, void *context);
HRESULT EnumDisplayMode(DDSURFACEDESC2 *mode, void *context);
HRESULT EnumTextureFormat(DDPIXELFORMAT *format, void *context);

// Display creation's searches: the first z-buffer format of at least
// ZBufferDepth bits, and the device texture format equal to the chosen one
// (alpha mask aside). Each copies its find into the DDPIXELFORMAT at context
// and stops the enumeration.
HRESULT EnumZBufferFormat(DDPIXELFORMAT *format, void *context);
HRESULT MatchTextureFormat(DDPIXELFORMAT *format, void *context);
