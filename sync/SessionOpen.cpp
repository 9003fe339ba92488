// Opening a session: play mode reads the sync file alone, through the
// engine's file access; edit mode reads it as a plain file (or starts
// empty), unrolls the module the host plays and puts the keys on its rows.
#include "sync/Session.h"

#include "sync/DataFiles.h"
#include "sync/ModuleUnroller.h"

#include <VeltraSync.h>

#include <string_view>

namespace {

// Keys named in the warning about unreachable keys; the rest are counted.
constexpr size_t kUnreachableKeysNamed = 5;

std::string_view AsText(const std::vector<uint8_t> &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

void Fail(OpenOutcome &outcome, int status, const std::string &message)
{
    outcome.status = status;
    outcome.messages += message + "\n";
}

void Warn(OpenOutcome &outcome, const std::string &message)
{
    outcome.messages += message + "\n";
}

// Play mode: the file through the engine's file access, as it ships.
bool ReadForPlay(const SessionSettings &settings, SyncDocument &document, OpenOutcome &outcome)
{
    std::vector<uint8_t> bytes;
    if (ReadEngineFile(settings.fileName, bytes) != FileRead::Read) {
        Fail(outcome, VELTRA_SYNC_NO_FILE, settings.fileName + ": there is no such file or archive member");
        return false;
    }
    const ReadOutcome read = ParseSyncText(AsText(bytes), settings.fileName, document);
    if (!read.ok) {
        Fail(outcome, VELTRA_SYNC_FILE_REFUSED, read.error);
        return false;
    }
    if (!settings.musicName.empty() && settings.musicName != document.music.name)
        Warn(outcome, settings.fileName + " was made for " + document.music.name + ", the host plays " +
                          settings.musicName + ": every key is kept");
    return true;
}

// Edit mode: the plain file when it is there; exists tells whether it was.
bool ReadForEdit(const SessionSettings &settings, SyncDocument &document, bool &exists, OpenOutcome &outcome)
{
    std::vector<uint8_t> bytes;
    switch (ReadPlainFile(settings.fileName, bytes)) {
    case FileRead::Missing:
        exists = false;
        return true;
    case FileRead::Failed:
        Fail(outcome, VELTRA_SYNC_FILE_REFUSED, settings.fileName + ": the file cannot be read");
        return false;
    case FileRead::Read:
        break;
    }
    exists = true;
    const ReadOutcome read = ParseSyncText(AsText(bytes), settings.fileName, document);
    if (!read.ok)
        Fail(outcome, VELTRA_SYNC_FILE_REFUSED, read.error);
    return read.ok;
}

// The music played, as edit mode finds it: a stream's grid (the file's, or
// the settings' for a new file), or the module unrolled. The host plays a
// stream when its settings give a grid or the file it edits has one.
bool FindMusic(const SessionSettings &settings, const SyncDocument &file, bool exists, MusicIdentity &identity,
               TimeBase &timeBase, OpenOutcome &outcome)
{
    if (settings.stream || (exists && file.music.kind == MusicKind::Stream)) {
        identity = {MusicKind::Stream, settings.musicName, 0, 0.0};
        timeBase = exists && file.music.kind == MusicKind::Stream ? file.timeBase : TimeBase::ForGrid(settings.grid);
        return true;
    }
    std::vector<uint8_t> bytes;
    if (ReadEngineFile(settings.musicName, bytes) != FileRead::Read) {
        Fail(outcome, VELTRA_SYNC_MUSIC_REFUSED, settings.musicName + ": the module cannot be read");
        return false;
    }
    UnrolledModule module;
    std::string error;
    if (!UnrollModule(bytes, settings.musicName, module, error)) {
        Fail(outcome, VELTRA_SYNC_MUSIC_REFUSED, error);
        return false;
    }
    identity = module.identity;
    timeBase = std::move(module.timeBase);
    return true;
}

bool ReadAndUnroll(const SessionSettings &settings, SyncDocument &document, OpenOutcome &outcome)
{
    bool exists = false;
    if (!ReadForEdit(settings, document, exists, outcome))
        return false;
    MusicIdentity identity;
    TimeBase timeBase;
    if (!FindMusic(settings, document, exists, identity, timeBase, outcome))
        return false;
    if (exists && document.music.kind != identity.kind) {
        Fail(outcome, VELTRA_SYNC_MUSIC_REFUSED,
             settings.fileName + " was made for a " +
                 (document.music.kind == MusicKind::Module ? "module" : "stream") + ", the host plays a " +
                 (identity.kind == MusicKind::Module ? "module" : "stream"));
        return false;
    }
    if (exists) {
        const std::string difference = MusicDifference(document.music, identity);
        if (!difference.empty())
            Warn(outcome, settings.fileName + " was made for other music (" + difference + "): every key is kept");
    }
    document.music = identity;
    document.timeBase = std::move(timeBase);
    document.tracks.PlaceAll(document.timeBase);
    return true;
}

// One line naming the keys no played row holds, the first few by track and
// position.
void WarnOfUnreachableKeys(const SessionSettings &settings, const SyncDocument &document, OpenOutcome &outcome)
{
    const size_t count = document.tracks.UnreachableCount();
    if (count == 0)
        return;
    std::string named;
    size_t listed = 0;
    for (uint32_t id : document.tracks.IdsByName()) {
        const Track &track = document.tracks.At(id);
        for (const SyncKey &key : track.Keys()) {
            if (listed == kUnreachableKeysNamed || document.timeBase.IndexOf(key.position) != kUnreachable)
                continue;
            named += (listed++ == 0 ? "" : ", ") + track.Name() + " " + document.timeBase.Label(key.position);
        }
    }
    Warn(outcome, settings.fileName + ": " + std::to_string(count) + (count == 1 ? " key sits" : " keys sit") +
                      " where the music never plays (kept, never used): " + named + (count > listed ? ", ..." : ""));
}

} // namespace

std::unique_ptr<SyncSession> SyncSession::Open(const SessionSettings &settings, OpenOutcome &outcome)
{
    outcome = OpenOutcome{};
    SyncDocument document;
    const bool read = settings.mode == SyncMode::Play ? ReadForPlay(settings, document, outcome)
                                                      : ReadAndUnroll(settings, document, outcome);
    if (!read)
        return nullptr;
    WarnOfUnreachableKeys(settings, document, outcome);
    outcome.status = VELTRA_SYNC_OK;
    return std::unique_ptr<SyncSession>(new SyncSession(settings, std::move(document)));
}
