/*
 * Checks that each disk-file operation returns its failure value when the file cannot be served.
 * The cases are an archive mode with no archive open, an archive mode after the archive was
 * closed, a mode value outside the known ones, and plain files that failed to open or were closed
 * already. Across these cases the failures differ only in DiskClose: it gives 0 in archive and
 * unknown modes and EOF for plain files.
 */
#include "ArchiveFixture.h"
#include "vdisk/FileAccess.h"

namespace {

using DiskFileFailureTest = ArchiveFixture;

// Every operation gives its failure value, and nothing ends the process.
void ExpectEveryOperationFails(DiskFile &file, const char *what)
{
    // The buffer is one byte larger than the 80 that DiskGets is given.
    char buffer[81];
    EXPECT_FALSE(DiskOpen("a.txt", "rb", file)) << what;
    EXPECT_EQ(DiskRead(buffer, 1, 1, file), 0u) << what;
    EXPECT_EQ(DiskGets(buffer, 80, file), nullptr) << what;
    EXPECT_EQ(DiskSeek(file, 0, 0), -1) << what;
    EXPECT_EQ(DiskTell(file), -1) << what;
    EXPECT_EQ(DiskGetc(file), -1) << what;
    // Archive and unknown modes report a close that had nothing to close as 0, unlike plain files,
    // which give EOF.
    EXPECT_EQ(DiskClose(file), 0) << what;
}

} // namespace

TEST_F(DiskFileFailureTest, ArchiveModesFailWhileNoArchiveIsOpen)
{
    for (int32_t mode : {ArchiveDirect, ArchiveCached}) {
        UseMode(mode);
        DiskFile file{};
        file.buffer = 1; // even a file that looks open
        ExpectEveryOperationFails(file, mode == ArchiveDirect ? "direct" : "cached");
    }
}

TEST_F(DiskFileFailureTest, ArchiveModesFailOnceTheArchiveIsClosed)
{
    // Opening and closing a member in both modes first shows that the later failures come from the
    // closed archive, not from a mode that never worked.
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abc"), false}}));
    for (int32_t mode : {ArchiveDirect, ArchiveCached}) {
        UseMode(mode);
        DiskFile file{};
        ASSERT_TRUE(DiskOpen("a.txt", "rb", file));
        DiskClose(file);
    }
    CloseVirtualDisk();
    for (int32_t mode : {ArchiveDirect, ArchiveCached}) {
        UseMode(mode);
        DiskFile file{};
        ExpectEveryOperationFails(file, mode == ArchiveDirect ? "direct" : "cached");
    }
}

TEST_F(DiskFileFailureTest, AnUnknownModeFailsEverything)
{
    ASSERT_TRUE(OpenArchive({{"a.txt", Bytes("abc"), false}}));
    for (int32_t mode : {3, -1, 127}) {
        UseMode(ArchiveDirect);
        // Writing Mode directly after UseMode has prepared the rest gives a value that none of the
        // known modes use.
        TheFileAccess.Mode = mode;
        DiskFile file{};
        ExpectEveryOperationFails(file, "unknown mode");
    }
}

TEST_F(DiskFileFailureTest, PlainFilesThatCannotBeOpenedOrAreNotOpen)
{
    UseMode(PlainFiles);
    DiskFile file{};
    EXPECT_FALSE(DiskOpen(temp_.file("missing.lws").c_str(), "rt", file));
    // A failed open leaves no stream, so every later call must take its failure path.
    EXPECT_EQ(file.stream, nullptr);
    char buffer[81];
    EXPECT_EQ(DiskRead(buffer, 1, 1, file), 0u);
    EXPECT_EQ(DiskGets(buffer, 80, file), nullptr);
    EXPECT_EQ(DiskSeek(file, 0, 0), -1);
    EXPECT_EQ(DiskTell(file), -1);
    EXPECT_EQ(DiskGetc(file), -1);
    EXPECT_EQ(DiskClose(file), EOF);
}

TEST_F(DiskFileFailureTest, APlainFileClosedTwiceIsClosedOnce)
{
    UseMode(PlainFiles);
    const std::string path = temp_.file("scene.lws");
    WriteFile(path, "LWSC\n");
    DiskFile file{};
    ASSERT_TRUE(DiskOpen(path.c_str(), "rt", file));
    EXPECT_EQ(DiskClose(file), 0);
    // The second close finds nothing to close and gives EOF, as a file that never opened does.
    EXPECT_EQ(DiskClose(file), EOF);
}
