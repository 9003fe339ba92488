/*
 * Checks the registry emulation, which keeps each key's values as a text file under the VeltraDX7
 * folder of the configuration home. Keys are created, written and closed through the Reg* calls,
 * then read back with ReadAll, which enumerates with fixed name and data buffers. The tests cover
 * write order and value types, case-insensitive names and paths, and the buffer limits. They also
 * cover how application names map to file names, damaged and very large files, rereading a changed
 * file through an open key, and refused arguments. Files are found through dirs_.ConfigHome().
 */
#include "platform/win/Win32.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every test uses this key or a path built from it.
const char *const kKey = "Software\\Quarnel\\VeltraDX7\\SettingsTest";

struct Value {
    std::string name;
    DWORD type;
    std::string data;
    // Defaulted equality lets whole vectors of values be compared in a single expectation.
    bool operator==(const Value &) const = default;
};

HKEY Create(const char *path = kKey)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // A failed creation is reported as a test failure without stopping the test.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    return key;
}

void SetDword(HKEY key, const char *name, DWORD value)
{
    // The four bytes are the DWORD in host byte order, the same bytes that Dword() builds.
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4),
              static_cast<LONG>(ERROR_SUCCESS));
}

// Enumerates as the engine does: a 64-character name buffer and a 256-byte
// data buffer, stopping at the first index that is not a success.
std::vector<Value> ReadAll(const char *path = kKey, LONG *stoppedWith = nullptr)
{
    HKEY key = nullptr;
    std::vector<Value> values;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return values;
    // Indices are requested in turn from 0; the first result other than success ends the loop and
    // is passed back through stoppedWith.
    for (DWORD index = 0;; ++index) {
        char name[64];
        BYTE data[256];
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (result != ERROR_SUCCESS) {
            if (stoppedWith != nullptr)
                *stoppedWith = result;
            break;
        }
        // The returned length counts the name without its terminator, and the name must end
        // exactly at that length.
        EXPECT_EQ(std::strlen(name), nameLength);
        // Data is taken by the returned length, so values with embedded zero bytes come back
        // whole.
        values.push_back({std::string(name, nameLength), type, std::string(reinterpret_cast<char *>(data), dataLength)});
    }
    RegCloseKey(key);
    return values;
}

std::string Dword(DWORD value)
{
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

std::vector<std::string> FilesUnder(const std::string &root)
{
    std::vector<std::string> files;
    // Directories are listed as well as files, and sorting makes the order independent of the file
    // system.
    for (const auto &entry : fs::recursive_directory_iterator(root))
        files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class SettingsStore : public testing::Test {
protected:
    IsolatedUserDirs dirs_;
};

} // namespace

TEST_F(SettingsStore, SettingsAreReadBackInWriteOrderWithTheirTypes)
{
    HKEY key = Create();
    ASSERT_NE(key, nullptr);
    const char *names[] = {"Width", "Height", "BitsDepth", "TxtDepth", "DevNumber",
                           "ModeNumber", "Texturing", "Fps", "Priority", "SoundDevice"};
    std::vector<Value> expected;
    DWORD value = 640;
    // The values run 640, 1921, 5764 and so on, so each name carries a different number.
    for (const char *name : names) {
        SetDword(key, name, value);
        expected.push_back({name, REG_DWORD, Dword(value)});
        value = value * 3 + 1;
    }
    std::string banner = "VeltraDX7 v1.0, a credit line";
    // The size leaves out the terminator, so the stored string is exactly the banner's bytes.
    ASSERT_EQ(RegSetValueExA(key, "Veltra", 0, REG_SZ, reinterpret_cast<const BYTE *>(banner.data()),
                             static_cast<DWORD>(banner.size())),
              static_cast<LONG>(ERROR_SUCCESS));
    expected.push_back({"Veltra", REG_SZ, banner});
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_SUCCESS));

    LONG stopped = 0;
    EXPECT_EQ(ReadAll(kKey, &stopped), expected);
    // After the eleven values, the enumeration ends with ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(stopped, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
}

