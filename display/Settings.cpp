/*
 * Moves the display choices between the Engine, a DisplaySettings value and a per-application key
 * under the current user's registry hive. SettingsFromEngine snapshots the Engine, and
 * LoadSettings reads saved values over that snapshot. StoreInEngine writes the Engine fields back,
 * and SaveSettings writes all ten numbers plus a banner string. The device, mode, texture-format
 * and sound indices live only in the stored values, never in the Engine fields this file sets.
 */
#include "display/Settings.h"

#include "base/FatalError.h"
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "platform/win/Win32.h"

#include <cstring>
#include <string>

namespace {

std::string KeyPath()
{
    // A null application name adds nothing after the fixed prefix.
    const char *application = TheDisplay.ApplicationName != nullptr ? TheDisplay.ApplicationName : "";
    return std::string("Software\\Quarnel\\VeltraDX7\\") + application;
}

// Stores one value read back from the store into its field; names other
// than the ten are skipped.
void StoreValue(DisplaySettings &settings, const char *name, uint32_t value)
{
    // Names are matched exactly and case-sensitively. DevNumber and ModeNumber pass through
    // int8_t, so a stored 5 stays 5 while 200 becomes -56.
    if (std::strcmp(name, "Width") == 0)
        settings.width = static_cast<uint16_t>(value);
    else if (std::strcmp(name, "Height") == 0)
        settings.height = static_cast<uint16_t>(value);
    else if (std::strcmp(name, "BitsDepth") == 0)
        settings.bitsPerPixel = static_cast<uint16_t>(value);
    else if (std::strcmp(name, "TxtDepth") == 0)
        settings.textureFormat = static_cast<uint16_t>(value);
    else if (std::strcmp(name, "Texturing") == 0)
        settings.texturing = static_cast<uint8_t>(value);
    else if (std::strcmp(name, "Fps") == 0)
        settings.showFps = static_cast<uint8_t>(value);
    else if (std::strcmp(name, "Priority") == 0)
        settings.priorityClass = value;
    else if (std::strcmp(name, "DevNumber") == 0)
        settings.device = static_cast<int8_t>(value);
    else if (std::strcmp(name, "ModeNumber") == 0)
        settings.mode = static_cast<int8_t>(value);
    else if (std::strcmp(name, "SoundDevice") == 0)
        settings.soundDevice = value;
}

void WriteNumber(HKEY key, const char *name, uint32_t value)
{
    BYTE data[4];
    std::memcpy(data, &value, sizeof data);
    // The write's result is not checked, so a value that fails to save goes unreported.
    RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

} // namespace

DisplaySettings SettingsFromEngine()
{
    DisplaySettings settings{};
    settings.width = TheDisplay.Width;
    settings.height = TheDisplay.Height;
    settings.bitsPerPixel = TheDisplay.BitsPerPixel;
    settings.texturing = TheDisplay.Texturing;
    settings.showFps = TheDisplay.ShowFps;
    settings.priorityClass = TheDisplay.PriorityClass;
    return settings;
}

void StoreInEngine(const DisplaySettings &settings)
{
    TheDisplay.Width = settings.width;
    TheDisplay.Height = settings.height;
    TheDisplay.BitsPerPixel = settings.bitsPerPixel;
    TheDisplay.Texturing = settings.texturing;
    TheDisplay.ShowFps = settings.showFps;
    TheDisplay.PriorityClass = settings.priorityClass;
}

bool LoadSettings(DisplaySettings &settings)
{
    HKEY key = nullptr;
    // Without an existing key nothing is read, and settings keep their snapshot values.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    for (DWORD index = 0;; ++index) {
        char name[64];
        BYTE data[256] = {};
        DWORD nameLength = sizeof name;
        DWORD dataLength = sizeof data;
        DWORD type = 0;
        // Any result other than success ends the loop. That includes a name of 64 or more
        // characters or data over 256 bytes, so values enumerated after such a one are not read.
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        // The type is not looked at; a value too short to hold a number is
        // not one of ours and is skipped.
        if (dataLength < 4)
            continue;
        uint32_t value;
        std::memcpy(&value, data, sizeof value);
        StoreValue(settings, name, value);
    }
    RegCloseKey(key);
    // The unsigned comparison also rejects a negative index: -1 becomes 4294967295, which no
    // device count reaches.
    return static_cast<uint32_t>(settings.device) < DeviceCount;
}

void SaveSettings(const DisplaySettings &settings)
{
    HKEY key = nullptr;
    // RegCreateKeyExA also opens a key that already exists, so saving overwrites the earlier
    // values in place.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        ShowNotice("Can't Save Settings");
        return;
    }
    WriteNumber(key, "Width", settings.width);
    WriteNumber(key, "Height", settings.height);
    WriteNumber(key, "BitsDepth", settings.bitsPerPixel);
    WriteNumber(key, "TxtDepth", settings.textureFormat);
    WriteNumber(key, "DevNumber", static_cast<uint32_t>(settings.device));
    WriteNumber(key, "ModeNumber", static_cast<uint32_t>(settings.mode));
    WriteNumber(key, "Texturing", settings.texturing);
    WriteNumber(key, "Fps", settings.showFps);
    WriteNumber(key, "Priority", settings.priorityClass);
    WriteNumber(key, "SoundDevice", settings.soundDevice);
    // LoadSettings never keeps this value, since no field has its name.
    const char *banner = TheDisplay.Banner;
    RegSetValueExA(key, "Veltra", 0, REG_SZ, reinterpret_cast<const BYTE *>(banner),
                   static_cast<DWORD>(std::strlen(banner)));
    RegCloseKey(key);
}
