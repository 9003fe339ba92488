/*
 * Packs files into a virtual disk archive. PackCommand goes through its arguments in order, and a
 * storage option applies to the files that come after it. Each file becomes a member under its
 * base name, read whole, and ChooseStorage decides its storage and warns about limits. Once all
 * files are read, it warns about shadowed names and hands the members to WriteArchive; any
 * exception thrown while building becomes exit status 1.
 */
#include "tools/vdisk/ArchiveWriter.h"
#include "tools/vdisk/Commands.h"
#include "vdisk/DiskFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <zlib.h>

namespace {

// Auto compresses a member only when zlib makes it smaller and the member is not read in place.
// Store and Compress force one choice for every member.
enum class Storage { Auto, Store, Compress };

// Extensions of the members the engine never caches: JPEG textures (read in
// place by the image loader) and music (read from the archive file by the
// sound library). Both must be stored.
const std::set<std::string> kReadInPlace = {
    "jpg", "jpeg", "jpe", "jfif",                                            // images
    "mod", "s3m",  "xm",  "it",   "mptm", "mtm", "669", "stm", "med", "okt", // modules
    "far", "ult",  "umx", "mo3",  "amf",  "ams", "dbm", "dmf", "dsm", "mdl",
    "psm", "ptm",  "mp3", "mp2",  "mp1", // streams
};

bool IsReadInPlace(const std::string &name)
{
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension.empty())
        return false;
    // The extension comes with its dot, which is dropped; the rest is lowercased, so "Song.XM"
    // matches "xm". A name like ".jpg" has no extension by std::filesystem's rules and is treated
    // as any other file.
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return kReadInPlace.count(extension) != 0;
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &data)
{
    // Directories and other files that are not regular are refused before opening. A read error
    // partway through shows up as bad().
    if (!std::filesystem::is_regular_file(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

size_t CompressedSize(const std::vector<uint8_t> &data)
{
    // A trial run of zlib's compress() at its default level, used only to choose the storage and
    // to warn. On failure it returns SIZE_MAX, which makes Auto store the member.
    uLongf length = compressBound(uLong(data.size()));
    std::vector<uint8_t> packed(length);
    if (compress(packed.data(), &length, data.data(), uLong(data.size())) != Z_OK)
        return SIZE_MAX;
    return length;
}

void Warn(const std::string &text)
{
    std::fprintf(stderr, "vdisk: warning: %s\n", text.c_str());
}

// Chooses the member's storage and warns about what the engine cannot load.
void ChooseStorage(ArchiveMember &member, Storage storage)
{
    const bool inPlace = IsReadInPlace(member.name);
    // Store skips the trial compression, since its result would decide nothing.
    const size_t packed = storage == Storage::Store ? SIZE_MAX : CompressedSize(member.data);
    // Examples under Auto: a 1000-byte text file that packs to 300 bytes is compressed. An .xm
    // module is stored whatever it packs to. Data that packs to its own size or more is stored.
    member.compress = storage == Storage::Compress ||
                      (storage == Storage::Auto && !inPlace && packed < member.data.size());

    // Only --compress can reach this, because Auto never compresses a member that is read in
    // place.
    if (inPlace && member.compress)
        Warn(member.name + " is compressed, but the engine reads JPEG and music members "
                           "straight from the archive: store it");
    if (inPlace)
        return;
    // Unpacked data that is too large gets the first warning. Only when it fits is the packed size
    // checked, and then only for a compressed member.
    if (member.data.size() > kCacheBufferSize)
        Warn(member.name + " holds " + std::to_string(member.data.size()) +
             " bytes; in cached mode the engine loads at most " + std::to_string(kCacheBufferSize) +
             " bytes per file");
    else if (member.compress && packed > kCacheBufferSize)
        Warn(member.name + " compresses to " + std::to_string(packed) +
             " bytes; in cached mode the engine reads at most " + std::to_string(kCacheBufferSize) +
             " compressed bytes per file");
}

// The engine finds a member by the first name that starts with the request,
// so a name that begins an earlier member's name is never found by itself.
void WarnAboutShadowedNames(const std::vector<ArchiveMember> &members)
{
    // Each member is compared with every earlier one and is warned about at most once, at its
    // first match. Example: with "tex.png" before "tex", "tex" is reported. Identical names never
    // get here, because PackCommand refuses them.
    for (size_t later = 0; later < members.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (members[earlier].name.starts_with(members[later].name)) {
                Warn(members[later].name + " cannot be found by its own name: the earlier member " +
                     members[earlier].name + " begins with it");
                break;
            }
        }
    }
}

} // namespace

int PackCommand(const std::string &archive, const std::vector<std::string> &arguments)
{
    Storage storage = Storage::Auto;
    std::vector<ArchiveMember> members;
    std::set<std::string> names;
    for (const std::string &argument : arguments) {
        // An option can sit between files and sets the storage for those that follow. Example:
        // "a.txt --store b.txt" compresses a.txt only if that makes it smaller, and stores b.txt.
        if (argument == "--auto" || argument == "--store" || argument == "--compress") {
            storage = argument == "--auto"    ? Storage::Auto
                      : argument == "--store" ? Storage::Store
                                              : Storage::Compress;
            continue;
        }
        // Any other argument starting with "--" stops the command with status 2, before anything
        // is written.
        if (argument.starts_with("--")) {
            std::fprintf(stderr, "vdisk: unknown option %s\n", argument.c_str());
            return 2;
        }
        // Only the base name goes into the archive, so dir1/x and dir2/x collide and are refused
        // below.
        ArchiveMember member{std::filesystem::path(argument).filename().string(), {}, false};
        if (member.name.size() > kMaxMemberNameLength) {
            std::fprintf(stderr, "vdisk: the name %s is longer than %u characters\n",
                         member.name.c_str(), kMaxMemberNameLength);
            return 1;
        }
        // The name checks come before reading, so a bad name fails without its file being read.
        if (!names.insert(member.name).second) {
            std::fprintf(stderr, "vdisk: two files are named %s\n", member.name.c_str());
            return 1;
        }
        if (!ReadWholeFile(argument, member.data)) {
            std::fprintf(stderr, "vdisk: cannot read %s\n", argument.c_str());
            return 1;
        }
        ChooseStorage(member, storage);
        members.push_back(std::move(member));
    }
    // Options alone, or no arguments at all, make no archive.
    if (members.empty()) {
        std::fputs("vdisk: pack needs at least one file\n", stderr);
        return 2;
    }
    WarnAboutShadowedNames(members);
    // This catches what building throws: a name or archive size out of range, a zlib failure, or
    // running out of memory.
    try {
        if (!WriteArchive(archive, members)) {
            std::fprintf(stderr, "vdisk: cannot write %s\n", archive.c_str());
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vdisk: cannot build %s: %s\n", archive.c_str(), error.what());
        return 1;
    }
    return 0;
}