TEST_F(SettingsStore, RewritingAValueKeepsItsPlace)
{
    HKEY key = Create();
    SetDword(key, "Width", 640);
    SetDword(key, "Height", 480);
    SetDword(key, "WIDTH", 800); // value names ignore case, as the registry's do
    RegCloseKey(key);
    // "WIDTH" updates Width in place: the first spelling and the position stay, and only the data
    // changes.
    EXPECT_EQ(ReadAll(), (std::vector<Value>{{"Width", REG_DWORD, Dword(800)}, {"Height", REG_DWORD, Dword(480)}}));

    DWORD disposition = 0;
    HKEY again = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "software\\QUARNEL\\veltradx7\\settingstest", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &again, &disposition);
    // Opening the same path in different case finds the key created above.
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << "key paths ignore case";
    RegCloseKey(again);
}

TEST_F(SettingsStore, AMissingKeyDoesNotOpen)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // The address of a local variable is not a key handle, so closing it is refused.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&key)), static_cast<LONG>(ERROR_INVALID_HANDLE));
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // A key that was only created has no values.
    EXPECT_TRUE(ReadAll().empty());
}

// The first value whose name (64 characters or more) or data (over 256 bytes)
// does not fit ends the enumeration with ERROR_MORE_DATA.
TEST_F(SettingsStore, EnumerationStopsAtTheFirstValueThatDoesNotFit)
{
    struct Case {
        std::string name;
        size_t dataSize;
        bool fits;
    };
    // A 63-character name fits the 64-byte buffer with its terminator, but a 64-character name
    // does not; 256 data bytes fit, but 257 do not.
    for (Case c : {Case{std::string(63, 'n'), 256, true}, Case{std::string(64, 'n'), 4, false},
                   Case{"Big", 257, false}}) {
        SCOPED_TRACE(c.name.size());
        // Each case gets its own key; for example, the 257-byte case uses kKey followed by
        // "3_257".
        std::string path = std::string(kKey) + std::to_string(c.name.size()) + "_" + std::to_string(c.dataSize);
        HKEY key = Create(path.c_str());
        SetDword(key, "Width", 1);
        std::string data(c.dataSize, 'd');
        RegSetValueExA(key, c.name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE *>(data.data()),
                       static_cast<DWORD>(data.size()));
        SetDword(key, "DevNumber", 0);
        RegCloseKey(key);
        LONG stopped = 0;
        std::vector<Value> read = ReadAll(path.c_str(), &stopped);
        // When the middle value does not fit, only Width comes back, and DevNumber after it is
        // never reached.
        EXPECT_EQ(read.size(), c.fits ? 3u : 1u);
        EXPECT_EQ(stopped, static_cast<LONG>(c.fits ? ERROR_NO_MORE_ITEMS : ERROR_MORE_DATA));
    }
}

TEST_F(SettingsStore, NamesAndDataAreBytes)
{
    HKEY key = Create();
    std::string name = "a \"quoted\" name\\with\nnewline\t\xff";
    std::string data("\0\1\2\"\\\n\xff", 7);
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.data()), 7);
    // A REG_DWORD of only 2 bytes is stored as given, and type 11 is kept as given too.
    RegSetValueExA(key, "odd dword", 0, REG_DWORD, reinterpret_cast<const BYTE *>("ab"), 2);
    RegSetValueExA(key, "other", 0, 11, reinterpret_cast<const BYTE *>("12345678"), 8);
    // An empty name with no data and a length of 0 is accepted; null data is refused only with a
    // nonzero length.
    RegSetValueExA(key, "", 0, REG_BINARY, nullptr, 0);
    RegCloseKey(key);
    EXPECT_EQ(ReadAll(), (std::vector<Value>{{name, REG_SZ, data},
                                             {"odd dword", REG_DWORD, "ab"},
                                             {"other", 11, "12345678"},
                                             {"", REG_BINARY, ""}}));
}

