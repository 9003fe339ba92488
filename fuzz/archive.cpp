// The virtual disk: an archive file is opened, its directory searched, and
// its members read whole, by lines, by characters and after seeks, in
// archive-direct and archive-cached mode.
#include "fuzz/FuzzSupport.h"

#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Members beyond these are searched for but not read.
constexpr uint32_t kMembersRead = 16;

// A name that fills the whole field has no terminating zero, so strnlen stops at the field's end.
std::string MemberName(const VirtualDiskEntry &entry)
{
    return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
}

// Reads one open member every way: whole in 1024-byte blocks, by lines, in pieces of at most 4
// characters, its last 3 bytes one at a time, then after seeks before its start and far past its
// end; results are ignored, only crashes and sanitizer reports count.
void ReadOpenMember(DiskFile &file)
{
    uint8_t block[1024];
    char line[128];
    while (DiskRead(block, 1, sizeof block, file) > 0) {
    }
    DiskSeek(file, 0, SEEK_SET);
    while (DiskGets(line, sizeof line, file) != nullptr) {
    }
    DiskSeek(file, 0, SEEK_SET);
    for (int i = 0; i < 8 && DiskGets(line, 5, file) != nullptr; ++i) {
    }
    DiskSeek(file, -3, SEEK_END);
    while (DiskGetc(file) != EOF) {
    }
    DiskSeek(file, 7, SEEK_SET);
    DiskRead(block, 4, 3, file);
    DiskSeek(file, 2, SEEK_CUR);
    DiskTell(file);
    DiskSeek(file, -1, SEEK_SET);
    DiskSeek(file, 100000, SEEK_END);
    DiskRead(block, 1, 1, file);
}

void ReadMember(const std::string &name)
{
    // When the engine stops inside, the file is not closed and may still hold a caching buffer, so
    // both busy flags are cleared afterward for the next member.
    RunEngine([&] {
        DiskFile file{};
        if (!DiskOpen(name.c_str(), "rb", file))
            return;
        ReadOpenMember(file);
        DiskClose(file);
    });
    TheFileAccess.CacheBuffer1Busy = 0;
    TheFileAccess.CacheBuffer2Busy = 0;
}

// Three members open at once: in cached mode the third finds both caching
// buffers in use.
void OpenThreeAtOnce(const VirtualDisk &disk)
{
    // With fewer than three members nothing is opened.
    if (disk.entryCount < 3)
        return;
    RunEngine([&] {
        DiskFile files[3] = {};
        bool opened[3] = {};
        for (int i = 0; i < 3; ++i)
            opened[i] = DiskOpen(MemberName(disk.entries[i]).c_str(), "rb", files[i]);
        uint8_t byte;
        for (int i = 0; i < 3; ++i)
            if (opened[i])
                DiskRead(&byte, 1, 1, files[i]);
        for (int i = 0; i < 3; ++i)
            if (opened[i])
                DiskClose(files[i]);
    });
    TheFileAccess.CacheBuffer1Busy = 0;
    TheFileAccess.CacheBuffer2Busy = 0;
}

void SearchDirectory(const VirtualDisk &disk)
{
    // An empty name and a 60-character name are searched before the real members' names.
    FindDiskEntry("");
    FindDiskEntry(std::string(60, 'a').c_str());
    for (uint32_t i = 0; i < disk.entryCount && i < kMembersRead; ++i) {
        std::string name = MemberName(disk.entries[i]);
        // Half a member's name, such as "ab" of "abcd", tries prefix matches; the second search
        // starts after the member's own entry, so it finds only a later entry with the same name.
        FindDiskEntry(name.substr(0, name.size() / 2).c_str());
        FindDiskEntryFrom(name.c_str(), i + 1);
    }
}

void ReadEveryMember(const VirtualDisk &disk)
{
    uint32_t count = std::min(disk.entryCount, kMembersRead);
    for (uint32_t i = 0; i < count; ++i)
        ReadMember(MemberName(disk.entries[i]));
    OpenThreeAtOnce(disk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    WriteInputFile(FuzzArchivePath(), data, size);
    // Each input is tried in direct mode, then cached; a disk that does not open in direct mode is
    // not tried cached.
    for (int32_t mode : {ArchiveDirect, ArchiveCached}) {
        TheFileAccess.Mode = mode;
        if (!OpenVirtualDisk(FuzzArchivePath()))
            break;
        const VirtualDisk &disk = TheFileAccess.Disk;
        SearchDirectory(disk);
        ReadEveryMember(disk);
        ResetFileAccess();
    }
    // Also runs when the loop broke on a failed open, so the next input starts with the file layer
    // reset.
    ResetFileAccess();
    return 0;
}
