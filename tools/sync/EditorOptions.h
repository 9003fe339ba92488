// veltra-sync's command line.
#pragma once

#include "sync/TimeBase.h"

#include <cstdint>
#include <string>
#include <vector>

extern const char kEditorUsage[];

struct EditorOptions {
    std::string syncPath;
    std::string musicPath;
    bool recover = false;
    // A new file's grid for an MP3; for a module, rowsPerBeat and
    // beatsPerBar mark the beats and bars.
    BeatGrid grid;
    std::string address = "127.0.0.1"; // where demos link: loopback unless asked otherwise
    uint16_t port = 0;                  // 0: the default port
    bool silent = false;                // no sound device
    std::string script;                 // test mode: events read from this file
    int width = 1280;
    int height = 800;
};

// False with the reason in error for words that are not a command line of it.
bool ReadEditorOptions(const std::vector<std::string> &words, EditorOptions &options, std::string &error);
