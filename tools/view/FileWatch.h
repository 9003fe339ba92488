// --watch's eyes: inotify watches on folders, reporting changes of files by
// name, so that a file saved in place, saved by writing another file and
// renaming it over the old one, deleted or made anew is seen alike; and the
// quiet time that makes one reload of a burst of changes.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

class FileWatch {
public:
    // Throws std::runtime_error when the system gives no inotify instance.
    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    struct Folders {
        std::vector<std::filesystem::path> added; // watched now, not before
        int dropped = 0;                           // watched before, not now
    };
    // Watches exactly these folders (those that cannot be watched are left
    // out) for changes of files with these names.
    Folders Watch(const std::vector<std::filesystem::path> &folders, const std::set<std::string> &names);

    struct Changes {
        std::set<std::string> names; // of watched files that changed
        bool folders = false;        // a folder came, went or was lost: watch again
        bool lost = false;           // a watched folder was deleted or renamed
    };
    // The changes waiting, without waiting for any.
    Changes Read();

private:
    int descriptor_;
    std::map<int, std::filesystem::path> folders_; // by watch descriptor
    std::set<std::string> names_;
};

// Coalesces a burst of changes: due once a given time passed after the last
// change noted.
class QuietTimer {
public:
    explicit QuietTimer(double quietSeconds) : quiet_(quietSeconds) {}

    void Note(double now)
    {
        pending_ = true;
        last_ = now;
    }
    bool Pending() const { return pending_; }
    bool Due(double now) const { return pending_ && now - last_ >= quiet_; }
    void Clear() { pending_ = false; }

private:
    double quiet_;
    bool pending_ = false;
    double last_ = 0;
};
