/*
 * Wraps one nonblocking inotify descriptor whose watches map back to folder paths. Watch brings
 * the watched set in line with a folder list and records the file names of interest; Read then
 * drains every queued event and sorts it into changed names, folder-structure changes and lost
 * folders. Read relies on folders_ matching the live watches: Watch removes a dropped watch from
 * the map before its IN_IGNORED event is read, and Read skips events for descriptors no longer
 * mapped.
 */
#include "tools/view/FileWatch.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Files written and closed, renamed in or out, made, deleted, touched or
// written to; the folder itself deleted or renamed.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB |
                             IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

// Nonblocking so that Read can drain the queue and return once it is empty; close-on-exec keeps
// the descriptor out of child processes.
FileWatch::FileWatch() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (descriptor_ < 0)
        throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
}

FileWatch::~FileWatch()
{
    close(descriptor_);
}

FileWatch::Folders FileWatch::Watch(const std::vector<fs::path> &folders, const std::set<std::string> &names)
{
    names_ = names;
    Folders result;
    std::set<fs::path> wanted(folders.begin(), folders.end());
    for (auto it = folders_.begin(); it != folders_.end();) {
        // Folders watched already are taken out of wanted, so the second loop adds only new ones;
        // watches on folders not listed any more are removed.
        if (wanted.erase(it->second) != 0) {
            ++it;
            continue;
        }
        inotify_rm_watch(descriptor_, it->first);
        it = folders_.erase(it);
        ++result.dropped;
    }
    for (const fs::path &folder : folders) {
        if (wanted.count(folder) == 0)
            continue; // watched already, or listed twice
        wanted.erase(folder);
        // IN_ONLYDIR in kEvents makes this fail for a path that is not a directory; such a folder,
        // like any that fails, is left out without report.
        const int watch = inotify_add_watch(descriptor_, folder.c_str(), kEvents);
        // The same folder reached by two paths is one watch.
        if (watch >= 0 && folders_.emplace(watch, folder).second)
            result.added.push_back(folder);
    }
    return result;
}

FileWatch::Changes FileWatch::Read()
{
    Changes changes;
    // Room for 16 events with the longest names; aligned because each event is read in place
    // through an inotify_event pointer.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t length = read(descriptor_, buffer, sizeof buffer);
        if (length <= 0)
            break; // EAGAIN: nothing more waits
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header plus len bytes of zero-padded name, so this steps to
            // the next record before the current one is handled.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every name may have changed.
                changes.names.insert(names_.begin(), names_.end());
                changes.folders = true;
                continue;
            }
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end())
                continue; // a watch dropped already
            // The watch has ended in these cases, so its map entry goes and the caller should call
            // Watch again.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                folders_.erase(folder);
                changes.folders = true;
                changes.lost = true;
            } else if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                    changes.folders = true;
            } else if (event->len > 0 && names_.count(event->name) != 0) {
                changes.names.insert(event->name);
            }
        }
    }
    return changes;
}
