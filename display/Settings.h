// The user's display choices, kept per host application in the settings
// store under "Software\Quarnel\VeltraDX7\<application name>".
#pragma once

#include <cstdint>

// The ten remembered values, in the widths they are read back in.
struct DisplaySettings {
    uint16_t width;         // "Width"
    uint16_t height;        // "Height"
    uint16_t bitsPerPixel;  // "BitsDepth"
    uint16_t textureFormat; // "TxtDepth": index into the device's texture formats
    uint8_t texturing;      // "Texturing": filtering method 0 to 3
    uint8_t showFps;        // "Fps"
    uint32_t priorityClass; // "Priority"
    int32_t device;         // "DevNumber": index into the device table
    int32_t mode;           // "ModeNumber": index into the device's modes
    uint32_t soundDevice;   // "SoundDevice"
};

// The settings as start-up begins: the display mode the host prefers and the
// Engine's filtering, frame-rate line and priority; indices 0.
DisplaySettings SettingsFromEngine();
// Puts width, height, depth, filtering, frame-rate line and priority back
// into the Engine.
void StoreInEngine(const DisplaySettings &settings);

// Reads the saved values over settings (an absent value leaves its field as
// it was). True when the key exists and its device index is one of the
// device table's.
bool LoadSettings(DisplaySettings &settings);

// Writes the ten values and the banner ("Veltra"); a key that cannot be made
// gives the notice "Can't Save Settings".
void SaveSettings(const DisplaySettings &settings);
