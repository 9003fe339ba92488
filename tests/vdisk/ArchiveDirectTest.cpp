/*
 * Exercises the direct access mode, where DiskOpen points the handle at the archive's directory
 * entry and reads come from the archive without a caching buffer. The tests show that only stored
 * members open and that the first name match decides. They also show that the position belongs to
 * the entry, so handles on one member share it, and that reads stop at the member's end. After
 * DiskClose clears the entry pointer, the tested calls return failure values instead of ending the
 * process.
 */
#include "ArchiveFixture.h"
#include "vdisk/FileAccess.h"

namespace {

class ArchiveDirectTest : public ArchiveFixture {
protected:
    ArchiveDirectTest() { UseMode(ArchiveDirect); }
    DiskFile file_{};
    char line_[81] = {};
};

} // namespace

// A compressed member is refused, and the entry pointer shows the slot opened, index 1 for
// cube.lwo.
TEST_F(ArchiveDirectTest, OpensOnlyStoredMembersThatExist)
{
    ASSERT_TRUE(
        OpenArchive({{"scene.lws", Bytes("LWSC"), true}, {"cube.lwo", Bytes("FORM"), false}}));
    EXPECT_FALSE(DiskOpen("scene.lws", "rt", file_));
    EXPECT_FALSE(DiskOpen("missing.lwo", "rb", file_));
    EXPECT_TRUE(DiskOpen("cube", "rb", file_));
    EXPECT_EQ(file_.entry, &TheFileAccess.Disk.entries[1]);
}

// Unlike cached mode, a compressed first match stops the search before the stored one.
TEST_F(ArchiveDirectTest, TheFirstMatchIsTakenEvenWhenItIsCompressed)
{
    ASSERT_TRUE(
        OpenArchive({{"dup.lwo", Bytes("packed"), true}, {"dup.lwo", Bytes("plain"), false}}));
    EXPECT_FALSE(DiskOpen("dup.lwo", "rb", file_));
}

// Opening resets the entry's position to 0, so the seek made before close does not survive.
TEST_F(ArchiveDirectTest, ReopeningAMemberStartsAgainAtItsBeginning)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abcdef"), false}}));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    ASSERT_EQ(DiskSeek(file_, 4, 0), 0);
    DiskClose(file_);
    EXPECT_EQ(file_.entry, nullptr);
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    EXPECT_EQ(DiskTell(file_), 0);
    EXPECT_EQ(DiskGetc(file_), 'a');
}

// Both handles point at one entry, so each getc advances the other: after 'a' and 'b' the position
// is 2.
TEST_F(ArchiveDirectTest, TwoFilesOnOneMemberShareItsPosition)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abcdef"), false}}));
    DiskFile other{};
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", other));
    EXPECT_EQ(DiskGetc(file_), 'a');
    EXPECT_EQ(DiskGetc(other), 'b');
    EXPECT_EQ(DiskTell(file_), 2);
}

// Reads are bounded by the member's size, 3, so b.txt's bytes never appear, and DiskGets ends at
// the member's end without a line ending.
TEST_F(ArchiveDirectTest, ReadsNeverRunIntoTheNextMember)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abc"), false}, {"b.txt", Bytes("XYZ\n"), false}}));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    char buffer[16] = {};
    EXPECT_EQ(DiskRead(buffer, 1, 10, file_), 3u);
    EXPECT_EQ(DiskGetc(file_), -1);
    ASSERT_EQ(DiskSeek(file_, 0, 0), 0);
    ASSERT_EQ(DiskGets(line_, 80, file_), line_);
    EXPECT_STREQ(line_, "abc");
    EXPECT_EQ(DiskTell(file_), 3);
}

TEST_F(ArchiveDirectTest, AnEmptyMemberOpensButHasNothingToRead)
{
    ASSERT_TRUE(OpenArchive({{"empty.txt", {}, false}}));
    ASSERT_TRUE(DiskOpen("empty.txt", "rb", file_));
    char byte;
    EXPECT_EQ(DiskRead(&byte, 1, 1, file_), 0u);
    EXPECT_EQ(DiskGets(line_, 80, file_), nullptr);
    EXPECT_EQ(DiskGetc(file_), -1);
}

