/*
 * Makes a private temporary folder and fills it with links, written files and copies. A static
 * pending path and an atexit handler remove the folder even when the process exits without the
 * destructor running. WalkTree, going breadth-first from the scene's roots, drives both
 * LinkSceneFiles and SceneFolders, so they share one order. Link keeps the first file for a name,
 * which makes that order decide conflicts.
 */
#include "tools/view/Stage.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// The folder to remove when the process ends before the viewer removed it.
std::string &PendingRemoval()
{
    // Only one path is pending: a later Stage replaces it, and Remove clears it only when it is
    // its own.
    static std::string path;
    return path;
}

void RemovePending()
{
    std::error_code ignored;
    if (!PendingRemoval().empty())
        fs::remove_all(PendingRemoval(), ignored);
}

std::vector<fs::path> SortedEntries(const fs::path &folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    // Errors end the listing quietly, so an unreadable folder gives no entries.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // The entries share their folder part, so sorting the paths orders them by name.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The folder, then the folders below it, level by level: each folder, then
// its files in name order. Folders named as the viewer's private ones are
// left out when asked to.
template <typename VisitFolder, typename VisitFile>
void WalkTree(const fs::path &root, bool skipPrivate, VisitFolder visitFolder, VisitFile visitFile)
{
    // Depth 0 is the root, so folders up to two levels below it are entered.
    constexpr int kDeepest = 2;
    std::deque<std::pair<fs::path, int>> folders = {{root, 0}};
    while (!folders.empty()) {
        const auto [folder, depth] = folders.front();
        folders.pop_front();
        visitFolder(folder);
        for (const fs::path &entry : SortedEntries(folder)) {
            std::error_code error;
            const std::string name = entry.filename().string();
            // is_regular_file follows links, so links to files are linked as well.
            if (fs::is_regular_file(entry, error))
                visitFile(entry);
            else if (fs::is_directory(entry, error) && depth < kDeepest && name[0] != '.' &&
                     !(skipPrivate && name.rfind("veltra-view-", 0) == 0))
                folders.emplace_back(entry, depth + 1);
        }
    }
}

// The scene's folder, and the content folder when the scene lies in its
// "Scenes" folder.
std::vector<fs::path> SceneRoots(const fs::path &sceneFile)
{
    // Made absolute so that a bare file name still has a folder; "scenes" in any case counts.
    const fs::path folder = fs::absolute(sceneFile).parent_path();
    std::vector<fs::path> roots = {folder};
    if (strcasecmp(folder.filename().c_str(), "Scenes") == 0)
        roots.push_back(folder.parent_path());
    return roots;
}

} // namespace

Stage::Stage()
{
    // An empty TMPDIR counts as unset.
    const char *temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                          "/veltra-view-XXXXXX";
    // mkdtemp fills in the X's in place and makes the folder with mode 0700, so pattern then holds
    // the path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + pattern);
    path_ = pattern;
    // The name is made before the handler is registered, so that it is
    // destroyed only after the handler ran at exit.
    std::string &pending = PendingRemoval();
    // The local static registers the handler once per process, however many stages are made.
    static const bool registered = std::atexit(RemovePending) == 0;
    (void)registered;
    pending = path_;
}

Stage::~Stage()
{
    Remove();
}

bool Stage::Holds(const std::string &name) const
{
    std::error_code error;
    // symlink_status counts a dangling link as held.
    return fs::symlink_status(file(name), error).type() != fs::file_type::not_found;
}

bool Stage::Link(const std::string &name, const fs::path &target)
{
    if (Holds(name))
        return false;
    std::error_code error;
    fs::create_symlink(target, file(name), error);
    return !error;
}

void Stage::Write(const std::string &name, const std::vector<uint8_t> &bytes)
{
    // Opening an existing link writes through to its target, so a linked name must be removed
    // first.
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first makes buffered write errors show in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file(name));
}

bool Stage::Freeze(const std::string &name)
{
    std::error_code error;
    const std::string link = file(name);
    if (!fs::is_symlink(fs::symlink_status(link, error)))
        return false;
    const fs::path target = fs::read_symlink(link, error);
    // The copy is made beside the link and renamed over it, so the name is always present; the
    // link is replaced and its target is left untouched.
    const std::string copy = link + "~vwcopy";
    if (error || !fs::copy_file(target, copy, fs::copy_options::overwrite_existing, error)) {
        // A partial copy is removed, and the link stays.
        fs::remove(copy, error);
        return false;
    }
    fs::rename(copy, link, error);
    return !error;
}

void Stage::Remove()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (PendingRemoval() == path_)
        PendingRemoval().clear();
    path_.clear();
}

void LinkSceneFiles(Stage &stage, const fs::path &sceneFile)
{
    for (const fs::path &root : SceneRoots(sceneFile))
        WalkTree(
            root, false, [](const fs::path &) {},
            [&](const fs::path &file) { stage.Link(file.filename().string(), fs::absolute(file)); });
}

std::vector<fs::path> SceneFolders(const fs::path &sceneFile)
{
    std::vector<fs::path> folders;
    // For content/Scenes/a.lws, walking content reaches content/Scenes a second time; the find
    // keeps each folder once.
    for (const fs::path &root : SceneRoots(sceneFile))
        WalkTree(
            root, true,
            [&](const fs::path &folder) {
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(folder);
            },
            [](const fs::path &) {});
    return folders;
}
