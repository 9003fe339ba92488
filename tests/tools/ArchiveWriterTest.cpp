/*
 * Checks the archive writer by reading its output back by hand. An archive starts with the "VLDX"
 * tag and a little-endian 32-bit data length at offset 4, then holds member data from offset 8,
 * then a 32-bit member count, then one 64-byte directory entry per member. U32 and Entry decode
 * that layout. The tests compare members against zlib's compress and uncompress, and cover empty
 * archives, duplicate and overlong names, and writing to disk.
 */
#include "support/TempDir.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/VirtualDisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <zlib.h>

namespace {

// Reads a little-endian 32-bit value; bytes.at throws instead of reading past the end.
uint32_t U32(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 |
           uint32_t(bytes.at(at + 2)) << 16 | uint32_t(bytes.at(at + 3)) << 24;
}

// The directory begins 12 bytes past the data length: 4 bytes of tag, 4 of length, the data, then
// 4 of count. With a data length of 100, for example, entry 1 starts at 100 + 12 + 64 = 176. Only
// sizeof entry bytes are copied from there.
VirtualDiskEntry Entry(const std::vector<uint8_t> &bytes, uint32_t index)
{
    VirtualDiskEntry entry;
    std::memcpy(&entry, bytes.data() + U32(bytes, 4) + 12 + 64 * index, sizeof entry);
    return entry;
}

} // namespace

TEST(ArchiveWriter, LaysOutTheHeaderTheMembersAndTheDirectory)
{
    // The text member is compressed and the four-byte image member is stored as it is.
    const std::vector<uint8_t> text(5000, 't');
    const std::vector<uint8_t> image = {0xFF, 0xD8, 0xFF, 0xE0};
    const std::vector<uint8_t> bytes =
        BuildArchive({{"scene.lws", text, true}, {"flare.jpg", image, false}});

    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VLDX");
    const uint32_t dataLength = U32(bytes, 4);
    EXPECT_EQ(U32(bytes, dataLength + 8), 2u);
    // The file ends exactly after two 64-byte directory entries.
    EXPECT_EQ(bytes.size(), dataLength + 12 + 2 * 64);

    const VirtualDiskEntry scene = Entry(bytes, 0);
    EXPECT_EQ(scene.reserved, 0);
    EXPECT_EQ(scene.storage, kStorageCompressed);
    EXPECT_STREQ(scene.name, "scene.lws");
    // "scene.lws" is 9 characters and 35 zero bytes follow it, so the name field holds 44 bytes,
    // all padded with zeros.
    EXPECT_EQ(std::string(scene.name + 9, sizeof scene.name - 9), std::string(35, '\0'));
    EXPECT_EQ(scene.unpackedSize, 5000u);
    EXPECT_EQ(scene.offset, 8u);
    EXPECT_EQ(scene.position, 0u);
    std::vector<uint8_t> inflated(text.size());
    uLongf length = inflated.size();
    // Inflating exactly packedSize bytes from the entry's offset must give back the 5000 original
    // bytes.
    ASSERT_EQ(uncompress(inflated.data(), &length, bytes.data() + scene.offset, scene.packedSize),
              Z_OK);
    EXPECT_EQ(inflated, text);

    const VirtualDiskEntry flare = Entry(bytes, 1);
    EXPECT_EQ(flare.storage, 0);
    EXPECT_EQ(flare.unpackedSize, 4u);
    EXPECT_EQ(flare.packedSize, 4u);
    // The stored member follows the compressed one directly, and its last byte ends the data
    // region at dataLength + 8.
    EXPECT_EQ(flare.offset, 8 + scene.packedSize);
    EXPECT_EQ(flare.offset + 4, dataLength + 8);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + flare.offset, bytes.begin() + flare.offset + 4),
              image);
}

// One compressor serves every member in turn: each packed member is the
// stream zlib's compress() makes of it alone, empty members included.
TEST(ArchiveWriter, EveryCompressedMemberIsWhatCompressMakesOfIt)
{
    std::vector<uint8_t> counting(70000);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = uint8_t(i * 7 % 251);
    // The members include an empty one and a single byte, both compressed as well.
    const std::vector<std::vector<uint8_t>> contents = {counting, std::vector<uint8_t>(3000, 'a'), {}, {'x'}};
    std::vector<ArchiveMember> members;
    for (size_t i = 0; i < contents.size(); ++i)
        members.push_back({"member" + std::to_string(i), contents[i], true});
    const std::vector<uint8_t> bytes = BuildArchive(members);

    for (uint32_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        // compressBound gives enough room for compress to succeed on any input length.
        std::vector<uint8_t> expected(compressBound(uLong(contents[i].size())));
        uLongf length = expected.size();
        ASSERT_EQ(compress(expected.data(), &length, contents[i].data(), uLong(contents[i].size())), Z_OK);
        expected.resize(length);
        const VirtualDiskEntry entry = Entry(bytes, i);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + entry.offset, bytes.begin() + entry.offset + entry.packedSize),
                  expected);
    }
}

TEST(ArchiveWriter, AnArchiveWithoutMembersIsHeaderAndCount)
{
    // The tag, a zero data length and a zero count, with no data and no directory.
    const std::vector<uint8_t> expected = {'V', 'L', 'D', 'X', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(BuildArchive({}), expected);
}

TEST(ArchiveWriter, KeepsDuplicateNamesInOrder)
{
    const std::vector<uint8_t> bytes = BuildArchive({{"a", {'1'}, false}, {"a", {'2'}, false}});
    // Both entries named "a" are kept, in the order given.
    EXPECT_EQ(bytes[Entry(bytes, 0).offset], '1');
    EXPECT_EQ(bytes[Entry(bytes, 1).offset], '2');
}

TEST(ArchiveWriter, RefusesNamesTheDirectoryCannotHold)
{
    // 43 characters fit and 44 do not, which leaves room in the 44-byte name field for a
    // terminating zero. A name containing a zero byte is refused as well.
    EXPECT_NO_THROW(BuildArchive({{std::string(43, 'n'), {}, false}}));
    EXPECT_THROW(BuildArchive({{std::string(44, 'n'), {}, false}}), std::invalid_argument);
    EXPECT_THROW(BuildArchive({{std::string("a\0b", 3), {}, false}}), std::invalid_argument);
}

TEST(ArchiveWriter, WritesTheArchiveOrReportsThatItCannot)
{
    TempDir temp;
    const std::vector<ArchiveMember> members = {{"a.txt", {'a'}, true}};
    // The written file must match BuildArchive byte for byte. A missing directory gives false
    // rather than an exception.
    ASSERT_TRUE(WriteArchive(temp.file("a.vdk"), members));
    EXPECT_EQ(ReadFile(temp.file("a.vdk")), BuildArchive(members));
    EXPECT_FALSE(WriteArchive(temp.file("missing/a.vdk"), members));
}
