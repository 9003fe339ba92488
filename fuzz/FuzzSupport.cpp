#include "fuzz/FuzzSupport.h"

#include "VeltraDX7.h"
#include "interface/Engine.h"
#include "vdisk/DiskFile.h"
#include "vdisk/VirtualDisk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string workFolder;
std::string archivePath;
std::string previousFolder;
char applicationName[] = "VeltraFuzz";
ConfigureVLDX7 config{};

void RemoveWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

std::string MakeWorkFolder()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/veltra-fuzz-XXXXXX";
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

void Enter(const std::string &folder)
{
    if (chdir(folder.c_str()) != 0) {
        std::perror(("veltra fuzz: cannot enter " + folder).c_str());
        std::abort();
    }
}

} // namespace

FuzzWorkFolder::FuzzWorkFolder()
{
    StartOnce();
    std::error_code error;
    previousFolder = std::filesystem::current_path(error);
    Enter(workFolder);
}

FuzzWorkFolder::~FuzzWorkFolder()
{
    Enter(previousFolder);
}

const char *FuzzArchivePath()
{
    return archivePath.c_str();
}

void WriteInputFile(const std::string &name, const void *data, size_t size)
{
    FILE *file = std::fopen(name.c_str(), "wb");
    bool written = file != nullptr && (size == 0 || std::fwrite(data, size, 1, file) == 1);
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::perror(("veltra fuzz: cannot write " + name).c_str());
        std::abort();
    }
}

void RemoveInputFile(const std::string &name)
{
    std::remove(name.c_str());
}

void ResetFileAccess()
{
    CloseVirtualDisk();
    TheEngine.CacheBuffer1Busy = 0;
    TheEngine.CacheBuffer2Busy = 0;
    TheEngine.FileAccessMode = PlainFiles;
}

void FuzzCheck(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "veltra fuzz: property broken: %s\n", what);
    std::abort();
}
