// The viewer's private folder, where the engine finds the files it opens by
// their bare names (scene objects, images, "flare.jpg", the lettering) and
// the viewer's copy of an archive. The user's own folders are only read:
// their files are reached through links. The folder is removed when the
// viewer no longer needs it, and at the latest when the process ends, also
// through the engine's own exit on a fatal error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class Stage {
public:
    // A new folder under $TMPDIR (or /tmp); throws std::runtime_error when it
    // cannot be made.
    Stage();
    ~Stage();
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    bool Holds(const std::string &name) const;

    // A link named name to target, unless the name is taken; false then.
    bool Link(const std::string &name, const std::filesystem::path &target);
    // Throws std::runtime_error when the file cannot be written.
    void Write(const std::string &name, const std::vector<uint8_t> &bytes);
    // Replaces the link named name by a copy of the file it leads to; false,
    // the link left, when there is no such link or its file cannot be read.
    bool Freeze(const std::string &name);

    // Removes the folder with everything in it; later calls do nothing.
    void Remove();

private:
    std::string path_;
};

// Links the files a scene may name: those of the scene's folder, then those
// of the folders below it (two levels deep, hidden ones left out), in name
// order; when the scene lies in the "Scenes" folder of a LightWave content
// folder, the content folder's files and folders come after. A name already
// linked keeps its first file.
void LinkSceneFiles(Stage &stage, const std::filesystem::path &sceneFile);

// The folders LinkSceneFiles links from, in the same order, each once; for
// --watch, which leaves out folders named as the viewer's private ones
// ("veltra-view-...", when TMPDIR lies among them).
std::vector<std::filesystem::path> SceneFolders(const std::filesystem::path &sceneFile);
