/*
 * Exercises the cached access mode, where each opened archive member is loaded whole into one of
 * two shared caching buffers and read from there. Each test builds an archive through the fixture
 * and opens members with DiskOpen. It then checks which buffer the handle holds, the busy counters
 * in TheFileAccess, and what DiskRead, DiskGets, DiskGetc, DiskSeek and DiskTell return. Death
 * tests expect exit code 1 and a message when a stored member finds no free buffer, a member is
 * too large or damaged, or a closed file is read.
 */
#include "ArchiveFixture.h"
#include "vdisk/FileAccess.h"

#include <cstring>
#include <functional>

namespace {

class ArchiveCachedTest : public ArchiveFixture {
protected:
    // Set in the constructor so the mode is in place before any test body opens an archive.
    ArchiveCachedTest() { UseMode(ArchiveCached); }

    // line_ has 81 bytes because a cached DiskGets can write 80 characters and a terminator
    // whatever capacity is passed, as ALongLineNeverFillsMoreThanEightyOneBytes shows; a null
    // result becomes "<null>" so end of file compares as a string.
    std::string Line(DiskFile &file)
    {
        char *text = DiskGets(line_, 80, file);
        return text ? std::string(text) : std::string("<null>");
    }

    // Three handles, so a test can hold both caching buffers and still try a third open.
    DiskFile first_{};
    DiskFile second_{};
    DiskFile third_{};
    char line_[81] = {};
};

using ArchiveCachedDeathTest = ArchiveCachedTest;

// Two stored and two compressed members; tests open them by stem ("scene", "cube"), and DiskOpen
// finds the full names.
std::vector<ArchiveMember> FourMembers()
{
    return {
        {"scene.lws", Bytes("LWSC scene"), false},
        {"cube.lwo", Bytes("FORM cube"), true},
        {"ball.lwo", Bytes("FORM ball"), false},
        {"cone.lwo", Bytes("FORM cone"), true},
    };
}

// Sized by file.size and read from offset 0, so it moves the handle's position to the member's
// end.
std::string Contents(DiskFile &file)
{
    std::string text(file.size, '\0');
    DiskSeek(file, 0, 0);
    DiskRead(text.data(), 1, text.size(), file);
    return text;
}

} // namespace

// The first open takes buffer 1 and the second buffer 2; closing the first frees buffer 1 for the
// next open, while the second file's bytes stay intact.
TEST_F(ArchiveCachedTest, TwoOpenFilesHoldOneBufferEach)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    ASSERT_TRUE(DiskOpen("scene", "rt", first_));
    ASSERT_TRUE(DiskOpen("cube", "rb", second_));
    EXPECT_EQ(first_.buffer, 1);
    EXPECT_EQ(second_.buffer, 2);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 1u);
    EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 1u);
    EXPECT_EQ(Contents(first_), "LWSC scene");
    EXPECT_EQ(Contents(second_), "FORM cube");

    EXPECT_EQ(DiskClose(first_), 1);
    EXPECT_EQ(first_.buffer, 0);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
    // The freed buffer 1 is handed out again, so third_ gets 1 while second_ keeps reading cube
    // from buffer 2.
    ASSERT_TRUE(DiskOpen("ball", "rb", third_));
    EXPECT_EQ(third_.buffer, 1);
    EXPECT_EQ(Contents(third_), "FORM ball");
    EXPECT_EQ(Contents(second_), "FORM cube");
}

// After close the handle's buffer is 0, so closing it a second time still returns 1 and leaves
// buffer 1, now held by second_, busy.
TEST_F(ArchiveCachedTest, ClosingTwiceLeavesTheBufferOfTheNextFile)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    ASSERT_TRUE(DiskOpen("scene", "rt", first_));
    DiskClose(first_);
    ASSERT_TRUE(DiskOpen("ball", "rb", second_));
    ASSERT_EQ(second_.buffer, 1);
    EXPECT_EQ(DiskClose(first_), 1);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 1u);
}

