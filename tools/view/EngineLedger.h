// What the viewer has made its engine load since the engine's textures were
// last released, against the engine's fixed tables: 255 textures, the flare
// and "Render" among them, shared by name; 126 materials, one per untextured
// or translucent surface a load gives one to; neither ever given back but by
// ReleaseAllTextures. A reload asks it whether it must release the textures
// first, a message which of its letters it may still load.
#pragma once

#include "tools/view/SceneFiles.h"

#include <set>
#include <string>

class EngineLedger {
public:
    static constexpr int kTextures = 255;
    static constexpr int kMaterials = 126;

    // The tables are new: the flare and "Render" only.
    void Released();
    void Loaded(const SceneReferences &scene);
    void LoadedLetters(const std::string &characters);

    // Whether loading the scene needs the textures released first: an image
    // loaded since the last release changed (the engine would keep the old
    // one by its name), or the scene with the status line's lettering could
    // run out of textures or materials.
    bool NeedsRelease(const SceneReferences &scene, const std::set<std::string> &changed) const;

    // The text with the characters whose images are not loaded made blanks,
    // unless mayLoad and there is room for them in the texture table.
    std::string Showable(const std::string &text, bool mayLoad = true) const;

    int Textures() const { return 2 + static_cast<int>(images_.size() + letters_.size()); }
    int Materials() const { return materials_; }

private:
    std::set<std::string> images_;
    std::set<char> letters_;
    int materials_ = 0;
};
