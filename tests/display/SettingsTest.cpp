// The display settings kept per host application in the settings store.
#include "display/DeviceTable.h"
#include "display/DisplayState.h"
#include "display/Settings.h"
#include "platform/win/UserFiles.h"
#include "platform/win/Win32.h"
#include "support/EngineState.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

std::string KeyPathOf(const std::string &application)
{
    // Each host application gets its own key under this path, named by TheDisplay.ApplicationName.
    return "Software\\Quarnel\\VeltraDX7\\" + application;
}

// Each test gets its own user directories. DeviceCount is set to 2 because loading checks the
// saved device index against it, and TearDown restores it. TheDisplay points into the application
// and banner arrays, so writing into application changes the name the settings code reads.
class Settings : public testing::Test {
protected:
    IsolatedUserDirs dirs;
    EngineStateGuard engineState;
    uint32_t savedDeviceCount = DeviceCount;
    char application[16] = "SettingsDemo";
    char banner[32] = "VeltraDX7 v1.0, test banner";

    void SetUp() override
    {
        DeviceCount = 2;
        TheDisplay.ApplicationName = application;
        TheDisplay.Banner = banner;
        TheDisplay.Width = 640;
        TheDisplay.Height = 480;
        TheDisplay.BitsPerPixel = 32;
        TheDisplay.Texturing = 0;
        TheDisplay.ShowFps = 0;
        TheDisplay.PriorityClass = NORMAL_PRIORITY_CLASS;
    }
    void TearDown() override { DeviceCount = savedDeviceCount; }

    // Creates the key if it does not exist yet; the caller must close the handle.
    HKEY Key()
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyPathOf(application).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  static_cast<LONG>(ERROR_SUCCESS));
        return key;
    }

    // Writes the bytes of data unchanged under the given type, so tests can store values of any
    // type or size, including ones the engine never writes.
    void Set(const char *name, DWORD type, const std::string &data)
    {
        HKEY key = Key();
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(data.data()),
                       static_cast<DWORD>(data.size()));
        RegCloseKey(key);
    }

    // Stores the four bytes of value in the machine's byte order as a REG_DWORD.
    void SetNumber(const char *name, DWORD value) { Set(name, REG_DWORD, std::string(reinterpret_cast<char *>(&value), 4)); }

    // The file behind this key in the settings directory: the key path lowercased and passed
    // through SafeFileName. The damage test edits it directly.
    std::string SettingsFile() const
    {
        std::string path = KeyPathOf(application);
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
        return SettingsDirectory() + "/" + SafeFileName(path) + ".settings";
    }
};

struct StoredValue {
    std::string name;
    DWORD type;
    std::string data;
};

// Returns the values in the order the store enumerates them, stopping at the first failure. Its
// 256-byte name and data buffers bound what it can read back.
std::vector<StoredValue> StoredValues(const std::string &application)
{
    std::vector<StoredValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPathOf(application).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        char name[256];
        BYTE data[256];
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        values.push_back({name, type, std::string(reinterpret_cast<char *>(data), dataLength)});
    }
    RegCloseKey(key);
    return values;
}

uint32_t NumberOf(const StoredValue &value)
{
    uint32_t number = 0;
    // Copies at most four bytes into a zeroed number, so shorter data reads as zero-padded.
    std::memcpy(&number, value.data.data(), std::min<size_t>(4, value.data.size()));
    return number;
}

} // namespace

TEST_F(Settings, MissingKeyReadsFalseAndChangesNothing)
{
    // SettingsFromEngine fills the settings from TheDisplay, so untouched fields show the host's
    // values.
    DisplaySettings settings = SettingsFromEngine();
    settings.device = 7;
    // With no key at all, loading reports false and leaves even the hand-set device 7 as it was.
    EXPECT_FALSE(LoadSettings(settings));
    EXPECT_EQ(settings.device, 7);
    EXPECT_EQ(settings.width, 640);
}

TEST_F(Settings, AKeyWithOnlyDevNumberKeepsTheHostsModeAndTheResets)
{
    SetNumber("DevNumber", 0);
    DisplaySettings settings = SettingsFromEngine();
    // A key holding only DevNumber loads as true. Every other field keeps the value
    // SettingsFromEngine gave it.
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.bitsPerPixel, 32);
    EXPECT_EQ(settings.texturing, 0);
    EXPECT_EQ(settings.showFps, 0);
    EXPECT_EQ(settings.priorityClass, NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(settings.device, 0);
}