// With buffers 1 and 2 held, opening a stored member ends the process instead of returning false.
TEST_F(ArchiveCachedDeathTest, AThirdStoredMemberFindsNoBuffer)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    ASSERT_TRUE(DiskOpen("scene", "rt", first_));
    ASSERT_TRUE(DiskOpen("cube", "rb", second_));
    EXPECT_EXIT(DiskOpen("ball", "rb", third_), testing::ExitedWithCode(1),
                "Error: You Want To Access Caching Buffor Which Is Already Being Used");
}

// When no buffer is free, a compressed match gives way and the search moves to the next entry of
// that name; here it is compressed too, so the open returns false and the busy files keep their
// contents.
TEST_F(ArchiveCachedTest, ACompressedMemberFindingNoBufferGivesWayToTheNextMatch)
{
    ASSERT_TRUE(OpenArchive({
        {"busy1", Bytes("1"), false},
        {"busy2", Bytes("2"), false},
        {"dup.lwo", Bytes("first"), true},
        {"dup.lwo", Bytes("second"), true},
    }));
    // With a free buffer the first match wins.
    ASSERT_TRUE(DiskOpen("dup", "rb", first_));
    EXPECT_EQ(Contents(first_), "first");
    DiskClose(first_);

    ASSERT_TRUE(DiskOpen("busy1", "rb", first_));
    ASSERT_TRUE(DiskOpen("busy2", "rb", second_));
    EXPECT_FALSE(DiskOpen("dup", "rb", third_));
    EXPECT_EQ(Contents(first_), "1");
    EXPECT_EQ(Contents(second_), "2");
}

// Same layout with the second dup.lwo stored: the search reaches it, and a stored member finding
// no buffer ends the process.
TEST_F(ArchiveCachedDeathTest, ACompressedMemberFindingNoBufferLeadsToAStoredMatch)
{
    ASSERT_TRUE(OpenArchive({
        {"busy1", Bytes("1"), false},
        {"busy2", Bytes("2"), false},
        {"dup.lwo", Bytes("packed"), true},
        {"dup.lwo", Bytes("stored"), false},
    }));
    ASSERT_TRUE(DiskOpen("busy1", "rb", first_));
    ASSERT_TRUE(DiskOpen("busy2", "rb", second_));
    EXPECT_EXIT(DiskOpen("dup", "rb", third_), testing::ExitedWithCode(1),
                "Error: You Want To Access Caching Buffor Which Is Already Being Used");
}

// A member of exactly kCacheBufferSize bytes fits in either storage form; the last byte is 'z', so
// reading it proves the whole member arrived.
TEST_F(ArchiveCachedTest, AMemberFillingTheWholeBufferOpens)
{
    std::vector<uint8_t> data(kCacheBufferSize, 'a');
    data.back() = 'z';
    ASSERT_TRUE(OpenArchive({{"full.lwo", data, true}, {"full.txt", data, false}}));
    for (const char *name : {"full.lwo", "full.txt"}) {
        DiskFile file{};
        ASSERT_TRUE(DiskOpen(name, "rb", file)) << name;
        EXPECT_EQ(file.size, kCacheBufferSize);
        // Seeking 1 back from the end (whence 2) and to the last byte from the start both return
        // 0; the getc after 'z' gives -1.
        ASSERT_EQ(DiskSeek(file, -1, 2), 0);
        ASSERT_EQ(DiskSeek(file, kCacheBufferSize - 1, 0), 0);
        EXPECT_EQ(DiskGetc(file), 'z');
        EXPECT_EQ(DiskGetc(file), -1);
        DiskClose(file);
    }
}

// One byte over the buffer size ends the process whether the member is compressed or stored.
TEST_F(ArchiveCachedDeathTest, AMemberLargerThanABufferEndsTheProcess)
{
    const std::vector<uint8_t> data(kCacheBufferSize + 1, 'a');
    for (bool compress : {true, false}) {
        ASSERT_TRUE(OpenArchive({{"big.lwo", data, compress}}));
        EXPECT_EXIT(DiskOpen("big.lwo", "rb", first_), testing::ExitedWithCode(1),
                    "Error: The File Size Is Too Large To Be Cached While Loading")
            << compress;
        CloseVirtualDisk();
    }
}

