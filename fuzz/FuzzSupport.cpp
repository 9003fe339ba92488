#include "fuzz/FuzzSupport.h"

#include "VeltraDX7.h"
#include "interface/Engine.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string workFolder;
std::string archivePath;
// Open folders to change into by descriptor: no path is looked up or built
// for each input.
int workFolderDescriptor = -1;
int previousFolderDescriptor = -1;
char applicationName[] = "VeltraFuzz";
ConfigureVLDX7 config{};

void RemoveWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

bool IsWritableFolder(const char *path)
{
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && access(path, W_OK | X_OK) == 0;
}

// A folder in memory when the system has one (/dev/shm): the inputs are
// written for every run, and on a disk file system each rewrite of a file
// sends its blocks to the disk.
std::string TemporaryBase()
{
    if (IsWritableFolder("/dev/shm"))
        return "/dev/shm";
    const char *base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

std::string MakeWorkFolder()
{
    std::string pattern = TemporaryBase() + "/veltra-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("veltra fuzz: cannot make a working folder");
        std::abort();
    }
    return pattern;
}

// A folder only this user can reach, as the runtime folder must be.
void PointAt(const char *variable, const std::string &folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv(variable, folder.c_str(), 1);
}

void StartOnce()
{
    if (!workFolder.empty())
        return;
    workFolder = MakeWorkFolder();
    std::atexit(RemoveWorkFolder);
    PointAt("XDG_CONFIG_HOME", workFolder + "/config");
    PointAt("XDG_RUNTIME_DIR", workFolder + "/runtime");
    setenv("VELTRA_HEADLESS", "1", 1);

    archivePath = workFolder + "/fuzz.vdk";
    config.Size = sizeof config;
    config.FileAccessMode = PlainFiles;
    config.ArchiveFileName = archivePath.data();
    config.ApplicationName = applicationName;
    ConfigureEngine(&config);
}

int OpenFolder(const char *path)
{
    int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        std::perror((std::string("veltra fuzz: cannot open the folder ") + path).c_str());
        std::abort();
    }
    return descriptor;
}

void Enter(int folder)
{
    if (fchdir(folder) != 0) {
        std::perror("veltra fuzz: cannot change the current folder");
        std::abort();
    }
}

} // namespace

FuzzWorkFolder::FuzzWorkFolder()
{
    StartOnce();
    // The folder the process runs in does not change between inputs, so it
    // is opened once, as the working folder is.
    if (workFolderDescriptor < 0) {
        previousFolderDescriptor = OpenFolder(".");
        workFolderDescriptor = OpenFolder(workFolder.c_str());
    }
    Enter(workFolderDescriptor);
}

FuzzWorkFolder::~FuzzWorkFolder()
{
    Enter(previousFolderDescriptor);
}

const char *FuzzArchivePath()
{
    return archivePath.c_str();
}

// Written with one system call and no stream buffer of its own.
void WriteInputFile(const char *name, const void *data, size_t size)
{
    int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = file >= 0;
    for (size_t done = 0; written && done < size;) {
        ssize_t count = write(file, static_cast<const char *>(data) + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    if (file < 0 || close(file) != 0 || !written) {
        std::perror((std::string("veltra fuzz: cannot write ") + name).c_str());
        std::abort();
    }
}

void RemoveInputFile(const char *name)
{
    unlink(name);
}

void ResetFileAccess()
{
    CloseVirtualDisk();
    TheFileAccess.CacheBuffer1Busy = 0;
    TheFileAccess.CacheBuffer2Busy = 0;
    TheFileAccess.Mode = PlainFiles;
}

void FuzzCheck(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "veltra fuzz: property broken: %s\n", what);
    std::abort();
}
