// The command line of veltra-view.
#pragma once

#include <string>
#include <vector>

struct ViewOptions {
    std::string archive; // empty: the scene is a plain file
    std::string scene;   // a path, or with an archive the member's name
    std::string music;   // empty: none
    long frames = -1;    // frames to draw; -1: until Escape or the window closes
    bool setup = false;  // show the engine's setup dialog
};

extern const char *const kViewUsage;

// False for arguments that make no command line of the viewer.
bool ReadViewOptions(const std::vector<std::string> &words, ViewOptions &options);

// A module or an MP3 stream, by the file name's extension.
bool IsMp3Name(const std::string &name);