// The packed size has its own limit: noise of exactly kCacheBufferSize passes the unpacked limit,
// but its stream is longer.
TEST_F(ArchiveCachedDeathTest, APackedSizeAboveTheStagingBufferEndsTheProcess)
{
    // Noise does not shrink: its zlib stream is longer than the data.
    const std::vector<uint8_t> bytes =
        BuildArchive({{"noise.bin", NoiseBytes(kCacheBufferSize), true}});
    // Checks the premise, since a stream that fit would never reach the packed-size check.
    ASSERT_GT(GetU32(bytes, EntryOffset(bytes, 0) + kEntryPackedSize), kCacheBufferSize);
    ASSERT_TRUE(OpenArchiveBytes(bytes));
    EXPECT_EXIT(DiskOpen("noise.bin", "rb", first_), testing::ExitedWithCode(1),
                "Error: The Packed File Size Is Too Large To Be Cached While Loading");
}

// Each case damages a copy of a good one-member archive and expects the open to exit with the
// case's message. The member's zlib stream starts at byte 8, after the header, and is packed bytes
// long, so 8 + packed - 1 is its last byte, part of the checksum.
TEST_F(ArchiveCachedDeathTest, DamagedCompressedMembersEndTheProcess)
{
    const std::string text = SceneLikeText(20000);
    const std::vector<uint8_t> good = BuildArchive({{"scene.lws", Bytes(text), true}});
    const size_t entry = EntryOffset(good, 0);
    const uint32_t packed = GetU32(good, entry + kEntryPackedSize);
    using Damage = std::function<void(std::vector<uint8_t> &)>;
    struct Case {
        const char *what;
        Damage damage;
        const char *message;
    };
    // Four cases break the stream and give the uncompress message; two keep the stream but set the
    // directory's unpacked size one off the real length, which gives the size message instead.
    const Case cases[] = {
        {"corrupt deflate data", [](auto &b) { std::memset(b.data() + 8 + 100, 0xFF, 64); },
         "Can't UnCompress File"},
        {"wrong checksum", [&](auto &b) { b[8 + packed - 1] ^= 0x55; }, "Can't UnCompress File"},
        {"bad zlib header", [](auto &b) { b[8] = 0x00; }, "Can't UnCompress File"},
        {"stream cut short", [&](auto &b) { PutU32(b, entry + kEntryPackedSize, packed / 2); },
         "Can't UnCompress File"},
        {"size below the contents",
         [&](auto &b) { PutU32(b, entry + kEntryUnpackedSize, uint32_t(text.size() - 1)); },
         "Unpacked Size Is Not Equal"},
        {"size above the contents",
         [&](auto &b) { PutU32(b, entry + kEntryUnpackedSize, uint32_t(text.size() + 1)); },
         "Unpacked Size Is Not Equal"},
    };
    for (const Case &c : cases) {
        // A fresh copy each time so one case's damage never carries into the next.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ASSERT_TRUE(OpenArchiveBytes(bytes)) << c.what;
        EXPECT_EXIT(DiskOpen("scene.lws", "rt", first_), testing::ExitedWithCode(1),
                    std::string("Error: ") + c.message)
            << c.what;
        CloseVirtualDisk();
    }
}

TEST_F(ArchiveCachedDeathTest, AStreamLongerThanTheBufferEndsTheProcess)
{
    // The directory claims 10 bytes; the stream inflates past the buffer.
    std::vector<uint8_t> bytes =
        BuildArchive({{"huge.lws", std::vector<uint8_t>(kCacheBufferSize + 4096, 'a'), true}});
    // Only the size field changes: the stream stays valid but inflates to kCacheBufferSize + 4096
    // bytes, and the open ends with the uncompress message.
    PutU32(bytes, EntryOffset(bytes, 0) + kEntryUnpackedSize, 10);
    ASSERT_TRUE(OpenArchiveBytes(bytes));
    EXPECT_EXIT(DiskOpen("huge.lws", "rt", first_), testing::ExitedWithCode(1),
                "Error: Can't UnCompress File");
}

