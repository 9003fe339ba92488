/*
 * Runs the --watch cycle. FileWatch reports names that were saved or lost, and QuietTimer waits
 * for them to stop. StartCheck then copies the files into a Stage snapshot and starts a SceneCheck
 * of this same program on it. Tick polls that check; when it ends, Reload loads the snapshot into
 * the live engine or Refuse shows the message. check_, snapshot_ and stage_ are set and reset
 * together, and changed_ gathers changed names until a reload succeeds.
 */
#include "tools/view/WatchSession.h"

#include "tools/view/Glyphs.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string ThisProgram()
{
    std::error_code error;
    // The path of the running program, taken from Linux's /proc; the exception from here escapes
    // the constructor.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find the program itself (/proc/self/exe) for --watch's checks");
    return program.string();
}

void Say(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed at once so that a reader on a pipe sees each line as it is printed.
    std::fflush(stdout);
}

// Runs in a folder and comes back, also when the engine's calls return
// through an exception.
class InFolder {
public:
    // home_ is recorded before the change, and the constructor throws if the folder cannot be
    // entered.
    explicit InFolder(const std::string &folder) : home_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing while an exception unwinds.
        fs::current_path(home_, ignored);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    fs::path home_;
};

} // namespace

WatchSession::WatchSession(const ViewOptions &options, std::string flareImage, long reloadLimit)
    : options_(options), flareImage_(std::move(flareImage)), program_(ThisProgram()), reloadLimit_(reloadLimit)
{
    // Made absolute because Reload and Refuse later change the current folder.
    options_.scene = fs::absolute(options.scene).string();
    sceneName_ = fs::path(options_.scene).filename().string();
    names_ = {sceneName_};
    bool ignored = false;
    // Whether anything changed is ignored here, since nothing has been loaded yet.
    WatchAgain(ignored);
}

WatchSession::~WatchSession() = default;

void WatchSession::Started(const SceneReferences &references)
{
    // Released before Loaded, so the ledger holds exactly the first load and the status letters.
    ledger_.Released();
    ledger_.Loaded(references);
    ledger_.LoadedLetters(kStatusCharacters);
    Names(references);
    Say("watching " + sceneName_);
}

void WatchSession::Names(const SceneReferences &references)
{
    names_ = {sceneName_};
    names_.insert(references.objects.begin(), references.objects.end());
    names_.insert(references.images.begin(), references.images.end());
    bool ignored = false;
    WatchAgain(ignored);
}

// A folder that went away, or a new one that holds a file the scene names,
// changes what the engine would load.
void WatchSession::WatchAgain(bool &changed)
{
    const FileWatch::Folders folders = watch_.Watch(SceneFolders(options_.scene), names_);
    // Dropped folders count as a change even when no file name is reported.
    if (folders.dropped > 0)
        changed = true;
    for (const fs::path &folder : folders.added)
        for (const std::string &name : names_) {
            std::error_code error;
            if (fs::exists(folder / name, error))
                changed = true;
        }
}

bool WatchSession::Tick(LiveView &view, double now)
{
    const FileWatch::Changes changes = watch_.Read();
    // A lost watch counts as a change, as does any changed name.
    bool changed = !changes.names.empty() || changes.lost;
    if (changes.folders)
        WatchAgain(changed);
    if (changed) {
        changed_.insert(changes.names.begin(), changes.names.end());
        // Each change restarts the quiet wait: saves at 0.00 s and 0.15 s allow no check before
        // 0.35 s.
        quiet_.Note(now);
        // Newer files come: this check is of no use any more.
        check_.reset();
        snapshot_.reset();
        stage_.reset();
    }
    // A new check starts only when none is running.
    if (!check_ && quiet_.Due(now)) {
        quiet_.Clear();
        try {
            StartCheck();
        } catch (const std::exception &error) {
            Refuse(view, {std::string("veltra-view: ") + error.what()});
            check_.reset();
            snapshot_.reset();
            stage_.reset();
            // A snapshot that fails to prepare is refused and still counts toward the reload
            // limit.
            ++reloads_;
            return false;
        }
    }
    if (!check_ || !check_->Ended())
        return false;
    const bool passed = check_->Passed();
    if (passed)
        Reload(view);
    else
        Refuse(view, check_->Message());
    check_.reset();
    snapshot_.reset();
    stage_.reset();
    ++reloads_;
    return passed;
}

void WatchSession::StartCheck()
{
    stage_ = std::make_unique<Stage>();
    // PrepareSnapshot may throw; Tick catches it.
    snapshot_ = PrepareSnapshot(options_, *stage_, flareImage_);
    // What the new files name is watched from now on, refused or not.
    Names(snapshot_->references);
    check_ = std::make_unique<SceneCheck>(program_, snapshot_->view.scene, stage_->file(".check"));
}

void WatchSession::Reload(LiveView &view)
{
    VeltraDX7Interface &engine = view.engine;
    const SceneReferences &references = snapshot_->references;
    {
        InFolder folder(stage_->path());
        // Decided from changed_ before the scene is freed.
        const bool release = ledger_.NeedsRelease(references, changed_);
        engine.FreeScene(&view.scene);
        if (release) {
            // The screen's lettering sprites go with the textures and are remade after the load.
            view.screen.reset();
            engine.ReleaseAllTextures();
            // Lens flares draw the texture start-up loaded first, into the
            // table's first entry; it is loaded first again.
            engine.NewSprite("vwflare", 1);
            engine.AddIntoSprite(1, 0, 0, 0, 0, "flare.jpg");
            ledger_.Released();
        }
        std::string scene = snapshot_->view.scene;
        engine.LoadScene(&view.scene, scene.data());
        engine.LoadTextures(view.scene);
        engine.SetActiveLD3D(view.scene);
        ledger_.Loaded(references);
        view.playback.Rescene(SceneFrame(engine.GetFirstFrame()), SceneFrame(engine.GetFrames()),
                              snapshot_->view.cameraCount);
        // The camera chosen after Rescene is given to the engine again.
        engine.SetCamera(static_cast<unsigned short>(view.playback.Camera()));
        if (!view.screen) {
            view.screen.emplace(engine);
            ledger_.LoadedLetters(kStatusCharacters);
        }
        // An empty message clears any earlier refusal from the screen.
        view.screen->ShowMessage({});
    }
    // The timer restarts outside the snapshot folder; Tick then returns true, so Play rereads the
    // timer.
    engine.SetZeroTimer();
    // Cleared only here, so names from a refused save still count at the next check.
    changed_.clear();
    Say("reloaded " + sceneName_ + ": " + view.playback.StatusLine());
}

void WatchSession::Refuse(LiveView &view, const std::vector<std::string> &message)
{
    // Without a screen, the refusal only goes to standard output.
    if (view.screen) {
        // The lettering's images are in the snapshot's folder; without one
        // only letters loaded before can be shown.
        std::optional<InFolder> folder;
        if (stage_)
            folder.emplace(stage_->path());
        std::vector<std::string> shown;
        for (const std::string &line : message) {
            // Whether the stage folder exists decides which letters can be shown; letters shown
            // are recorded in the ledger as loaded.
            shown.push_back(ledger_.Showable(line, stage_ != nullptr));
            ledger_.LoadedLetters(shown.back());
        }
        view.screen->ShowMessage(shown);
    }
    Say("refused: " + OneLine(message));
}
