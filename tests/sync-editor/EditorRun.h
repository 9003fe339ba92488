// Running veltra-sync in its test mode under a virtual X server: a script
// of events written to a file, the editor started with it (waited for, or
// in the background while another program runs), and its screenshots read.
#pragma once

#include "support/PngPicture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// xvfb-run, and the environment the editor runs in there: no sound device,
// the display libraries' own leaks left out of the leak check.
bool HaveVirtualDisplay();
std::vector<std::string> EditorCommand(const std::vector<std::string> &arguments);
std::vector<std::string> EditorEnvironment();

// A program started and not waited for; Finish waits (it is killed after
// the seconds given) and collects what it printed.
class BackgroundRun {
public:
    BackgroundRun(const std::vector<std::string> &arguments, const std::vector<std::string> &environment);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun &) = delete;
    BackgroundRun &operator=(const BackgroundRun &) = delete;
    ProgramRun Finish(int seconds);

private:
    TempDir output_;
    pid_t child_ = -1;
};

// Pixels in the rectangle close to the colour (each channel within 24).
int PixelsNear(const Picture &picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint8_t r,
               uint8_t g, uint8_t b);
// Pixels in the rectangle whose channels are all above 180 (text).
int BrightPixels(const Picture &picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
