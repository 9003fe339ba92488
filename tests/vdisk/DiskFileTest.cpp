// The operations every mode shares, run over plain files, archive-direct
// members and archive-cached members (stored and compressed).
#include "ArchiveFixture.h"

#include <cstring>

namespace {

// One instance of the suite. label becomes the test name, and mode selects the access mode.
// compress asks for the member and the entry after it to be packed; only the cached-compressed
// instance sets it.
struct Source {
    const char *label;
    int32_t mode;
    bool compress;
};

class DiskFileModes : public ArchiveFixture, public testing::WithParamInterface<Source> {
protected:
    // Opens data as a plain file, or as a member between two others.
    void Open(const std::vector<uint8_t> &data)
    {
        const Source &source = GetParam();
        UseMode(source.mode);
        if (source.mode == PlainFiles) {
            const std::string path = temp_.file("member.bin");
            WriteFile(path, data);
            ASSERT_TRUE(DiskOpen(path.c_str(), "rb", file_));
            return;
        }
        // The member sits between two others, so a read that ran past its end would pick up a
        // neighbour's bytes instead of stopping.
        ASSERT_TRUE(OpenArchive({
            {"before.bin", Bytes("BEFORE\n"), false},
            {"member.bin", data, source.compress},
            {"after.bin", Bytes("AFTER\n"), source.compress},
        }));
        // The request "member" begins member.bin but not before.bin, so the prefix lookup skips
        // the first entry and lands on the middle one.
        ASSERT_TRUE(DiskOpen("member", "rb", file_));
    }

    void TearDown() override
    {
        // Only plain files hold a stream to release here. Closing is skipped when no stream is
        // held, as after a failed open.
        if (GetParam().mode == PlainFiles && file_.stream != nullptr)
            DiskClose(file_);
    }

    DiskFile file_{};
};

} // namespace

TEST_P(DiskFileModes, ReadsWholeElementsUpToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("0123456789")));
    char buffer[16] = {};
    EXPECT_EQ(DiskRead(buffer, 4, 2, file_), 2u);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    EXPECT_EQ(DiskTell(file_), 8);
    // At position 8 only two bytes remain, so asking for five one-byte elements returns 2.
    EXPECT_EQ(DiskRead(buffer, 1, 5, file_), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(DiskRead(buffer, 1, 1, file_), 0u);
    // An element size of 0 reads nothing and returns 0.
    EXPECT_EQ(DiskRead(buffer, 0, 1, file_), 0u);
}

TEST_P(DiskFileModes, ReadsEveryByteValueWithGetc)
{
    // 0xFF and 0x80 must come back as 255 and 128 rather than as negative chars, so that only -1
    // means the end of the data.
    ASSERT_NO_FATAL_FAILURE(Open({0x00, 0xFF, 0x80, 'A'}));
    EXPECT_EQ(DiskGetc(file_), 0x00);
    EXPECT_EQ(DiskGetc(file_), 0xFF);
    EXPECT_EQ(DiskGetc(file_), 0x80);
    EXPECT_EQ(DiskGetc(file_), 'A');
    EXPECT_EQ(DiskTell(file_), 4);
    EXPECT_EQ(DiskGetc(file_), -1);
}

TEST_P(DiskFileModes, SeeksFromTheStartTheCurrentPositionAndToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("abcdefghij")));
    // Origins 0, 1 and 2 count from the start, the current position and the end. Offset 0 from the
    // end gives 10; then 3; then 3 + 2 - 1 = 4, and byte 4 is 'e'.
    EXPECT_EQ(DiskSeek(file_, 0, 2), 0);
    EXPECT_EQ(DiskTell(file_), 10);
    EXPECT_EQ(DiskSeek(file_, 3, 0), 0);
    EXPECT_EQ(DiskTell(file_), 3);
    EXPECT_EQ(DiskSeek(file_, 2, 1), 0);
    EXPECT_EQ(DiskSeek(file_, -1, 1), 0);
    EXPECT_EQ(DiskTell(file_), 4);
    EXPECT_EQ(DiskGetc(file_), 'e');
}

TEST_P(DiskFileModes, ASeekBeforeTheStartFailsAndLeavesThePosition)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("abcdefghij")));
    ASSERT_EQ(DiskSeek(file_, 3, 0), 0);
    EXPECT_EQ(DiskSeek(file_, -1, 0), -1);
    // From position 3, an offset of -4 would land at -1 and is refused.
    EXPECT_EQ(DiskSeek(file_, -4, 1), -1);
    EXPECT_EQ(DiskTell(file_), 3);
    // An unknown origin fails on plain files and changes nothing in the archive.
    EXPECT_EQ(DiskSeek(file_, 1, 7), GetParam().mode == PlainFiles ? -1 : 0);
    EXPECT_EQ(DiskTell(file_), 3);
}

TEST_P(DiskFileModes, ASeekPastTheEndLeavesNothingToRead)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("abc")));
    // Seeking beyond the 3-byte end succeeds and reports the new position; only the reads that
    // follow find nothing.
    EXPECT_EQ(DiskSeek(file_, 100, 0), 0);
    EXPECT_EQ(DiskTell(file_), 100);
    char buffer[81];
    EXPECT_EQ(DiskRead(buffer, 1, 1, file_), 0u);
    EXPECT_EQ(DiskGetc(file_), -1);
    EXPECT_EQ(DiskGets(buffer, 80, file_), nullptr);
}

TEST_P(DiskFileModes, ReadsLinesTheWayTheModeDeliversThem)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("first\r\nsecond\n\r\nlast")));
    // Plain files keep the line ending; archive-direct drops the LF and keeps
    // a CR; archive-cached drops both.
    const std::vector<std::string> expected[] = {
        {"first\r\n", "second\n", "\r\n", "last"},
        {"first\r", "second", "\r", "last"},
        {"first", "second", "", "last"},
    };
    // Positions are the same in every mode and count file bytes: "first\r\n" is 7, "second\n"
    // brings it to 14, "\r\n" to 16, and "last" ends at 20.
    const int32_t positions[] = {7, 14, 16, 20};
    char buffer[81];
    for (size_t line = 0; line < 4; ++line) {
        ASSERT_EQ(DiskGets(buffer, 80, file_), buffer) << line;
        // The rows are indexed by mode, so PlainFiles, ArchiveDirect and ArchiveCached must have
        // the values 0, 1 and 2, in that order.
        EXPECT_EQ(std::string(buffer), expected[GetParam().mode][line]);
        EXPECT_EQ(DiskTell(file_), positions[line]);
    }
    EXPECT_EQ(DiskGets(buffer, 80, file_), nullptr);
}

TEST_P(DiskFileModes, ClosesWithTheModesResult)
{
    ASSERT_NO_FATAL_FAILURE(Open(Bytes("x")));
    // Plain files close with 0 and archive modes with 1.
    EXPECT_EQ(DiskClose(file_), GetParam().mode == PlainFiles ? 0 : 1);
}

// The lambda turns each label into the instance's name, as in
// AllModes/DiskFileModes.ReadsWholeElementsUpToTheEnd/Plain.
INSTANTIATE_TEST_SUITE_P(AllModes, DiskFileModes,
                         testing::Values(Source{"Plain", PlainFiles, false},
                                         Source{"Direct", ArchiveDirect, false},
                                         Source{"CachedStored", ArchiveCached, false},
                                         Source{"CachedCompressed", ArchiveCached, true}),
                         [](const auto &info) { return std::string(info.param.label); });
