/*
 * Implements the miniature host. The constructor fills the engine configuration with mouse
 * callbacks that append formatted lines to HostEvents, and copies flare.jpg into a private data
 * folder. Start moves into that folder and initialises the engine, while Post queues messages to
 * the engine window and Pump dispatches them until WM_QUIT. Check and ScenarioPassed end the child
 * process with status 2 or 0. SavedSettings reads back the DWORD values stored under the current
 * user's settings key for an application name.
 */
#include "TestHost.h"

#include "display/DisplayState.h"
#include "interface/Engine.h"
#include "platform/win/Win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

// Callbacks append here in the order the engine calls them, so scenarios compare the whole
// sequence at once.
std::vector<std::string> HostEvents;

namespace {

void RecordKey(unsigned int character)
{
    HostEvents.push_back("key " + std::to_string(character));
}

// Prints wParam in decimal, lParam as eight hex digits and the sizes with %g. For example, wParam
// 1, lParam 0x00140010 and 640.0f by 480.0f give "move 1 0x00140010 640x480". A line longer than
// 95 characters would be cut short by snprintf.
void RecordMouse(const char *kind, unsigned int wParam, int lParam, float width, float height)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s %u 0x%08X %gx%g", kind, wParam, static_cast<unsigned>(lParam),
                  static_cast<double>(width), static_cast<double>(height));
    HostEvents.push_back(line);
}

void RecordMove(unsigned int wParam, int lParam, float width, float height)
{
    RecordMouse("move", wParam, lParam, width, height);
}

void RecordLeft(unsigned int wParam, int lParam, float width, float height)
{
    RecordMouse("left", wParam, lParam, width, height);
}

void RecordRight(unsigned int wParam, int lParam, float width, float height)
{
    RecordMouse("right", wParam, lParam, width, height);
}

} // namespace

// The fixed-up config refers to this host's own strings (Title, ApplicationName, CommandLine), so
// it is only valid while the host lives. Scenarios may overwrite fields before calling Start.
TestHost::TestHost() : engine(*GetVeltraDX7Interface(1))
{
    // Copies the engine's flare.jpg from the source tree into the data folder, which Start makes
    // the current directory.
    std::filesystem::copy_file(std::string(VELTRA_SOURCE_DIR) + "/data/flare.jpg", data_.file("flare.jpg"));
    config.Size = sizeof config;
    config.LeftButtonCallback = RecordLeft;
    config.RightButtonCallback = RecordRight;
    config.MouseMoveCallback = RecordMove;
    config.Title = title_.data();
    config.ApplicationName = applicationName_.data();
    config.ShowCommand = SW_SHOW;
    config.CommandLine = commandLine_.data();
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;
}

void TestHost::TakeKeys()
{
    config.KeyCallback = RecordKey;
}

void TestHost::Start()
{
    // The directory change has to happen before InitVeltraDX7 so that relative names such as
    // flare.jpg resolve inside the data folder.
    Check(chdir(data_.path().c_str()) == 0, "enter the data folder");
    Check(engine.InitVeltraDX7(&config) == 1, "InitVeltraDX7 returns 1");
}

void TestHost::RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame) {
        engine.BeginRendering();
        Check(engine.ClearScreen(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) == 1, "ClearScreen");
        engine.EndRendering();
        Check(engine.OnScreen() == 1, "OnScreen");
    }
}

// PM_REMOVE takes messages without waiting. The method returns true as soon as WM_QUIT is taken,
// leaving any later messages queued, and false once the queue is empty.
bool TestHost::Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return false;
}

void TestHost::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is posted rather than sent, so nothing reaches the engine until the next Pump.
    PostMessageA(TheDisplay.Window, message, wParam, lParam);
}

void Check(bool condition, const std::string &what)
{
    if (condition)
        return;
    std::fprintf(stderr, "scenario check failed: %s\n", what.c_str());
    std::exit(2);
}

void ScenarioPassed()
{
    std::fprintf(stderr, "scenario passed\n");
    std::exit(0);
}

// An application without a settings key gives an empty list. Otherwise values are enumerated by
// rising index until RegEnumValueA fails, non-DWORD values are skipped, and each DWORD becomes a
// line such as "Width=800".
std::vector<std::string> SavedSettings(const std::string &application)
{
    std::vector<std::string> lines;
    HKEY key = nullptr;
    std::string path = "Software\\Quarnel\\VeltraDX7\\" + application;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return lines;
    for (DWORD index = 0;; ++index) {
        char name[64];
        BYTE data[256] = {};
        // The lengths are reset each round because RegEnumValueA overwrites them with the sizes it
        // returned.
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        if (type != REG_DWORD)
            continue;
        uint32_t value = 0;
        // memcpy takes the DWORD out of the byte buffer without reading through a cast pointer.
        std::memcpy(&value, data, sizeof value);
        lines.push_back(std::string(name) + "=" + std::to_string(value));
    }
    RegCloseKey(key);
    return lines;
}
