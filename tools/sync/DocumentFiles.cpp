/*
 * Opens a sync file together with its music and its autosave, and saves it. OpenDocument reads the
 * sync file (or, with recover, the autosave's tracks in its place), finds and reads the music,
 * takes the time base from it, and then places every track's keys on that time base. Problems that
 * still allow the file to open go into opened.warnings, and a failure stops the open with the
 * reason in error. SaveDocument and WriteAutosave both write the model's MakeDocument through
 * WriteSyncFile, and only a successful save removes the autosave.
 */
#include "tools/sync/DocumentFiles.h"

#include "sync/DataFiles.h"
#include "sync/ModuleUnroller.h"
#include "tools/sync/EditModel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string_view AsText(const std::vector<uint8_t> &bytes)
{
    // This is a view over the bytes, not a copy, so it is valid only while the vector lives
    // unchanged.
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

const char *KindName(MusicKind kind)
{
    return kind == MusicKind::Module ? "module" : "stream";
}

// The sync file (or the autosave) at path; exists tells whether it was there.
bool ReadSyncDocument(const std::string &path, SyncDocument &document, bool &exists, std::string &error)
{
    std::vector<uint8_t> bytes;
    // A missing file is not an error: exists comes back false and a new document starts. An
    // unreadable file fails before document is touched.
    switch (ReadPlainFile(path, bytes)) {
    case FileRead::Missing:
        exists = false;
        return true;
    case FileRead::Failed:
        error = path + ": the file cannot be read; it is left as it is";
        return false;
    case FileRead::Read:
        break;
    }
    exists = true;
    const ReadOutcome read = ParseSyncText(AsText(bytes), path, document);
    if (!read.ok)
        error = read.error + "; the editor opens no file it cannot read, and never writes over one";
    return read.ok;
}

// True when path was written after other, and also when other's time cannot be read, for example
// when it does not exist. False when path's own time cannot be read. The error code is cleared by
// a successful call, so after the second call it reflects only that call.
bool NewerThan(const std::string &path, const std::string &other)
{
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return false;
    const auto otherTime = fs::last_write_time(other, error);
    return error || time > otherTime;
}

// The music file: as asked for, else the name the sync file gives, beside
// the file and then in the working folder.
std::string FindMusic(const OpenRequest &request, const SyncDocument &document)
{
    // An explicit music path always wins. With none asked for and no name in the document, there
    // is nothing to look for, and the empty path is returned.
    if (!request.musicPath.empty() || document.music.name.empty())
        return request.musicPath;
    // For example, with request.path "demo/a.sync" and the name "song.xm", this tries
    // "demo/song.xm" first and then "song.xm" in the working folder.
    const fs::path beside = fs::path(request.path).parent_path() / document.music.name;
    for (const fs::path &candidate : {beside, fs::path(document.music.name)})
        if (fs::is_regular_file(candidate))
            return candidate.string();
    return {};
}

// The time base the music gives, replacing the one the file stored.
bool TimeFromMusic(const OpenRequest &request, bool exists, OpenedDocument &opened, std::string &error)
{
    SyncDocument &document = opened.document;
    // The kind is judged by the extension alone: an .mp3 is a stream, and anything else is
    // unrolled as a module.
    const MusicKind kind = IsMp3Path(opened.musicPath) ? MusicKind::Stream : MusicKind::Module;
    // A file that exists and was made for the other kind of music is refused rather than
    // converted.
    if (exists && document.music.kind != kind) {
        error = request.path + " was made for a " + KindName(document.music.kind) + ", " + opened.musicPath +
                " is a " + KindName(kind) + ": the file is left as it is";
        return false;
    }
    // The stored name is kept when there is one; otherwise the name is the file name of the music
    // found.
    const std::string name = exists && !document.music.name.empty()
                                 ? document.music.name
                                 : fs::path(opened.musicPath).filename().string();
    if (kind == MusicKind::Stream) {
        // A stream gives no rows of its own. A new file builds its time base from the requested
        // grid, and an existing one keeps the time base it stored.
        if (!exists)
            document.timeBase = TimeBase::ForGrid(request.grid);
        document.music = {MusicKind::Stream, name, 0, 0.0};
        return true;
    }
    UnrolledModule module;
    // UnrollModule fills error itself when it fails.
    if (!UnrollModule(opened.musicBytes, name, module, error))
        return false;
    if (exists) {
        // A different module only warns. Keys stay at their stored positions, and the module's
        // time base replaces the stored one below.
        const std::string difference = MusicDifference(document.music, module.identity);
        if (!difference.empty())
            opened.warnings.push_back(request.path + " was made for other music (" + difference +
                                      "): every key is kept");
    }
    document.music = module.identity;
    document.timeBase = std::move(module.timeBase);
    return true;
}

bool ReadMusic(OpenedDocument &opened, std::string &error)
{
    // Reads straight into opened.musicBytes, and gives a missing file and an unreadable one
    // distinct messages.
    switch (ReadPlainFile(opened.musicPath, opened.musicBytes)) {
    case FileRead::Read:
        return true;
    case FileRead::Missing:
        error = opened.musicPath + ": there is no such file";
        return false;
    case FileRead::Failed:
        break;
    }
    error = opened.musicPath + ": the file cannot be read";
    return false;
}

void WarnOfUnreachableKeys(const std::string &path, const SyncDocument &document, OpenedDocument &opened)
{
    // This is called after PlaceAll, so the count is taken against the final time base.
    const size_t count = document.tracks.UnreachableCount();
    if (count > 0)
        opened.warnings.push_back(path + ": " + std::to_string(count) +
                                  " keys sit where the music never plays: they are kept and saved, not shown");
}

} // namespace

