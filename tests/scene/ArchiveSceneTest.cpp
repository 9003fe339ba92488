// Loading from the virtual disk: what differs from plain files.
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/SceneLoader.h"

#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>

namespace {

// A single four-sided polygon; the loader refuses it and ends the process with a one-line error
// naming the file.
const Bytes kQuadObject = LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), SurfaceNamesChunk({"S"}),
                                    PolygonsChunk({{{0, 1, 2, 3}, 1}})});

} // namespace

// Read in place, the error names the archive member the prefix search found, "quad.lwo"; read
// through the cache it names "quad" as asked, as the next test expects.
TEST(ArchiveSceneDeathTest, QuadrangleInPlaceIsReportedUnderItsMembersName)
{
    SceneData data(DataAccess::ArchiveDirect, {{"quad.lwo", kQuadObject}});
    ObjectNode node;
    EXPECT_EXIT(LoadObjectFile(node, "quad"), testing::ExitedWithCode(1), "^Error: quad\\.lwo\n$");
}

TEST(ArchiveSceneDeathTest, QuadrangleFromTheCacheIsReportedUnderTheNameAsked)
{
    SceneData data(DataAccess::ArchiveCached, {{"quad.lwo", kQuadObject}});
    ObjectNode node;
    EXPECT_EXIT(LoadObjectFile(node, "quad"), testing::ExitedWithCode(1), "^Error: quad\n$");
}

// In both archive modes "cube" finds cube.lwo by prefix, and both cache buffers are free again
// once loading ends.
TEST(ArchiveScene, ObjectsAreFoundByPrefixAndClosedAfterLoading)
{
    for (DataAccess access : {DataAccess::ArchiveDirect, DataAccess::ArchiveCached}) {
        SCOPED_TRACE(AccessName(access));
        SceneData data(access, {{"cube.lwo", SquareObject()}});
        ObjectNode node;
        EXPECT_EQ(LoadObjectFile(node, "cube"), kObjectLoaded);
        EXPECT_EQ(node.polygonCount, 2);
        EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
        EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 0u);

        ObjectNode missing;
        // A name with no member gives kObjectNoFile as a return value rather than ending the
        // process.
        EXPECT_EQ(LoadObjectFile(missing, "sphere.lwo"), kObjectNoFile);
    }
}

TEST(ArchiveScene, FailedLoadsCloseTheirFiles)
{
    SceneData data(DataAccess::ArchiveCached, {{"tags.lwo", LwobFile({Chunk("TAGS", {0, 0})})},
                                               {"cut.lwo", LwobFile({ByteWriter().Id("PNTS").U4(48).bytes()})}});
    ObjectNode tags;
    EXPECT_EQ(LoadObjectFile(tags, "tags.lwo"), kObjectUnknownChunk);
    ObjectNode cut;
    EXPECT_EQ(LoadObjectFile(cut, "cut.lwo"), kObjectReadError);
    // Neither failure leaves a cache buffer held.
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
    EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 0u);
}

TEST(ArchiveScene, AChunkRunningPastTheMemberStopsAtItsEndNotInTheNextMember)
{
    Bytes cut = SquareObject();
    // Ten bytes short, the last chunk now claims more data than the member holds, and the 0xEE
    // filler member behind it would supply those bytes to a reader that ignored the member's end.
    cut.resize(cut.size() - 10);
    // The form size still names the whole file; fix it for the cut one.
    const uint32_t formSize = static_cast<uint32_t>(cut.size() - 8);
    // Big-endian after the FORM id: i = 0 writes bits 24 to 31 into byte 4, and i = 3 writes bits
    // 0 to 7 into byte 7.
    for (int i = 0; i < 4; ++i)
        cut[4 + i] = static_cast<uint8_t>(formSize >> (24 - 8 * i));
    for (DataAccess access : {DataAccess::ArchiveDirect, DataAccess::ArchiveCached}) {
        SCOPED_TRACE(AccessName(access));
        SceneData data(access, {{"cut.lwo", cut}, {"next.bin", Bytes(64, 0xEE)}});
        ObjectNode node;
        EXPECT_EQ(LoadObjectFile(node, "cut.lwo"), kObjectReadError);
    }
}

TEST(ArchiveSceneDeathTest, CompressedMembersDoNotOpenInPlace)
{
    // Compressed members cannot be opened in place, so the scene file itself is reported missing.
    SceneData data(DataAccess::ArchiveDirect,
                   {TextFile("scene.lws", SceneHeader() + CameraBlock()), {"cube.lwo", SquareObject()}},
                   Packing::Compressed);
    void *handle = nullptr;
    EXPECT_EXIT(LoadScene(&handle, "scene.lws"), testing::ExitedWithCode(1), "^ : Error: No File\n$");
}

TEST(ArchiveSceneDeathTest, MissingObjectInTheArchive)
{
    for (DataAccess access : {DataAccess::ArchiveDirect, DataAccess::ArchiveCached}) {
        SCOPED_TRACE(AccessName(access));
        // The object line names a member the archive lacks, so the loader prints the object
        // loading error and then the missing-file error.
        SceneData data(access, {TextFile("scene.lws", SceneHeader() + ObjectBlock("Objects\\gone.lwo") + CameraBlock())});
        void *handle = nullptr;
        EXPECT_EXIT(LoadScene(&handle, "scene.lws"), testing::ExitedWithCode(1),
                    "^ : Error: LWO Loading Error\n : Error: No File\n$");
    }
}
