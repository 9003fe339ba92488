// veltra-view --watch: the watch on the scene's files and the reloads it
// makes. A burst of changes waits for 200 ms without a new one; then the
// files are copied into a private folder (a snapshot) and checked by the
// viewer run again with --check; only files that passed are loaded by the
// viewer's own engine, from the same copies. The frame, the camera, the
// pause and the frame-rate line stay; a refusal shows the engine's message
// over the scene as it was, which plays on.
#pragma once

#include "tools/view/EngineLedger.h"
#include "tools/view/FileWatch.h"
#include "tools/view/Playback.h"
#include "tools/view/PreparedView.h"
#include "tools/view/SceneCheck.h"
#include "tools/view/Screen.h"

#include <VeltraDX7.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

// What is on the screen, which a reload replaces.
struct LiveView {
    VeltraDX7Interface &engine;
    void *scene = nullptr;
    std::optional<Screen> screen; // remade when the textures are released
    Playback playback;
};

class WatchSession {
public:
    static constexpr double kQuietSeconds = 0.2;

    // Watches the scene's folders at once, before the first load, so that
    // nothing saved meanwhile goes unseen. reloadLimit: end after that many
    // reloads, refused ones counted (-1: never).
    WatchSession(const ViewOptions &options, std::string flareImage, long reloadLimit);
    ~WatchSession();

    // The first load, made by the caller from the snapshot it prepared:
    // what it loaded, with the status line's lettering.
    void Started(const SceneReferences &references);

    // Reads the changes, starts and ends checks, reloads. True when the
    // scene was loaded again (the engine's timer was restarted).
    bool Tick(LiveView &view, double now);

    // The reload limit was reached.
    bool Done() const { return reloadLimit_ >= 0 && reloads_ >= reloadLimit_; }

private:
    void WatchAgain(bool &changed);
    void StartCheck();
    void Finish(LiveView &view);
    void Reload(LiveView &view);
    void Refuse(LiveView &view, const std::vector<std::string> &message);
    void Names(const SceneReferences &references);

    ViewOptions options_;
    std::string flareImage_;
    std::string sceneName_; // the scene file's own name
    std::string program_;   // this program, for the checks
    long reloadLimit_;
    long reloads_ = 0;

    FileWatch watch_;
    std::set<std::string> names_;
    QuietTimer quiet_{kQuietSeconds};
    std::set<std::string> changed_; // since the last load
    EngineLedger ledger_;

    // While a check runs: the snapshot it reads and the check.
    std::unique_ptr<Stage> stage_;
    std::optional<Snapshot> snapshot_;
    std::unique_ptr<SceneCheck> check_;
};
