/*
 * Watches one folder through inotify and reports when a visible file in it changed and the folder
 * then stayed quiet. The constructor opens a non-blocking descriptor with a single watch, leaving
 * it at -1 on failure so that Ready is false. WaitForChange blocks in poll until events arrive and
 * drains them through ReadEvents, which sets a flag shared with it only for names that count. It
 * then keeps draining until a 200 ms poll passes without events.
 */
#include "tools/import/Watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

constexpr int kQuietMilliseconds = 200;
// Writes that finish, files created, deleted or renamed in or out: a save that renames a new file
// over the old one shows up as a move into the folder.
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

// Waits up to timeout milliseconds (-1: without end) for events; 1 when
// there are some, 0 on timeout, -1 on failure or a signal.
int WaitReadable(int descriptor, int timeout)
{
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, timeout);
}

} // namespace

FolderWatch::FolderWatch(const std::string &folder, std::string ignoredName) : ignoredName_(std::move(ignoredName))
{
    descriptor_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Without a watch the descriptor is closed and set to -1, so Ready reports false and the
    // destructor has nothing to close.
    if (descriptor_ >= 0 && inotify_add_watch(descriptor_, folder.c_str(), kChangeEvents) < 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
}

FolderWatch::~FolderWatch()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool FolderWatch::ReadEvents(bool &changed)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = read(descriptor_, buffer, sizeof buffer);
        // On the non-blocking descriptor an empty queue gives -1 with EAGAIN: that ends the drain
        // with success, while any other error is a failure.
        if (length <= 0)
            return length == 0 || errno == EAGAIN;
        // Events vary in length: a header plus len bytes of name. With a 16-byte header, an event
        // whose len is 16 puts the next one 32 bytes on.
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            const char *name = event->len > 0 ? event->name : "";
            // Events without a name (about the watched folder itself), hidden files and the
            // ignored name are read and dropped.
            if (name[0] != '\0' && name[0] != '.' && ignoredName_ != name)
                changed = true;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool FolderWatch::WaitForChange()
{
    bool changed = false;
    while (!changed) {
        if (WaitReadable(descriptor_, -1) < 0 || !ReadEvents(changed))
            return false;
    }
    // Each batch arriving within 200 ms restarts the wait, so a multi-file export is answered
    // once.
    for (;;) {
        const int ready = WaitReadable(descriptor_, kQuietMilliseconds);
        if (ready < 0)
            return false;
        if (ready == 0)
            return true;
        if (!ReadEvents(changed))
            return false;
    }
}