bool IsMp3Path(const std::string &path)
{
    // Checking the length first keeps size() - 4 from wrapping around.
    if (path.size() < 4)
        return false;
    std::string suffix = path.substr(path.size() - 4);
    // The lambda takes unsigned char so tolower gets a valid argument for any byte; "SONG.MP3"
    // then matches.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == ".mp3";
}

std::string AutosavePath(const std::string &path)
{
    return path + ".autosave";
}

bool OpenDocument(const OpenRequest &request, OpenedDocument &opened, std::string &error)
{
    // The result is reset first, so nothing from an earlier open survives a failure partway
    // through.
    opened = OpenedDocument{};
    SyncDocument &document = opened.document;
    if (!ReadSyncDocument(request.path, document, opened.exists, error))
        return false;
    const std::string autosave = AutosavePath(request.path);
    // With recover, the sync file is still read first: an unreadable file refuses the whole open,
    // and opened.exists still reports whether the file was there.
    if (request.recover) {
        bool saved = false;
        document = SyncDocument{};
        if (!ReadSyncDocument(autosave, document, saved, error))
            return false;
        // A recover with no autosave fails rather than quietly opening the file's own tracks.
        if (!saved) {
            error = autosave + ": there is no autosave to recover";
            return false;
        }
        opened.warnings.push_back("the tracks of " + autosave + " are open: save to keep them in " + request.path);
    } else if (fs::exists(autosave) && NewerThan(autosave, request.path)) {
        opened.warnings.push_back(autosave + " holds changes that were not saved: start with --recover to open them");
    }
    // With recover, the autosave supplies the music name and time base even when the sync file
    // itself is missing.
    const bool described = opened.exists || request.recover; // the document names its music and time
    opened.musicPath = FindMusic(request, document);
    if (!opened.musicPath.empty()) {
        if (!ReadMusic(opened, error) || !TimeFromMusic(request, described, opened, error))
            return false;
    } else if (described) {
        if (!document.music.name.empty())
            opened.warnings.push_back(document.music.name + " is neither beside " + request.path +
                                      " nor in the working folder: no sound (give --music); the file's rows are used");
    } else {
        // A new file with no music gets a stream time base built from the requested grid, with an
        // empty music name.
        document.timeBase = TimeBase::ForGrid(request.grid);
        document.music = {MusicKind::Stream, "", 0, 0.0};
    }
    // Every path that reaches here has its final time base, so all keys are placed once, against
    // that base.
    document.tracks.PlaceAll(document.timeBase);
    WarnOfUnreachableKeys(request.path, document, opened);
    return true;
}

WriteOutcome SaveDocument(const std::string &path, const EditModel &model)
{
    WriteOutcome outcome = WriteSyncFile(path, model.MakeDocument());
    if (outcome.ok) {
        std::error_code ignored;
        // Removing the autosave is best effort: a failure is ignored, and the save still counts as
        // done.
        fs::remove(AutosavePath(path), ignored);
    }
    return outcome;
}

WriteOutcome WriteAutosave(const std::string &path, const EditModel &model)
{
    return WriteSyncFile(AutosavePath(path), model.MakeDocument());
}
