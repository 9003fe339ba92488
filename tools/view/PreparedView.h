// Everything the engine needs before the viewer starts it: the stage filled
// with the user's files, the flare image and the lettering (or a private copy
// of the user's archive holding them), and the names to hand to the engine.
#pragma once

#include "tools/view/SceneFiles.h"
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

// For --watch: what PrepareView makes of plain files, with the lettering of
// every character, and with copies instead of links for the scene (by its
// own name), the objects it names and the images they name, so that the
// check and the load that follows read the same bytes whatever is saved
// meanwhile. The scene's references are read from the copies; a file that
// cannot be copied stays linked, or missing, for the engine to refuse.
struct Snapshot {
    PreparedView view;
    SceneReferences references;
};
Snapshot PrepareSnapshot(const ViewOptions &options, Stage &stage, const std::string &flareImage);
