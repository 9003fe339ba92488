/*
 * Reads and extends VLDX archives held wholly in memory: an 8-byte header (the tag and a
 * little-endian data length), the data area, a 4-byte entry count, then 64-byte directory entries.
 * LoadArchive reads the file and checks that the header, count and directory lie within it; Entry
 * then finds a directory entry from the data length alone. ReadArchiveMember scans the entries in
 * order for a name prefix and hands the first match to MemberContents, which copies or inflates
 * it. CopyArchiveWithMembers rebuilds the file with the extra data appended to the data area and
 * their entries after the old directory.
 */
#include "tools/view/ArchiveCopy.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kEntrySize = 64;
constexpr size_t kNameOffset = 4;
constexpr size_t kNameSize = 44;

// Little-endian: bytes 10 00 00 00 give 16, bytes 00 01 00 00 give 256.
uint32_t LoadU32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void StoreU32(uint8_t *bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A whole archive in memory, with the place of its directory.
struct Archive {
    std::vector<uint8_t> bytes;
    uint32_t dataLength = 0;
    uint32_t entryCount = 0;

    // The directory starts after the header, the data area and the count; with a data length of
    // 100, entry 2 lies at 8 + 100 + 4 + 2 * 64 = 240. Only indexes below entryCount fall inside
    // the bytes LoadArchive checked.
    const uint8_t *Entry(uint32_t index) const
    {
        return bytes.data() + kHeaderSize + dataLength + 4 + static_cast<size_t>(index) * kEntrySize;
    }
};

std::optional<Archive> LoadArchive(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    Archive archive;
    archive.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> &bytes = archive.bytes;
    // At least the header and a count must fit, and the file must begin with the tag.
    if (bytes.size() < kHeaderSize + 4 || std::memcmp(bytes.data(), "VLDX", 4) != 0)
        return std::nullopt;
    archive.dataLength = LoadU32(bytes.data() + 4);
    // Sums in 64 bits so that a data length near 2^32 cannot wrap past the checks and let Entry
    // point outside the bytes.
    const uint64_t directory = kHeaderSize + static_cast<uint64_t>(archive.dataLength);
    if (directory + 4 > bytes.size())
        return std::nullopt;
    archive.entryCount = LoadU32(bytes.data() + directory);
    if (directory + 4 + static_cast<uint64_t>(archive.entryCount) * kEntrySize > bytes.size())
        return std::nullopt;
    return archive;
}

bool NameBegins(const uint8_t *entry, const std::string &name)
{
    // A prefix test: a name matches every entry that starts with it, so an empty name matches the
    // first entry; names longer than the 44-byte field never match.
    return name.size() <= kNameSize && std::memcmp(entry + kNameOffset, name.data(), name.size()) == 0;
}

std::optional<std::vector<uint8_t>> MemberContents(const Archive &archive, const uint8_t *entry)
{
    // Bytes 2 and 3 hold the storage kind, little-endian; 1 means zlib-compressed and any other
    // value is read as stored. The offset at 56 counts from the start of the file, not from the
    // data area.
    const bool compressed = (entry[2] | entry[3] << 8) == 1;
    const uint32_t unpacked = LoadU32(entry + 48);
    // A stored member's size comes from the unpacked field; the stored field at 52 is read only
    // for compressed members.
    const uint32_t stored = compressed ? LoadU32(entry + 52) : unpacked;
    const uint32_t offset = LoadU32(entry + 56);
    if (static_cast<uint64_t>(offset) + stored > archive.bytes.size())
        return std::nullopt;
    const uint8_t *data = archive.bytes.data() + offset;
    if (!compressed)
        return std::vector<uint8_t>(data, data + stored);
    std::vector<uint8_t> contents(unpacked);
    uLongf length = unpacked;
    // Fails when zlib reports an error or the inflated size differs from the entry's, so a
    // truncated or mislabelled member gives none rather than partial contents.
    if (uncompress(contents.data(), &length, data, stored) != Z_OK || length != unpacked)
        return std::nullopt;
    return contents;
}

std::vector<uint8_t> EntryFor(const ExtraMember &member, uint32_t offset)
{
    // The zero fill leaves the storage kind 0 (stored), and copying at most 43 name bytes keeps a
    // terminating zero in the 44-byte field.
    std::vector<uint8_t> entry(kEntrySize, 0);
    std::memcpy(entry.data() + kNameOffset, member.name.data(), std::min(member.name.size(), kNameSize - 1));
    StoreU32(entry.data() + 48, static_cast<uint32_t>(member.data.size()));
    StoreU32(entry.data() + 52, static_cast<uint32_t>(member.data.size()));
    StoreU32(entry.data() + 56, offset);
    return entry;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadArchiveMember(const std::string &path, const std::string &name)
{
    const std::optional<Archive> archive = LoadArchive(path);
    if (!archive)
        return std::nullopt;
    for (uint32_t i = 0; i < archive->entryCount; ++i)
        if (NameBegins(archive->Entry(i), name))
            return MemberContents(*archive, archive->Entry(i));
    return std::nullopt;
}

bool CopyArchiveWithMembers(const std::string &path, const std::string &target, const std::vector<ExtraMember> &extras)
{
    const std::optional<Archive> archive = LoadArchive(path);
    if (!archive)
        return false;
    // The data area grows by the extra members; the archive's own members
    // keep their offsets.
    const uint8_t *data = archive->bytes.data();
    std::vector<uint8_t> copy(data, data + kHeaderSize + archive->dataLength);
    std::vector<std::vector<uint8_t>> entries;
    for (const ExtraMember &member : extras) {
        // The offset is taken before the data is appended, so it is the member's absolute place in
        // the new file, just as MemberContents reads it.
        entries.push_back(EntryFor(member, static_cast<uint32_t>(copy.size())));
        copy.insert(copy.end(), member.data.begin(), member.data.end());
    }
    // The header's data length now covers the extra data, which moves the directory to the end of
    // the copy.
    StoreU32(copy.data() + 4, static_cast<uint32_t>(copy.size() - kHeaderSize));
    uint8_t count[4];
    StoreU32(count, archive->entryCount + static_cast<uint32_t>(extras.size()));
    copy.insert(copy.end(), count, count + 4);
    // Entry(0) is the first old directory entry; with no entries the range is empty, and only the
    // new count and the extra entries follow.
    const uint8_t *directory = archive->Entry(0);
    copy.insert(copy.end(), directory, directory + static_cast<size_t>(archive->entryCount) * kEntrySize);
    for (const std::vector<uint8_t> &entry : entries)
        copy.insert(copy.end(), entry.begin(), entry.end());

    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(copy.data()), static_cast<std::streamsize>(copy.size()));
    file.close();
    // False when target could not be opened, written or flushed.
    return static_cast<bool>(file);
}
