/*
 * Fills the stage with what the engine opens by bare name and returns the names to hand to the
 * engine. PrepareView checks that there is a flare image and then takes one of two paths. Without
 * an archive, the glyph images are written into the stage, the scene's folders are linked, and the
 * flare image is linked last. With an archive, the glyphs, the flare image and a music file on
 * disk become extra members of a copy of the archive made in the stage. PrepareSnapshot takes the
 * plain-file path and then replaces links with copies, so that the camera count, the references
 * and the later load all read the same bytes.
 */
#include "tools/view/PreparedView.h"

#include "tools/view/ArchiveCopy.h"
#include "tools/view/Glyphs.h"
#include "tools/view/Playback.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector, because the stream
// yields nothing.
std::vector<uint8_t> ReadBytes(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int CountCamerasIn(const std::vector<uint8_t> &sceneText)
{
    return CountCameras(std::string(sceneText.begin(), sceneText.end()));
}

// Gives none unless the name is a regular file in the stage, following links, so a dangling link
// reads as a missing object.
std::optional<std::vector<uint8_t>> ReadStaged(const Stage &stage, const std::string &name)
{
    std::error_code error;
    if (!fs::is_regular_file(stage.file(name), error))
        return std::nullopt;
    return ReadBytes(stage.file(name));
}

PreparedView PreparePlainFiles(const ViewOptions &options, Stage &stage, const std::string &flareImage,
                               const std::string &lettering = kStatusCharacters)
{
    // The glyphs are written before the scene's files are linked; Link skips a taken name, so a
    // user's file named like a glyph is not linked.
    for (const GlyphImage &glyph : GlyphImages(lettering))
        stage.Write(glyph.name, glyph.jpeg);
    LinkSceneFiles(stage, options.scene);
    stage.Link("flare.jpg", flareImage); // unless the scene's folder has its own

    PreparedView view;
    // The path is absolute, so the engine need not share the working directory.
    view.scene = fs::absolute(options.scene).string();
    // An unreadable scene gives empty bytes, and the count comes from that empty text.
    view.cameraCount = CountCamerasIn(ReadBytes(options.scene));
    if (!options.music.empty())
        view.music = fs::absolute(options.music).string();
    return view;
}

PreparedView PrepareArchive(const ViewOptions &options, Stage &stage, const std::string &flareImage)
{
    std::vector<ExtraMember> extras;
    for (GlyphImage &glyph : GlyphImages(kStatusCharacters))
        extras.push_back({glyph.name, std::move(glyph.jpeg)});
    // The flare image is read into the copy rather than linked, since the engine reads it from the
    // archive.
    extras.push_back({"flare.jpg", ReadBytes(flareImage)});

    PreparedView view;
    // Without a music file on disk, the scene and music names are taken as member names inside the
    // archive.
    view.scene = options.scene;
    view.music = options.music;
    // A music file on disk joins the copy; any other name is a member's.
    std::error_code error;
    if (!options.music.empty() && fs::is_regular_file(options.music, error)) {
        view.music = fs::path(options.music).filename().string();
        extras.push_back({view.music, ReadBytes(options.music)});
    }
    const std::string copy = stage.file("view.vdk");
    // When the copy cannot be made, the engine gets the user's own archive, made absolute, without
    // the extra members.
    view.archive = CopyArchiveWithMembers(options.archive, copy, extras) ? copy : fs::absolute(options.archive).string();
    // The cameras are counted in whichever archive is handed on; a scene member that is not found
    // leaves the count at 0.
    if (std::optional<std::vector<uint8_t>> scene = ReadArchiveMember(view.archive, view.scene))
        view.cameraCount = CountCamerasIn(*scene);
    return view;
}

} // namespace

// Two places are tried in order: share/VeltraDX7 beside the folder that holds the executable (for
// /usr/bin/veltra-view, /usr/share/VeltraDX7/flare.jpg), then the source data folder. When
// /proc/self/exe cannot be read, only the second is tried.
std::string FindFlareImage()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error)
        candidates.push_back(program.parent_path().parent_path() / "share/VeltraDX7/flare.jpg");
    candidates.push_back(fs::path(VELTRA_SOURCE_DATA_DIR) / "flare.jpg");
    for (const fs::path &candidate : candidates)
        if (fs::is_regular_file(candidate, error))
            return candidate.string();
    return "";
}

PreparedView PrepareView(const ViewOptions &options, Stage &stage, const std::string &flareImage)
{
    // The error is thrown before anything is staged.
    if (flareImage.empty())
        throw std::runtime_error("the engine's flare.jpg is not installed beside the program (share/VeltraDX7)");
    return options.archive.empty() ? PreparePlainFiles(options, stage, flareImage)
                                   : PrepareArchive(options, stage, flareImage);
}

Snapshot PrepareSnapshot(const ViewOptions &options, Stage &stage, const std::string &flareImage)
{
    if (flareImage.empty())
        throw std::runtime_error("the engine's flare.jpg is not installed beside the program (share/VeltraDX7)");
    Snapshot snapshot;
    // The lettering covers every font character, not only the status characters.
    snapshot.view = PreparePlainFiles(options, stage, flareImage, kFontCharacters);

    // The scene by its own name, read once: what is counted is what is loaded.
    const std::string sceneName = fs::path(options.scene).filename().string();
    std::error_code error;
    // The link made by LinkSceneFiles is removed first; writing through it would overwrite the
    // user's scene file.
    fs::remove(stage.file(sceneName), error);
    std::optional<std::vector<uint8_t>> scene;
    // When the scene is not a regular file, the view keeps the absolute user path, zero cameras
    // and empty references.
    if (fs::is_regular_file(options.scene, error)) {
        scene = ReadBytes(options.scene);
        stage.Write(sceneName, *scene);
        snapshot.view.scene = stage.file(sceneName);
    }
    snapshot.view.cameraCount = scene ? CountCamerasIn(*scene) : 0;

    const std::string text = scene ? std::string(scene->begin(), scene->end()) : std::string();
    // Each object is frozen before it is read, so the references come from the copy the engine
    // will load; a name that is not a link is read as it is.
    snapshot.references = ReadSceneReferences(text, [&](const std::string &name) {
        stage.Freeze(name);
        return ReadStaged(stage, name);
    });
    // The images are frozen only after all objects are read, so the engine loads copies; their
    // contents are not read here.
    for (const std::string &image : snapshot.references.images)
        stage.Freeze(image);
    return snapshot;
}