// Here the capacity holds: 4 gives at most 3 characters, CR is kept and the LF is dropped, so
// "abcdef\r\nz" arrives as abc, def, \r, z with the position at 9.
TEST_F(ArchiveDirectTest, LinesLongerThanTheCapacityArriveInPieces)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abcdef\r\nz"), false}}));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    const char *pieces[] = {"abc", "def", "\r", "z"};
    for (const char *piece : pieces) {
        ASSERT_EQ(DiskGets(line_, 4, file_), line_);
        EXPECT_STREQ(line_, piece);
    }
    EXPECT_EQ(DiskGets(line_, 4, file_), nullptr);
    EXPECT_EQ(DiskTell(file_), 9);
}

// Capacities 1 and 0 leave no room beyond the terminator, so both return null without moving the
// position.
TEST_F(ArchiveDirectTest, ACapacityWithoutRoomForACharacterReadsNothing)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abc\n"), false}}));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    EXPECT_EQ(DiskGets(line_, 1, file_), nullptr);
    EXPECT_EQ(DiskGets(line_, 0, file_), nullptr);
    EXPECT_EQ(DiskTell(file_), 0);
}

TEST_F(ArchiveDirectTest, TheOpenEntryGivesTheSizeForAWholeMemberRead)
{
    // The image loader reads a texture whole into CacheBuffer2 this way, after
    // checking the size against the buffer.
    const std::vector<uint8_t> image = NoiseBytes(5000);
    ASSERT_TRUE(OpenArchive({{"flare.jpg", image, false}}));
    ASSERT_TRUE(DiskOpen("flare.jpg", "rb", file_));
    // The entry's unpackedSize gives the member's length; one item of that size is read, so the
    // read returns 1.
    const uint32_t size = file_.entry->unpackedSize;
    ASSERT_EQ(size, image.size());
    ASSERT_LE(size, kCacheBufferSize);
    EXPECT_EQ(DiskRead(TheFileAccess.CacheBuffer2, size, 1, file_), 1u);
    EXPECT_EQ(std::vector<uint8_t>(TheFileAccess.CacheBuffer2, TheFileAccess.CacheBuffer2 + size), image);
    EXPECT_EQ(DiskClose(file_), 1);
}

// Reads through a closed direct handle give 0, null or -1, and seek and tell give -1.
TEST_F(ArchiveDirectTest, ReadsAfterCloseGiveTheFailureValues)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abc"), false}}));
    ASSERT_TRUE(DiskOpen("a.txt", "rb", file_));
    DiskClose(file_);
    char byte;
    EXPECT_EQ(DiskRead(&byte, 1, 1, file_), 0u);
    EXPECT_EQ(DiskGets(line_, 80, file_), nullptr);
    EXPECT_EQ(DiskGetc(file_), -1);
    EXPECT_EQ(DiskSeek(file_, 0, 0), -1);
    EXPECT_EQ(DiskTell(file_), -1);
}

// Separate entries keep separate positions, so interleaved line reads stay in order, and seeking
// file_ to 1 leaves other at its end.
TEST_F(ArchiveDirectTest, TwoMembersReadInTurnEachKeepTheirPlace)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("a1\na2\na3"), false},
                             {"b.txt", Bytes("b1\nb2\nb3"), false}}));
    DiskFile other{};
    ASSERT_TRUE(DiskOpen("a.txt", "rt", file_));
    ASSERT_TRUE(DiskOpen("b.txt", "rt", other));
    std::string read;
    for (int turn = 0; turn < 3; ++turn) {
        for (DiskFile *file : {&file_, &other}) {
            ASSERT_EQ(DiskGets(line_, 80, *file), line_);
            read += line_;
            read += ' ';
        }
    }
    EXPECT_EQ(read, "a1 b1 a2 b2 a3 b3 ");
    ASSERT_EQ(DiskSeek(file_, 1, 0), 0);
    EXPECT_EQ(DiskGetc(file_), '1');
    EXPECT_EQ(DiskGetc(other), -1);
    EXPECT_EQ(DiskGetc(file_), '\n');
}
