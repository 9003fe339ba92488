#include "tools/vdisk/ArchiveWriter.h"

#include "vdisk/VirtualDisk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <zlib.h>

namespace {

constexpr uint64_t kLargestArchive = UINT32_MAX;

void CheckName(const std::string &name)
{
    if (name.size() > kMaxMemberNameLength)
        throw std::invalid_argument("member name longer than 43 characters: " + name);
    if (name.find('\0') != std::string::npos)
        throw std::invalid_argument("member name holding a NUL byte");
}

void AppendU32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendU16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// A zlib stream kept for the thread and reset for each member: the bytes of
// zlib's compress() at its default level, without setting up and freeing
// the compressor's quarter megabyte of state for every member (the fuzz
// targets build an archive of small members for every input).
class Deflater {
public:
    Deflater() : ready_(deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK) {}
    ~Deflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // The stream ready for a new member; null when zlib had no memory.
    z_stream *Fresh() { return ready_ && deflateReset(&stream_) == Z_OK ? &stream_ : nullptr; }

private:
    z_stream stream_{};
    bool ready_;
};

std::vector<uint8_t> Compress(const std::vector<uint8_t> &data)
{
    thread_local Deflater deflater;
    z_stream *stream = deflater.Fresh();
    if (stream == nullptr)
        throw std::bad_alloc();
    // Members are at most 4 GiB long (checked before); packed bytes beyond
    // that could not be placed in the archive anyway.
    const uLong bound = std::min<uLong>(deflateBound(stream, uLong(data.size())), UINT32_MAX);
    std::vector<uint8_t> packed(bound);
    stream->next_in = const_cast<Bytef *>(data.data());
    stream->avail_in = uInt(data.size());
    stream->next_out = packed.data();
    stream->avail_out = uInt(bound);
    const int result = deflate(stream, Z_FINISH);
    if (result == Z_OK || result == Z_BUF_ERROR)
        throw std::length_error("archive larger than 4 GiB");
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib compress failed");
    packed.resize(stream->total_out);
    return packed;
}

// One member's directory fields; its stored bytes already sit at offset.
struct PlacedMember {
    const ArchiveMember *member;
    uint32_t offset;
    uint32_t storedSize;
};

void AppendEntry(std::vector<uint8_t> &out, const PlacedMember &placed)
{
    const ArchiveMember &member = *placed.member;
    AppendU16(out, 0);
    AppendU16(out, member.compress ? kStorageCompressed : 0);
    char name[sizeof VirtualDiskEntry::name] = {};
    std::memcpy(name, member.name.data(), member.name.size());
    out.insert(out.end(), name, name + sizeof name);
    AppendU32(out, uint32_t(member.data.size()));
    AppendU32(out, placed.storedSize);
    AppendU32(out, placed.offset);
    AppendU32(out, 0);
}

} // namespace

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember> &members)
{
    std::vector<uint8_t> out = {'V', 'L', 'D', 'X', 0, 0, 0, 0};
    std::vector<PlacedMember> placed;
    placed.reserve(members.size());
    for (const ArchiveMember &member : members) {
        CheckName(member.name);
        if (member.data.size() > kLargestArchive)
            throw std::length_error("member larger than 4 GiB: " + member.name);
        const uint32_t offset = uint32_t(out.size());
        if (member.compress) {
            const std::vector<uint8_t> packed = Compress(member.data);
            out.insert(out.end(), packed.begin(), packed.end());
        } else {
            out.insert(out.end(), member.data.begin(), member.data.end());
        }
        if (out.size() > kLargestArchive)
            throw std::length_error("archive larger than 4 GiB");
        placed.push_back({&member, offset, uint32_t(out.size() - offset)});
    }

    const uint32_t dataLength = uint32_t(out.size() - kVirtualDiskHeaderSize);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(dataLength >> (8 * i));
    AppendU32(out, uint32_t(members.size()));
    for (const PlacedMember &member : placed)
        AppendEntry(out, member);
    if (out.size() > kLargestArchive)
        throw std::length_error("archive larger than 4 GiB");
    return out;
}

bool WriteArchive(const std::string &path, const std::vector<ArchiveMember> &members)
{
    const std::vector<uint8_t> bytes = BuildArchive(members);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