TEST_F(SettingsStore, ApplicationNamesNeverLeaveTheSettingsFolder)
{
    // Each application name, whatever slashes, backslashes or dots it holds, must become one file
    // directly inside VeltraDX7.
    for (const char *application : {"../../../escaped", "/etc/passwd", "..", "a/b\\c", "name.with.dots"}) {
        std::string path = std::string("Software\\Quarnel\\VeltraDX7\\") + application;
        HKEY key = Create(path.c_str());
        SetDword(key, "Width", 1);
        RegCloseKey(key);
        EXPECT_EQ(ReadAll(path.c_str()).size(), 1u) << application;
    }
    std::vector<std::string> files = FilesUnder(dirs_.ConfigHome());
    ASSERT_EQ(files.size(), 6u) << "the folder and five files, no temporary leftovers";
    EXPECT_EQ(files[0], "VeltraDX7");
    for (size_t i = 1; i < files.size(); ++i) {
        EXPECT_EQ(files[i].rfind("VeltraDX7/", 0), 0u) << files[i];
        // "VeltraDX7/" is 10 characters long, so finding no '/' from index 10 on means there is no
        // subfolder.
        EXPECT_EQ(files[i].find('/', 10), std::string::npos) << files[i];
    }
    // Others get no access to the settings folder.
    EXPECT_EQ(fs::status(dirs_.ConfigHome() + "/VeltraDX7").permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(SettingsStore, AVeryLongApplicationNameStillMakesOneKey)
{
    // A 400-character name and the same name with "2" added must stay two separate keys.
    std::string path = std::string("Software\\Quarnel\\VeltraDX7\\") + std::string(400, 'L');
    std::string other = path + "2";
    HKEY key = Create(path.c_str());
    SetDword(key, "Width", 7);
    RegCloseKey(key);
    key = Create(other.c_str());
    SetDword(key, "Width", 8);
    RegCloseKey(key);
    EXPECT_EQ(ReadAll(path.c_str()), (std::vector<Value>{{"Width", REG_DWORD, Dword(7)}}));
    EXPECT_EQ(ReadAll(other.c_str()), (std::vector<Value>{{"Width", REG_DWORD, Dword(8)}}));
}

TEST_F(SettingsStore, DamagedFilesReadAsMissingOrAsFarAsValid)
{
    HKEY key = Create();
    SetDword(key, "Width", 640);
    SetDword(key, "Height", 480);
    RegCloseKey(key);
    std::vector<std::string> files = FilesUnder(dirs_.ConfigHome() + "/VeltraDX7");
    ASSERT_EQ(files.size(), 1u);
    std::string file = dirs_.ConfigHome() + "/VeltraDX7/" + files[0];
    std::vector<uint8_t> original = ReadFile(file);
    std::string text(original.begin(), original.end());

    // 99999999999 does not fit in 32 bits, so that line counts as damaged, and the valid line
    // after it is not read either.
    WriteFile(file, text + "dword \"Broken\" 99999999999\ndword \"After\" 1\n");
    EXPECT_EQ(ReadAll().size(), 2u) << "values after a damaged line are not trusted";

    // A first line that is not the file's header makes the whole key read as missing.
    WriteFile(file, "not a settings file\n" + text);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // Creating the key and writing to it again replaces the damaged file, which then holds only
    // the new value.
    key = Create();
    SetDword(key, "Fps", 1);
    RegCloseKey(key);
    EXPECT_EQ(ReadAll(), (std::vector<Value>{{"Fps", REG_DWORD, Dword(1)}})) << "writing repairs the key";

    // Random damage of every kind: never a crash, never more values than were written.
    std::mt19937 random(12345);
    // The fixed seed makes every run apply the same damage.
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        // Each round applies 1 to 8 edits, each of which overwrites one byte, erases 1 to 10
        // bytes, or inserts one byte.
        int edits = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < edits && !damaged.empty(); ++i) {
            size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0: damaged[at] = static_cast<char>(random()); break;
            case 1: damaged.erase(at, 1 + random() % 10); break;
            default: damaged.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        WriteFile(file, damaged);
        EXPECT_LE(ReadAll().size(), 3u);
    }
}

// Each value of an enumeration used to read and parse the whole file again:
// a file of many values (a damaged or hostile one, up to the 4 MiB read)
// took time of the square of its size, hours at start-up. The file is now
// read once for an enumeration.
TEST_F(SettingsStore, AFileOfManyValuesIsEnumeratedInOnePass)
{
    HKEY key = Create();
    SetDword(key, "Width", 640);
    RegCloseKey(key);
    // The key's single file is found by listing the folder rather than by rebuilding its name.
    std::string file = dirs_.ConfigHome() + "/VeltraDX7/" + FilesUnder(dirs_.ConfigHome() + "/VeltraDX7")[0];
    std::vector<uint8_t> header = ReadFile(file);
    std::string text(header.begin(), header.end());
    // Together with Width, 100001 values must come back, the last of them V99999.
    constexpr int kValues = 100000;
    for (int i = 0; i < kValues; ++i)
        text += "dword \"V" + std::to_string(i) + "\" " + std::to_string(i) + "\n";
    WriteFile(file, text);

    std::vector<Value> read = ReadAll();
    ASSERT_EQ(read.size(), static_cast<size_t>(kValues) + 1);
    EXPECT_EQ(read.back(), (Value{"V99999", REG_DWORD, Dword(99999)}));
}

// An open key reads its file again once the file has changed, through
// another handle or by another program.
TEST_F(SettingsStore, AnOpenKeySeesChangesMadeSinceItsLastRead)
{
    HKEY writer = Create();
    SetDword(writer, "Width", 640);
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &reader), static_cast<LONG>(ERROR_SUCCESS));
    // valueAt enumerates a single index through the reader handle and gives either the name or the
    // error code in parentheses.
    auto valueAt = [&](DWORD index) {
        char name[64];
        BYTE data[256];
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        LONG result = RegEnumValueA(reader, index, name, &nameLength, nullptr, &type, data, &dataLength);
        return result == ERROR_SUCCESS ? std::string(name, nameLength) : "(" + std::to_string(result) + ")";
    };
    EXPECT_EQ(valueAt(0), "Width");
    EXPECT_EQ(valueAt(1), "(" + std::to_string(ERROR_NO_MORE_ITEMS) + ")");

    SetDword(writer, "Height", 480);
    // A write made through another handle is seen by the reader at its next enumeration.
    EXPECT_EQ(valueAt(1), "Height");

    std::string file = dirs_.ConfigHome() + "/VeltraDX7/" + FilesUnder(dirs_.ConfigHome() + "/VeltraDX7")[0];
    std::vector<uint8_t> bytes = ReadFile(file);
    std::string text(bytes.begin(), bytes.end());
    // A line appended directly to the file, as another program would write it, is picked up as
    // well.
    WriteFile(file, text + "dword \"Fps\" 1\n");
    EXPECT_EQ(valueAt(2), "Fps");

    std::filesystem::remove(file);
    // Once the file is gone, the open key enumerates as empty.
    EXPECT_EQ(valueAt(0), "(" + std::to_string(ERROR_NO_MORE_ITEMS) + ")");
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(SettingsStore, RelativeConfigHomeFallsBackToTheHomeFolder)
{
    TempDir home;
    std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    // A relative XDG_CONFIG_HOME is ignored, and the settings go under HOME/.config instead.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    HKEY key = Create();
    SetDword(key, "Width", 1);
    RegCloseKey(key);
    EXPECT_TRUE(fs::is_directory(home.path() + "/.config/VeltraDX7"));
    // Nothing is created relative to the working directory.
    EXPECT_FALSE(fs::exists("relative"));
    // HOME is restored; if it was unset, it comes back as an empty string.
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsStore, BadArgumentsAreRefused)
{
    HKEY key = Create();
    // Null data with a length of 4 is refused.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_BINARY, nullptr, 4), static_cast<LONG>(ERROR_INVALID_PARAMETER));
    DWORD length = 64;
    EXPECT_EQ(RegEnumValueA(key, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    RegCloseKey(key);
    // The key was closed above, so its handle is no longer valid.
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE *>("1234"), 4),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
    // A null result pointer is refused.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}