TEST_F(Settings, ValuesAreReadBackInTheirOwnWidths)
{
    SetNumber("Width", 0x10320);      // low 16 bits: 800
    SetNumber("Height", 600);
    SetNumber("BitsDepth", 32);
    SetNumber("TxtDepth", 70000);     // low 16 bits: 4464
    SetNumber("Texturing", 0x102);    // lowest byte: 2
    SetNumber("Fps", 0x301);          // lowest byte: 1
    SetNumber("Priority", 0x12345678);
    SetNumber("DevNumber", 0x101);    // lowest byte, signed: 1
    SetNumber("ModeNumber", 0x1FF);   // lowest byte, signed: -1
    SetNumber("SoundDevice", 0x10002);
    DisplaySettings settings = SettingsFromEngine();
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.textureFormat, 4464);
    EXPECT_EQ(settings.texturing, 2);
    EXPECT_EQ(settings.showFps, 1);
    EXPECT_EQ(settings.priorityClass, 0x12345678u);
    EXPECT_EQ(settings.device, 1);
    EXPECT_EQ(settings.mode, -1);
    // Priority and SoundDevice keep all 32 bits.
    EXPECT_EQ(settings.soundDevice, 0x10002u);
}

TEST_F(Settings, ADeviceIndexOutsideTheTableReadsFalseButKeepsTheOtherValues)
{
    SetNumber("Width", 1024);
    SetNumber("DevNumber", 255); // -1: past every device count
    DisplaySettings settings = SettingsFromEngine();
    EXPECT_FALSE(LoadSettings(settings));
    EXPECT_EQ(settings.device, -1);
    EXPECT_EQ(settings.width, 1024);
    // Index 2 equals DeviceCount, so it is out of range; index 1 is the last valid one.
    SetNumber("DevNumber", 2);
    EXPECT_FALSE(LoadSettings(settings));
    SetNumber("DevNumber", 1);
    EXPECT_TRUE(LoadSettings(settings));
}

TEST_F(Settings, AForeignNameOf64CharactersEndsTheReading)
{
    SetNumber("Width", 800);
    SetNumber(std::string(64, 'x').c_str(), 1);
    SetNumber("Height", 600);
    SetNumber(std::string(63, 'y').c_str(), 1); // fits the name buffer: skipped, not an end
    DisplaySettings settings = SettingsFromEngine();
    // The 64-character name does not fit the name buffer, so reading stops there. Height, stored
    // after it, is never read and keeps 480.
    LoadSettings(settings);
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 480);
}

TEST_F(Settings, HandEditedValuesOfOtherTypesAndSizesAreReadByTheirBytesOrSkipped)
{
    Set("Width", REG_SZ, "1024");                 // four bytes: read as a number
    Set("Height", REG_BINARY, std::string("\x58\x02", 2)); // too short for a number: skipped
    // Only the first four of the six bytes are used, giving 32.
    Set("BitsDepth", REG_BINARY, std::string("\x20\x00\x00\x00\xFF\xFF", 6));
    // Empty data is too short for a number, so it is skipped and Fps keeps 0.
    Set("Fps", REG_DWORD, "");
    Set("Texturing", REG_BINARY, std::string(257, '\x01')); // does not fit the data buffer: reading ends
    // Reading ended at the oversized Texturing value before this, so Priority keeps
    // NORMAL_PRIORITY_CLASS.
    SetNumber("Priority", HIGH_PRIORITY_CLASS);
    DisplaySettings settings = SettingsFromEngine();
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 0x3031); // "10"
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.bitsPerPixel, 32);
    EXPECT_EQ(settings.showFps, 0);
    EXPECT_EQ(settings.texturing, 0);
    EXPECT_EQ(settings.priorityClass, NORMAL_PRIORITY_CLASS);
}

