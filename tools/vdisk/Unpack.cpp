// list and extract, reading the archive's directory with the engine's own
// reader, so that the tool sees members exactly as the engine finds them.
#include "tools/vdisk/Commands.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A deflate stream never expands its input by more than this factor.
constexpr uint64_t kLargestInflateRatio = 1032;

// Holds the engine's archive open for one command.
class OpenArchive {
public:
    explicit OpenArchive(const std::string &path) : opened_(OpenVirtualDisk(path.c_str())) {}
    ~OpenArchive() { CloseVirtualDisk(); }
    OpenArchive(const OpenArchive &) = delete;
    OpenArchive &operator=(const OpenArchive &) = delete;

    bool opened() const { return opened_; }
    const VirtualDiskEntry &entry(uint32_t index) const
    {
        return TheFileAccess.Disk.entries[index];
    }
    uint32_t count() const { return TheFileAccess.Disk.entryCount; }

private:
    bool opened_;
};

bool ReportUnopened(const OpenArchive &archive, const std::string &path)
{
    if (archive.opened())
        return false;
    std::fprintf(stderr, "vdisk: %s is not a virtual disk, or it is truncated\n", path.c_str());
    return true;
}

// The entry's name as stored: up to its NUL, or all 44 bytes without one.
std::string EntryName(const VirtualDiskEntry &entry)
{
    return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

// The name for a terminal: bytes that are not printable ASCII become '?'.
std::string Printable(const std::string &name)
{
    std::string shown = name;
    for (char &c : shown) {
        if (c < 0x20 || c > 0x7e)
            c = '?';
    }
    return shown;
}

// Archive contents are outside input: a member becomes a file in the chosen
// folder only under a plain, terminated name.
bool IsSafeFileName(const VirtualDiskEntry &entry)
{
    const std::string name = EntryName(entry);
    return name.size() < sizeof entry.name && !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

uint32_t StoredBytes(const VirtualDiskEntry &entry)
{
    return entry.storage == kStorageCompressed ? entry.packedSize : entry.unpackedSize;
}

bool ReadAt(uint32_t offset, std::vector<uint8_t> &bytes)
{
    FILE *stream = TheFileAccess.Disk.stream;
    return fseeko(stream, off_t(offset), SEEK_SET) == 0 &&
           std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

// The member's contents, inflated when compressed; false when damaged.
bool ReadMember(const VirtualDiskEntry &entry, std::vector<uint8_t> &contents)
{
    if (entry.storage != kStorageCompressed) {
        contents.resize(entry.unpackedSize);
        return ReadAt(entry.offset, contents);
    }
    if (entry.unpackedSize > uint64_t(entry.packedSize) * kLargestInflateRatio)
        return false;
    std::vector<uint8_t> packed(entry.packedSize);
    if (!ReadAt(entry.offset, packed))
        return false;
    contents.resize(entry.unpackedSize);
    uLongf length = contents.size();
    return uncompress(contents.data(), &length, packed.data(), packed.size()) == Z_OK &&
           length == contents.size();
}

bool WriteMember(int folder, const std::string &name, const std::vector<uint8_t> &contents)
{
    // O_NOFOLLOW: a symbolic link already in the folder is not written through.
    const int file =
        openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = write(file, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += size_t(written);
    }
    return close(file) == 0 && done == contents.size();
}

// The entries to extract, in order: the engine's match for each requested
// name, or every member (later members of a name already taken are skipped).
bool SelectMembers(const OpenArchive &archive, const std::vector<std::string> &requests,
                   std::vector<uint32_t> &selected)
{
    if (requests.empty()) {
        std::set<std::string> seen;
        for (uint32_t i = 0; i < archive.count(); ++i) {
            const std::string name = EntryName(archive.entry(i));
            if (seen.insert(name).second)
                selected.push_back(i);
            else
                std::fprintf(stderr, "vdisk: warning: skipping a second member named %s\n",
                             Printable(name).c_str());
        }
        return true;
    }
    for (const std::string &request : requests) {
        const int32_t index = FindDiskEntry(request.c_str());
        if (index < 0) {
            std::fprintf(stderr, "vdisk: no member matches %s\n", request.c_str());
            return false;
        }
        selected.push_back(uint32_t(index));
    }
    return true;
}

} // namespace

int ListCommand(const std::string &path)
{
    OpenArchive archive(path);
    if (ReportUnopened(archive, path))
        return 1;
    std::printf("%-43s %-10s %10s %10s %10s\n", "name", "storage", "size", "stored", "offset");
    for (uint32_t i = 0; i < archive.count(); ++i) {
        const VirtualDiskEntry &entry = archive.entry(i);
        std::printf("%-43s %-10s %10u %10u %10u\n", Printable(EntryName(entry)).c_str(),
                    entry.storage == kStorageCompressed ? "compressed" : "stored",
                    entry.unpackedSize, StoredBytes(entry), entry.offset);
    }
    return 0;
}

int ExtractCommand(const std::string &path, const std::vector<std::string> &arguments)
{
    std::string folder = ".";
    std::vector<std::string> requests;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-C") {
            if (i + 1 == arguments.size()) {
                std::fputs("vdisk: -C needs a folder\n", stderr);
                return 2;
            }
            folder = arguments[++i];
        } else {
            requests.push_back(arguments[i]);
        }
    }

    OpenArchive archive(path);
    if (ReportUnopened(archive, path))
        return 1;
    std::vector<uint32_t> selected;
    if (!SelectMembers(archive, requests, selected))
        return 1;
    for (uint32_t index : selected) {
        if (!IsSafeFileName(archive.entry(index))) {
            std::fprintf(stderr, "vdisk: refusing the member named %s: not a plain file name\n",
                         Printable(EntryName(archive.entry(index))).c_str());
            return 1;
        }
    }

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle < 0) {
        std::fprintf(stderr, "vdisk: cannot open the folder %s\n", folder.c_str());
        return 1;
    }
    int status = 0;
    std::vector<uint8_t> contents;
    for (uint32_t index : selected) {
        const VirtualDiskEntry &entry = archive.entry(index);
        const std::string name = EntryName(entry);
        if (!ReadMember(entry, contents)) {
            std::fprintf(stderr, "vdisk: the member %s is damaged\n", Printable(name).c_str());
            status = 1;
            break;
        }
        if (!WriteMember(folderHandle, name, contents)) {
            std::fprintf(stderr, "vdisk: cannot write %s/%s: %s\n", folder.c_str(),
                         Printable(name).c_str(), std::strerror(errno));
            status = 1;
            break;
        }
    }
    close(folderHandle);
    return status;
}
