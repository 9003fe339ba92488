/*
 * Writes a conversion's files into a folder by first writing each one into a new hidden folder
 * beside it, then renaming them all into place and removing that folder. PlaceFiles makes the
 * target folder, stages every file, and starts renaming only after each write succeeded. A failed
 * write removes the staging folder and leaves the target as it was.
 */
#include "tools/import/OutputFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool WriteBytes(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, so a failure while flushing the buffered bytes also counts as a failed
    // write.
    return static_cast<bool>(file);
}

// A new, empty folder beside target, on the same file system so that its
// files can be renamed into target.
bool MakeStagingFolder(const fs::path &target, fs::path &staging)
{
    fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // mkdtemp replaces the trailing XXXXXX inside the pattern's own buffer, so that buffer becomes
    // the staging path; for target out the pattern is .out.XXXXXX in the same parent.
    std::string pattern = (parent / ("." + target.filename().string() + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    staging = pattern;
    return true;
}

} // namespace

bool FolderIsEmpty(const std::string &folder)
{
    std::error_code error;
    // With an error_code, exists returns false when it cannot check, so a path that cannot be
    // examined counts as empty.
    return !fs::exists(folder, error) || fs::is_empty(folder, error);
}

bool PlaceFiles(const std::string &folder, const std::vector<WrittenFile> &files, std::string &error)
{
    const fs::path target(folder);
    std::error_code code;
    fs::create_directories(target, code);
    if (!fs::is_directory(target, code)) {
        error = folder + ": cannot make the folder";
        return false;
    }
    fs::path staging;
    if (!MakeStagingFolder(target, staging)) {
        error = folder + ": cannot make a folder beside it to write into";
        return false;
    }
    for (const WrittenFile &file : files) {
        if (!WriteBytes(staging / file.name, file.data)) {
            error = (target / file.name).string() + ": cannot write the file";
            fs::remove_all(staging, code);
            return false;
        }
    }
    for (const WrittenFile &file : files)
        fs::rename(staging / file.name, target / file.name, code);
    fs::remove_all(staging, code);
    return true;
}
