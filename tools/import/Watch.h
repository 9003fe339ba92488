// Waiting for a source to be saved again: the folder that holds it is
// watched through inotify (editors and exporters often save by writing a new
// file and renaming it over the old one, which a watch on the file itself
// would lose).
#pragma once

#include <string>

class FolderWatch {
public:
    // Watches folder; ignored names (the output folder, hidden files) never
    // count as a change.
    FolderWatch(const std::string &folder, std::string ignoredName);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool Ready() const { return descriptor_ >= 0; }
    // Blocks until a file of the folder changed and then 200 ms passed
    // without another change (an export writes several files). False when
    // the watch failed or a signal interrupted the wait.
    bool WaitForChange();

private:
    bool ReadEvents(bool &changed);
    int descriptor_ = -1;
    std::string ignoredName_;
};
