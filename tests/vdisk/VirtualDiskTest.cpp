/*
 * Checks how an archive file is opened into the shared disk state and how members are found by
 * name. Archives are built in memory and handed to the fixture to open; the tests then read back
 * TheFileAccess.Disk. The layout is an 8-byte header with a four-byte magic and a 32-bit data
 * length, which places the directory after the data. The directory holds an entry count followed
 * by 64-byte entries, which are kept byte for byte. Lookups match a case-sensitive prefix. Every
 * refused archive must leave the disk closed with no entry table.
 */
#include "ArchiveFixture.h"
#include "display/DisplayState.h"
#include "vdisk/FileAccess.h"

#include <cstring>
#include <functional>

namespace {

using VirtualDiskTest = ArchiveFixture;

// Two names share the prefix "abc", so a lookup must pick the first of them; the third member is
// stored compressed.
std::vector<ArchiveMember> ThreeMembers()
{
    return {
        {"abc.lwo", Bytes("object"), false},
        {"abc.jpg", Bytes("image"), false},
        {"flare.jpg", Bytes(std::string(300, 'f')), true},
    };
}

} // namespace

TEST_F(VirtualDiskTest, OpensAnArchiveAndKeepsItsDirectory)
{
    const std::vector<uint8_t> bytes = BuildArchive(ThreeMembers());
    ASSERT_TRUE(OpenArchiveBytes(bytes));
    const VirtualDisk &disk = TheFileAccess.Disk;
    EXPECT_EQ(disk.opened, 1);
    EXPECT_NE(disk.stream, nullptr);
    ASSERT_EQ(disk.entryCount, 3u);
    EXPECT_EQ(disk.directoryOffset, int32_t(DirectoryOffset(bytes)));
    EXPECT_STREQ(disk.entries[2].name, "flare.jpg");
    EXPECT_EQ(disk.entries[2].storage, kStorageCompressed);
    EXPECT_EQ(disk.entries[2].unpackedSize, 300u);
    // The first member's data starts right after the 8-byte header.
    EXPECT_EQ(disk.entries[0].offset, 8u);
    // The loaded entries are the directory's 64-byte records, unchanged.
    EXPECT_EQ(0, std::memcmp(disk.entries, bytes.data() + EntryOffset(bytes, 0), 3 * 64));
}

