// One host's sync state: the document read from the sync file, the mode, the
// music's position set last and, in edit mode, the live link to the editor.
// The public functions of VeltraSync.h forward to it; the live link changes
// it through the editing calls below.
#pragma once

#include "sync/Document.h"
#include "sync/SyncFile.h"

#include <cstdint>
#include <memory>
#include <string>

class LiveLink;

enum class SyncMode : uint8_t { Play, Edit };

struct SessionSettings {
    SyncMode mode = SyncMode::Play;
    std::string fileName;
    std::string musicName;
    bool stream = false; // the music is an MP3 stream on a grid
    BeatGrid grid;       // a stream's grid when the file has none
    std::string editorAddress = "127.0.0.1";
    uint16_t editorPort = 0; // 0: the default port
    bool quiet = false;      // no lines on standard error
};

// What the editor's requests reach on the host's side.
struct HostCalls {
    void (*seek)(void *context, unsigned int order, unsigned int row, double seconds) = nullptr;
    void (*pause)(void *context, int paused) = nullptr;
    void *context = nullptr;
};

// What opening gave: a status of VeltraSync.h (VELTRA_SYNC_...), and the
// warnings or the error, one per line.
struct OpenOutcome {
    int status = 0;
    std::string messages;
};

class SyncSession {
public:
    // Reads the sync file as the settings say (sync/SessionOpen.cpp); null
    // and a status other than VELTRA_SYNC_OK on failure.
    static std::unique_ptr<SyncSession> Open(const SessionSettings &settings, OpenOutcome &outcome);
    ~SyncSession();
    SyncSession(const SyncSession &) = delete;
    SyncSession &operator=(const SyncSession &) = delete;

    SyncMode Mode() const { return settings_.mode; }
    const SessionSettings &Settings() const { return settings_; }
    const SyncDocument &Document() const { return document_; }

    // ---- The host's calls ----

    // The track's id, made when unknown; kNoTrack for a name IsTrackName
    // refuses. Play mode notes a track the file does not hold on standard
    // error (unless quiet).
    uint32_t GetTrack(const std::string &name);
    float Value(uint32_t id) const;

    void SetModuleRow(uint32_t order, uint32_t row, double fraction);
    void SetModuleRowAtClock(uint32_t order, uint32_t row, double seconds);
    void SetTime(double seconds);
    double PlayedRow() const { return playedRow_; }

    void SetHostCalls(const HostCalls &calls) { hostCalls_ = calls; }
    bool Paused() const { return paused_; }
    // Edit mode: exchanges with the editor; play mode: nothing.
    void Update();
    WriteOutcome Save();

    // ---- What the editor changes, through the live link ----

    // False for an unknown track, or a key whose position is out of range.
    bool SetKey(uint32_t track, const SyncKey &key);
    bool DeleteKey(uint32_t track, const RowPosition &position);
    // The track loses its keys and is left out of the file, unless the host
    // asks for it again.
    void ForgetTrack(uint32_t track);
    // Moves the music to a played row through the host's calls, and takes it
    // as the position now.
    void Seek(int32_t playedRow);
    void SetPaused(bool paused);

private:
    SyncSession(const SessionSettings &settings, SyncDocument document);

    SessionSettings settings_;
    SyncDocument document_;
    HostCalls hostCalls_;
    std::unique_ptr<LiveLink> link_;
    double playedRow_ = 0.0;
    int32_t heardRow_ = kUnreachable; // the played row of the module position set last
    double heardSince_ = 0.0;         // the host's clock when that row was first set
    bool restartClock_ = false;       // a seek: the next clock reading starts the row
    bool paused_ = false;
};
