// The command line of veltra-view.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ViewOptions {
    std::string archive;       // empty: the scene is a plain file
    std::string scene;         // a path, or with an archive the member's name
    std::string music;         // empty: none
    long frames = -1;          // frames to draw; -1: until Escape or the window closes
    bool setup = false;        // show the engine's setup dialog
    std::optional<long> start; // the scene frame to begin at; none: the first
    int camera = 1;            // the camera to begin with
    bool paused = false;       // begin paused
    bool watch = false;        // reload whenever the scene's files are saved (plain files only)
    bool check = false;        // --check, not in the usage: load headless and end (what --watch runs)
};

extern const char *const kViewUsage;

// False for arguments that make no command line of the viewer.
bool ReadViewOptions(const std::vector<std::string> &words, ViewOptions &options);

// A module or an MP3 stream, by the file name's extension.
bool IsMp3Name(const std::string &name);