TEST_F(VirtualDiskTest, FindsTheFirstEntryThatTheRequestBegins)
{
    ASSERT_TRUE(OpenArchive(ThreeMembers()));
    struct Case {
        const char *request;
        int32_t index;
    };
    // "abc" matches abc.lwo before abc.jpg, and an empty request matches the first entry. A
    // request that is longer than a name, or that differs in case, matches nothing.
    const Case cases[] = {
        {"abc", 0},   {"abc.jpg", 1},    {"abc.lwo", 0},   {"", 0},
        {"flare", 2}, {"Flare.jpg", -1}, {"abc.lwo2", -1}, {"missing", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindDiskEntry(c.request), c.index) << '"' << c.request << '"';
    // FindDiskEntryFrom begins its search at the given index: from 1, "abc" finds abc.jpg; from 2,
    // it finds nothing.
    EXPECT_EQ(FindDiskEntryFrom("abc", 1), 1);
    EXPECT_EQ(FindDiskEntryFrom("abc", 2), -1);
}

TEST_F(VirtualDiskTest, ARequestLongerThanTheNameFieldFindsNothing)
{
    // A 43-character name still matches itself, while 44 or more characters match nothing, however
    // long the request.
    ASSERT_TRUE(OpenArchive({{std::string(43, 'n'), Bytes("x"), false}}));
    EXPECT_EQ(FindDiskEntry(std::string(43, 'n').c_str()), 0);
    EXPECT_EQ(FindDiskEntry(std::string(44, 'n').c_str()), -1);
    EXPECT_EQ(FindDiskEntry(std::string(200, 'n').c_str()), -1);
}

TEST_F(VirtualDiskTest, AnArchiveWithoutEntriesOpensAndFindsNothing)
{
    ASSERT_TRUE(OpenArchive({}));
    EXPECT_EQ(TheFileAccess.Disk.entryCount, 0u);
    EXPECT_EQ(TheFileAccess.Disk.directoryOffset, 8);
    // With no entries, even the empty request finds nothing.
    EXPECT_EQ(FindDiskEntry(""), -1);
    EXPECT_EQ(FindDiskEntry("abc"), -1);
}

TEST_F(VirtualDiskTest, TheDirectoryMayLieAnywhereAfterTheHeader)
{
    // dataLength 0: the directory right after the header, the member behind it.
    std::vector<uint8_t> bytes = {'V', 'L', 'D', 'X', 0, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint8_t> entry(64, 0);
    std::memcpy(entry.data() + 4, "late.txt", 8);
    PutU32(entry, kEntryUnpackedSize, 4);
    // The 8-byte header and the 4-byte count put the entry at 12, so the member's data begins at
    // 12 + 64 = 76.
    PutU32(entry, kEntryOffset, uint32_t(bytes.size() + 64));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    ASSERT_TRUE(OpenArchiveBytes(bytes));
    EXPECT_EQ(TheFileAccess.Disk.directoryOffset, 8);
    EXPECT_EQ(FindDiskEntry("late"), 0);
}

TEST_F(VirtualDiskTest, RefusesMissingDamagedAndTruncatedArchives)
{
    const std::vector<uint8_t> good = BuildArchive(ThreeMembers());
    using Damage = std::function<void(std::vector<uint8_t> &)>;
    struct Case {
        const char *what;
        Damage damage;
    };
    const Case cases[] = {
        {"wrong magic", [](auto &b) { b[3] = 'x'; }},
        {"lower-case magic", [](auto &b) { b[0] = 'v'; }},
        {"shorter than the magic", [](auto &b) { b.resize(3); }},
        {"no data length", [](auto &b) { b.resize(6); }},
        {"directory past the end", [](auto &b) { PutU32(b, 4, uint32_t(b.size())); }},
        {"huge data length", [](auto &b) { PutU32(b, 4, 0xFFFFFFFFu); }},
        {"no entry count", [](auto &b) { b.resize(DirectoryOffset(b) + 2); }},
        {"entry count past the end", [](auto &b) { PutU32(b, DirectoryOffset(b), 4); }},
        {"huge entry count", [](auto &b) { PutU32(b, DirectoryOffset(b), 0xFFFFFFFFu); }},
        {"last entry cut short", [](auto &b) { b.pop_back(); }},
        {"member offset past the end",
         [](auto &b) { PutU32(b, EntryOffset(b, 1) + kEntryOffset, uint32_t(b.size())); }},
        {"stored member running past the end",
         [](auto &b) { PutU32(b, EntryOffset(b, 0) + kEntryUnpackedSize, uint32_t(b.size())); }},
        {"offset and size wrapping past 4 GiB",
         [](auto &b) {
             // 0xFFFFFFF0 + 0x20 is 0x100000010; kept to 32 bits it would be 0x10, which lies
             // inside the file. Refusal is expected, so the end must not be computed with
             // wrap-around.
             PutU32(b, EntryOffset(b, 0) + kEntryOffset, 0xFFFFFFF0u);
             PutU32(b, EntryOffset(b, 0) + kEntryUnpackedSize, 0x20u);
         }},
        {"packed member running past the end",
         [](auto &b) { PutU32(b, EntryOffset(b, 2) + kEntryPackedSize, uint32_t(b.size())); }},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(OpenArchiveBytes(bytes)) << c.what;
        // A refused archive leaves the disk closed and without an entry table.
        EXPECT_EQ(TheFileAccess.Disk.opened, 0) << c.what;
        EXPECT_EQ(TheFileAccess.Disk.entries, nullptr) << c.what;
    }
}

TEST_F(VirtualDiskTest, ACompressedMemberMayClaimMoreThanTheFileHolds)
{
    // Only the stored bytes must lie inside the file.
    ASSERT_TRUE(OpenArchive({{"big.lws", std::vector<uint8_t>(100000, 'a'), true}}));
    EXPECT_EQ(TheFileAccess.Disk.entries[0].unpackedSize, 100000u);
}

TEST_F(VirtualDiskTest, RefusesAMissingFileOrAMissingName)
{
    EXPECT_FALSE(OpenVirtualDisk("/nonexistent/data.vdk"));
    // A null name is refused like a missing file, and neither call leaves the disk open.
    EXPECT_FALSE(OpenVirtualDisk(nullptr));
    EXPECT_EQ(TheFileAccess.Disk.opened, 0);
}

TEST_F(VirtualDiskTest, RefusesAFolder)
{
    // A folder is refused even though the path exists.
    EXPECT_FALSE(OpenVirtualDisk(temp_.path().c_str()));
}

TEST_F(VirtualDiskTest, ClosingTwiceIsHarmlessAndLeavesNothingToFind)
{
    ASSERT_TRUE(OpenArchive(ThreeMembers()));
    EXPECT_TRUE(CloseVirtualDisk());
    EXPECT_EQ(TheFileAccess.Disk.opened, 0);
    EXPECT_EQ(TheFileAccess.Disk.stream, nullptr);
    EXPECT_EQ(FindDiskEntry("abc"), -1);
    // A second close on a closed disk still reports success.
    EXPECT_TRUE(CloseVirtualDisk());
}