TEST_F(Settings, ADamagedFileReadsUpToTheDamageOrAsMissing)
{
    SetNumber("DevNumber", 0);
    // The file holds a header line, then one typed value per line. The bad Height line ends
    // reading: Width is read, but the later DevNumber 1 is not, so the device stays 0 and the load
    // still counts as found.
    WriteFile(SettingsFile(), "VeltraDX7 settings 1\ndword \"Width\" 800\ndword \"Height\" banana\ndword \"DevNumber\" 1\n");
    DisplaySettings settings = SettingsFromEngine();
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.device, 0);

    // Without a readable header the whole file counts as missing: false, with width still 640.
    WriteFile(SettingsFile(), std::string("\x00\xFF garbage \"\\x", 14));
    settings = SettingsFromEngine();
    EXPECT_FALSE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 640);
}

TEST_F(Settings, SaveWritesTheTenValuesInOrderThenTheBannerWithoutItsZero)
{
    // The fields go in struct order. Note that on disk DevNumber and ModeNumber come before
    // Texturing and Fps, which is why the stored numbers below read 1, 4, 3 where the struct holds
    // 3, 1, 4 and 1.
    DisplaySettings settings{800, 600, 32, 1, 3, 1, HIGH_PRIORITY_CLASS, 1, 4, 2};
    SaveSettings(settings);
    std::vector<StoredValue> values = StoredValues(application);
    std::vector<std::string> names;
    for (const StoredValue &value : values)
        names.push_back(value.name);
    EXPECT_THAT(names, ElementsAre("Width", "Height", "BitsDepth", "TxtDepth", "DevNumber", "ModeNumber",
                                   "Texturing", "Fps", "Priority", "SoundDevice", "Veltra"));
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(values[i].type, REG_DWORD);
        EXPECT_EQ(values[i].data.size(), 4u);
        numbers.push_back(NumberOf(values[i]));
    }
    EXPECT_THAT(numbers, ElementsAre(800u, 600u, 32u, 1u, 1u, 4u, 3u, 1u, HIGH_PRIORITY_CLASS, 2u));
    EXPECT_EQ(values[10].type, REG_SZ);
    // The banner is stored as REG_SZ under the name "Veltra", and its data compares equal to the
    // banner text with no trailing zero byte.
    EXPECT_EQ(values[10].data, banner);

    DisplaySettings read = SettingsFromEngine();
    EXPECT_TRUE(LoadSettings(read));
    EXPECT_EQ(read.width, 800);
    EXPECT_EQ(read.textureFormat, 1);
    EXPECT_EQ(read.texturing, 3);
    EXPECT_EQ(read.mode, 4);
}

TEST_F(Settings, EachApplicationKeepsItsOwnSettingsHoweverLongItsName)
{
    // The 100-character name and the same name plus "b" must map to different keys. strcpy writes
    // into the fixture's array, which TheDisplay.ApplicationName points at.
    std::string longName(100, 'a');
    std::string otherName = longName + "b";
    std::strcpy(application, "Short");
    SaveSettings({800, 600, 32, 0, 0, 0, NORMAL_PRIORITY_CLASS, 0, 0, 0});
    TheDisplay.ApplicationName = longName.data();
    SaveSettings({1024, 768, 32, 0, 0, 0, NORMAL_PRIORITY_CLASS, 0, 0, 0});
    TheDisplay.ApplicationName = otherName.data();
    DisplaySettings settings = SettingsFromEngine();
    EXPECT_FALSE(LoadSettings(settings));
    TheDisplay.ApplicationName = longName.data();
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 1024);
    TheDisplay.ApplicationName = application;
    EXPECT_TRUE(LoadSettings(settings));
    EXPECT_EQ(settings.width, 800);
}

TEST_F(Settings, AKeyThatCannotBeMadeGivesANoticeAndWritesNothing)
{
    TempDir blocked;
    WriteFile(blocked.file("not-a-folder"), "x");
    // A plain file as XDG_CONFIG_HOME means no settings directory can be made beneath it, so
    // saving cannot create the key.
    setenv("XDG_CONFIG_HOME", blocked.file("not-a-folder").c_str(), 1);
    testing::internal::CaptureStderr();
    SaveSettings({800, 600, 32, 0, 0, 0, NORMAL_PRIORITY_CLASS, 0, 0, 0});
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Can't Save Settings"));
}
