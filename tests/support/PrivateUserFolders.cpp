// Every test process keeps its user folders to itself: XDG_CONFIG_HOME,
// XDG_CACHE_HOME and XDG_RUNTIME_DIR point into a temporary folder made
// while the program loads and removed when it ends. No test, and no engine
// or demo host a test starts, writes settings, locks or caches into the
// user's own folders, and tests running side by side share none of them.
//
// Processes a test starts inherit the folders (VELTRA_TEST_USER_FOLDERS
// names them) and make none of their own, so a child sees what its test
// prepared; only the process that made the folder removes it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder;
pid_t owner = 0;

void RemoveFolder()
{
    if (getpid() != owner)
        return; // a forked death-test child: the folder is its parent's
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void Point(const char *variable, const char *name)
{
    std::string path = folder + "/" + name;
    mkdir(path.c_str(), 0700);
    setenv(variable, path.c_str(), 1);
}

const bool foldersMade = [] {
    if (std::getenv("VELTRA_TEST_USER_FOLDERS") != nullptr)
        return false;
    std::string pattern = (std::filesystem::temp_directory_path() / "veltra-user-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot make the test's user folders");
        std::abort();
    }
    folder = pattern;
    owner = getpid();
    std::atexit(RemoveFolder);
    Point("XDG_CONFIG_HOME", "config");
    Point("XDG_CACHE_HOME", "cache");
    Point("XDG_RUNTIME_DIR", "runtime");
    setenv("VELTRA_TEST_USER_FOLDERS", folder.c_str(), 1);
    return true;
}();

} // namespace
