// Everything the engine needs before the viewer starts it: the stage filled
// with the user's files, the flare image and the lettering (or a private copy
// of the user's archive holding them), and the names to hand to the engine.
#pragma once

#include "tools/view/Stage.h"
#include "tools/view/ViewOptions.h"

#include <string>

struct PreparedView {
    std::string scene;   // for LoadScene
    std::string archive; // for the engine's archive access; empty: plain files
    std::string music;   // for LoadMod or LoadMp3; empty: none
    int cameraCount = 0; // cameras of the scene, as far as the viewer can read it
};

// The installed flare image (share/VeltraDX7/flare.jpg beside the program's
// folder), or the source tree's when the program runs from the build tree;
// empty when there is none.
std::string FindFlareImage();

// Throws std::runtime_error for what the viewer cannot do itself. What the
// engine refuses (a missing scene, a broken archive) is left to the engine
// to report in its own words.
PreparedView PrepareView(const ViewOptions &options, Stage &stage, const std::string &flareImage);