// A stored member of zero bytes does not open, and no buffer is left busy.
TEST_F(ArchiveCachedTest, AnEmptyStoredMemberDoesNotOpen)
{
    ASSERT_TRUE(OpenArchive({{"empty.txt", {}, false}}));
    EXPECT_FALSE(DiskOpen("empty.txt", "rt", first_));
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
}

// A compressed member of zero bytes does open, with size 0; each read gives its end value (0,
// null, -1) and close returns 1.
TEST_F(ArchiveCachedTest, AnEmptyCompressedMemberOpensWithNothingToRead)
{
    ASSERT_TRUE(OpenArchive({{"empty.txt", {}, true}}));
    ASSERT_TRUE(DiskOpen("empty.txt", "rt", first_));
    EXPECT_EQ(first_.size, 0u);
    char byte;
    EXPECT_EQ(DiskRead(&byte, 1, 1, first_), 0u);
    EXPECT_EQ(DiskGets(line_, 80, first_), nullptr);
    EXPECT_EQ(DiskGetc(first_), -1);
    EXPECT_EQ(DiskClose(first_), 1);
}

// An unknown name, and an empty name in an empty archive, both return false.
TEST_F(ArchiveCachedTest, NothingOpensWhenTheNameIsMissing)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    EXPECT_FALSE(DiskOpen("missing.lwo", "rb", first_));
    ASSERT_TRUE(OpenArchive({}));
    EXPECT_FALSE(DiskOpen("", "rb", first_));
}

// Cached DiskGets drops CR LF and moves past both: "LWSC\r\n" ends at 6, the blank line at 8, and
// 79 w's plus CR LF at 8 + 81 = 89.
TEST_F(ArchiveCachedTest, LinesEndingInCarriageReturnLineFeedLoseBoth)
{
    const std::string longest(79, 'w');
    ASSERT_TRUE(
        OpenArchive({{"scene.lws", Bytes("LWSC\r\n\r\n" + longest + "\r\nlast\r\n"), true}}));
    ASSERT_TRUE(DiskOpen("scene.lws", "rt", first_));
    EXPECT_EQ(Line(first_), "LWSC");
    EXPECT_EQ(DiskTell(first_), 6);
    EXPECT_EQ(Line(first_), "");
    EXPECT_EQ(DiskTell(first_), 8);
    EXPECT_EQ(Line(first_), longest);
    EXPECT_EQ(DiskTell(first_), 89);
    EXPECT_EQ(Line(first_), "last");
    EXPECT_EQ(Line(first_), "<null>");
}

// A bare LF is dropped too: "LWSC\n" is 5 bytes and "AmbIntensity 0.5\n" 17 more, reaching 22; the
// empty line adds 1 and "end", which has no line ending, reaches 26.
TEST_F(ArchiveCachedTest, LinesEndingInLineFeedKeepTheirText)
{
    ASSERT_TRUE(OpenArchive({{"scene.lws", Bytes("LWSC\nAmbIntensity 0.5\n\nend"), false}}));
    ASSERT_TRUE(DiskOpen("scene.lws", "rt", first_));
    EXPECT_EQ(Line(first_), "LWSC");
    EXPECT_EQ(Line(first_), "AmbIntensity 0.5");
    EXPECT_EQ(DiskTell(first_), 22);
    EXPECT_EQ(Line(first_), "");
    EXPECT_EQ(Line(first_), "end");
    EXPECT_EQ(DiskTell(first_), 26);
}

// The capacity passed does not bound a cached read: with 10 it still copies 80 e's and a
// terminator, 81 bytes, leaving the rest untouched. A line stops at 80 characters, so the CR LF
// after the e's reads next as an empty line ending at 82, and the 200 L's return as 80, 80 and 40.
TEST_F(ArchiveCachedTest, ALongLineNeverFillsMoreThanEightyOneBytes)
{
    const std::string longLine(200, 'L');
    ASSERT_TRUE(
        OpenArchive({{"long.lws", Bytes(std::string(80, 'e') + "\r\n" + longLine), false}}));
    ASSERT_TRUE(DiskOpen("long.lws", "rt", first_));
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(DiskGets(buffer, 10, first_), buffer);
    EXPECT_EQ(std::string(buffer), std::string(80, 'e'));
    EXPECT_EQ(std::string(buffer + 81, sizeof buffer - 81), std::string(sizeof buffer - 81, '#'));
    // The line ending left over reads as an empty line.
    EXPECT_EQ(Line(first_), "");
    EXPECT_EQ(DiskTell(first_), 82);
    EXPECT_EQ(Line(first_), std::string(80, 'L'));
    EXPECT_EQ(Line(first_), std::string(80, 'L'));
    EXPECT_EQ(Line(first_), std::string(40, 'L'));
    EXPECT_EQ(Line(first_), "<null>");
}

// The NUL ends the returned string at "a", but the position passes the whole 5-byte line (a, NUL,
// b, CR, LF), so the next line reads whole.
TEST_F(ArchiveCachedTest, ANulInsideALineDoesNotLoseThePlace)
{
    ASSERT_TRUE(OpenArchive({{"odd.lws", Bytes(std::string("a\0b\r\nnext\r\n", 11)), false}}));
    ASSERT_TRUE(DiskOpen("odd.lws", "rt", first_));
    EXPECT_EQ(Line(first_), "a");
    EXPECT_EQ(DiskTell(first_), 5);
    EXPECT_EQ(Line(first_), "next");
}

// big.txt leaves 1000 X bytes in buffer 1; small.txt reuses it, and reads must stop at its 2 bytes
// rather than reach the leftover X's.
TEST_F(ArchiveCachedTest, ReadsStopAtTheMembersEndNotTheBuffers)
{
    ASSERT_TRUE(OpenArchive(
        {{"big.txt", std::vector<uint8_t>(1000, 'X'), false}, {"small.txt", Bytes("ab"), false}}));
    ASSERT_TRUE(DiskOpen("big.txt", "rb", first_));
    DiskClose(first_);
    ASSERT_TRUE(DiskOpen("small.txt", "rb", first_));
    ASSERT_EQ(first_.buffer, 1);
    char buffer[16] = {};
    EXPECT_EQ(DiskRead(buffer, 1, 10, first_), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(DiskGetc(first_), -1);
    ASSERT_EQ(DiskSeek(first_, 0, 0), 0);
    EXPECT_EQ(Line(first_), "ab");
    EXPECT_EQ(DiskRead(buffer, 4, 1, first_), 0u);
}

// Reading through a closed or never-opened handle ends the process with the closed-file message,
// from each of the three read calls and even for a zero-sized read.
TEST_F(ArchiveCachedDeathTest, ReadingAClosedFileEndsTheProcess)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    ASSERT_TRUE(DiskOpen("scene", "rt", first_));
    DiskClose(first_);
    char buffer[81];
    const char *message = "Error: You Want To Read A Cached File Which Is Already Closed";
    EXPECT_EXIT(DiskRead(buffer, 1, 1, first_), testing::ExitedWithCode(1), message);
    EXPECT_EXIT(DiskGets(buffer, 80, first_), testing::ExitedWithCode(1), message);
    EXPECT_EXIT(DiskGetc(first_), testing::ExitedWithCode(1), message);
    DiskFile neverOpened{};
    EXPECT_EXIT(DiskRead(buffer, 0, 0, neverOpened), testing::ExitedWithCode(1), message);
}

// Seek and tell still use the size kept in the handle after close: the end of the 10-byte scene
// reports 10.
TEST_F(ArchiveCachedTest, SeeksAndTellsStillWorkOnAClosedFile)
{
    ASSERT_TRUE(OpenArchive(FourMembers()));
    ASSERT_TRUE(DiskOpen("scene", "rt", first_));
    DiskClose(first_);
    EXPECT_EQ(DiskSeek(first_, 0, 2), 0);
    EXPECT_EQ(DiskTell(first_), 10);
}
