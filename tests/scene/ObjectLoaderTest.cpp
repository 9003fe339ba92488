/*
 * Checks LoadObjectFile against LWOB files built in memory from the support writers, with a small
 * file system of named files supplied through a SceneData in plain-file mode. Each test loads into
 * a fresh ObjectNode and compares the returned code with the expected one and with node.loadError,
 * which must always agree. Good files are checked for their vertex, polygon and surface tables,
 * per-surface index lists, vertex use counts and normals. Malformed files are checked only for
 * their result code, and a polygon of more than three corners must end the process.
 */
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"

#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A unit square on z = 0, one surface name, and two triangles that split the square along the 0–2
// diagonal; surface numbers in polygons count from 1, so 1 is "Default".
const Bytes kSquarePoints = PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
const Bytes kOneSurface = SurfaceNamesChunk({"Default"});
const Bytes kSquarePolygons = PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}});

// Loads the bytes as an object file named "object.lwo" in plain-file mode.
int8_t Load(ObjectNode &node, const Bytes &file)
{
    // The file is served only while data lives, so the load must run inside this scope before data
    // is destroyed.
    SceneData data(DataAccess::PlainFiles, {{"object.lwo", file}});
    return LoadObjectFile(node, "object.lwo");
}

// For tests that care only about the result code; the loaded node is thrown away.
int8_t LoadResult(const Bytes &file)
{
    ObjectNode node;
    return Load(node, file);
}

// Overwrites bytes 4 to 7, the big-endian size after the "FORM" identifier; size 0x00000102 writes
// 00 00 01 02 as the shift falls 24, 16, 8, 0. The file must already hold at least eight bytes.
Bytes WithFormSize(Bytes file, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return file;
}

// Point i sits at (i, i % 7, 0), so 9 gives (9, 2, 0); the count is what these tests use, not the
// shape.
std::vector<LwobPoint> Points(int count)
{
    std::vector<LwobPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({static_cast<float>(i), static_cast<float>(i % 7), 0.0f});
    return points;
}

// Every triangle reuses corners 0 to 2, so only the count of triangles on the surface grows, three
// indices each.
std::vector<LwobPolygon> Triangles(int count, int16_t surface)
{
    return std::vector<LwobPolygon>(static_cast<size_t>(count), LwobPolygon{{0, 1, 2}, surface});
}

// With the default tolerance of 0, EXPECT_NEAR demands exact equality.
void ExpectVector(const Vector3 &actual, float x, float y, float z, float tolerance = 0.0f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

} // namespace

TEST(ObjectLoader, SquareLoadsIntoTheMesh)
{
    ObjectNode node;
    ASSERT_EQ(Load(node, SquareObject()), kObjectLoaded);
    EXPECT_EQ(node.loadError, kObjectLoaded);
    ASSERT_EQ(node.vertexCount, 4);
    ASSERT_EQ(node.polygonCount, 2);
    ASSERT_EQ(node.surfaceCount, 1);
    // Positions are kept exactly as written in the points chunk.
    ExpectVector(node.vertices[2].position, 1, 1, 0);

    const MeshPolygon &second = node.polygons[1];
    EXPECT_EQ(second.a, 0);
    EXPECT_EQ(second.b, 2);
    EXPECT_EQ(second.c, 3);
    EXPECT_EQ(second.surface, 1);
    // pointC points into the node's own vertex array, so that array must stay where it is once
    // loading is done.
    EXPECT_EQ(second.pointC, &node.vertices[3]);
    // For corners (0,0,0), (1,1,0), (0,1,0), (b−a)×(c−a) = (1,1,0)×(0,1,0) = (0,0,1), which is the
    // expected face normal.
    ExpectVector(second.normal, 0, 0, 1);

    const Surface &surface = node.surfaces[0];
    EXPECT_EQ(surface.name, "Default");
    ASSERT_EQ(surface.indexCount, 6);
    // The surface's list holds each triangle's corners in polygon order, three per triangle: 0,1,2
    // then 0,2,3.
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(surface.indices[i], expected[i]);

    // Vertices 0 and 2 lie on both triangles and 1 and 3 on one; each takes the surface number of
    // the file, 1, not the array index 0.
    const int16_t uses[] = {2, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(node.vertices[i].useCount, uses[i]);
        EXPECT_EQ(node.vertices[i].surface, 1);
        ExpectVector(node.vertices[i].normal, 0, 0, 1);
    }
}

TEST(ObjectLoader, ResultCodesOfMalformedFiles)
{
    const Bytes square = SquareObject();
    // One triangle more than kMaxSurfaceTriangles on a single surface; LimitsThatStillLoad shows
    // that exactly the limit still loads.
    const Bytes tooManySurfaceTriangles =
        LwobFile({kSquarePoints, kOneSurface, PolygonsChunk(Triangles(kMaxSurfaceTriangles + 1, 1))});
    // A label for the failure message, the file's bytes, and the result code both the return value
    // and loadError must show.
    struct Case {
        const char *what;
        Bytes file;
        int8_t result;
    };
    // The FORM size must be exactly the file size minus the eight header bytes, so minus 7 and
    // minus 9 both fail. A points chunk of 11 bytes holds no whole 12-byte point. PNTS and SRFS
    // must come before POLS, SRFS before any SURF, and each of PNTS, SRFS and POLS may appear
    // once. Vertex indices must lie in 0 to count − 1, so 4 in a four-point file fails.
    const Case cases[] = {
        {"an empty file", {}, kObjectBadFormat},
        {"a partial identifier", {'F', 'O'}, kObjectBadFormat},
        {"a file that ends after FORM", {'F', 'O', 'R', 'M'}, kObjectReadError},
        {"a form size one too big", WithFormSize(square, static_cast<uint32_t>(square.size() - 7)), kObjectBadFormat},
        {"a form size one too small", WithFormSize(square, static_cast<uint32_t>(square.size() - 9)), kObjectBadFormat},
        {"another form type", ByteWriter().Id("FORM").U4(4).Id("LWO2").bytes(), kObjectBadFormat},
        {"another container", ByteWriter().Id("CAT ").U4(4).Id("LWOB").bytes(), kObjectBadFormat},
        {"points shorter than one point", LwobFile({Chunk("PNTS", Bytes(11, 0))}), kObjectZeroLength},
        {"empty surface names", LwobFile({kSquarePoints, Chunk("SRFS", {})}), kObjectZeroLength},
        {"an unknown chunk", LwobFile({kSquarePoints, Chunk("TAGS", {0, 0})}), kObjectUnknownChunk},
        {"an empty polygon list", LwobFile({kSquarePoints, kOneSurface, Chunk("POLS", {})}), kObjectNoTriangles},
        {"surface number 0", LwobFile({kSquarePoints, kOneSurface, PolygonsChunk({{{0, 1, 2}, 0}})}),
         kObjectZeroSurface},
        {"16,385 points", LwobFile({PointsChunk(Points(16385))}), kObjectTooManyVertices},
        {"polygons before points", LwobFile({kOneSurface, kSquarePolygons, kSquarePoints}), kObjectBadFormat},
        {"polygons before names", LwobFile({kSquarePoints, kSquarePolygons, kOneSurface}), kObjectBadFormat},
        {"a vertex index at the count",
         LwobFile({kSquarePoints, kOneSurface, PolygonsChunk({{{0, 1, 4}, 1}})}), kObjectBadFormat},
        {"a negative vertex index",
         LwobFile({kSquarePoints, kOneSurface, PolygonsChunk({{{0, -1, 2}, 1}})}), kObjectBadFormat},
        {"a surface before the names", LwobFile({kSquarePoints, SurfaceChunk("Default", {})}), kObjectBadFormat},
        {"a surface not among the names",
         LwobFile({kSquarePoints, kOneSurface, SurfaceChunk("Metal", {})}), kObjectBadFormat},
        // A chunk cut off by the end of the file fails where its reading
        // meets the end: a read that delivers nothing, or a name without
        // its terminator.
        {"points running past the end of the file",
         LwobFile({ByteWriter().Id("PNTS").U4(48).F4(1).F4(2).F4(3).bytes()}), kObjectReadError},
        {"polygons running past the end of the file",
         LwobFile({kSquarePoints, kOneSurface, ByteWriter().Id("POLS").U4(0xFFFFFFF0u).I2(3).bytes()}),
         kObjectReadError},
        {"a surface description running past the end of the file",
         LwobFile({kSquarePoints, kOneSurface,
                   ByteWriter().Id("SURF").U4(64).PaddedName("Default").Append(WordSubChunk("FLAG", 4)).bytes()}),
         kObjectReadError},
        {"surface names running past the end of the file",
         LwobFile({kSquarePoints, ByteWriter().Id("SRFS").U4(40).PaddedName("Default").bytes()}), kObjectBadFormat},
        {"a polygon cut off by the end of its chunk",
         LwobFile({kSquarePoints, kOneSurface, Chunk("POLS", ByteWriter().I2(3).I2(0).I2(1).bytes()), kOneSurface}),
         kObjectBadFormat},
        {"a surface name without its terminator",
         LwobFile({kSquarePoints, Chunk("SRFS", {'M', 'e', 't', 'a'}), kSquarePolygons}), kObjectBadFormat},
        {"a name at the very end of the file", LwobFile({Chunk("SRFS", {'M', 'e'})}), kObjectBadFormat},
        {"a second point list", LwobFile({kSquarePoints, kOneSurface, kSquarePolygons, kSquarePoints}),
         kObjectBadFormat},
        {"a second name list", LwobFile({kSquarePoints, kOneSurface, kOneSurface}), kObjectBadFormat},
        {"a second polygon list", LwobFile({kSquarePoints, kOneSurface, kSquarePolygons, kSquarePolygons}),
         kObjectBadFormat},
        {"10,923 triangles on one surface", tooManySurfaceTriangles, kObjectSurfaceTooLarge},
    };
    // A fresh node per case keeps one case's partial load from reaching the next.
    for (const Case &c : cases) {
        ObjectNode node;
        EXPECT_EQ(Load(node, c.file), c.result) << c.what;
        EXPECT_EQ(node.loadError, c.result) << c.what;
    }
}

TEST(ObjectLoader, ASkippedChunkRunningPastTheEndOfTheFileEndsIt)
{
    // Curves and patches are skipped by their length; a skip past the end
    // leaves nothing more to read, and what came before stands.
    for (const char *id : {"CRVS", "PCHS"}) {
        ObjectNode node;
        // The length 1000 reaches far past the end of the file, and the triangles read before it
        // still count.
        EXPECT_EQ(Load(node, LwobFile({kSquarePoints, kOneSurface, kSquarePolygons, ByteWriter().Id(id).U4(1000).bytes()})),
                  kObjectLoaded)
            << id;
        EXPECT_EQ(node.polygonCount, 2) << id;
    }
}

TEST(ObjectLoader, MissingFileGivesNoFile)
{
    // No files at all, so the name cannot be found and the load reports kObjectNoFile rather than
    // ending the process.
    SceneData data(DataAccess::PlainFiles, {});
    ObjectNode node;
    EXPECT_EQ(LoadObjectFile(node, "missing.lwo"), kObjectNoFile);
    EXPECT_EQ(node.loadError, kObjectNoFile);
}

TEST(ObjectLoader, LimitsThatStillLoad)
{
    // A file of nothing but the maximum number of points loads; only an empty polygon list, not a
    // missing one, gives kObjectNoTriangles.
    EXPECT_EQ(LoadResult(LwobFile({PointsChunk(Points(kMaxObjectVertices))})), kObjectLoaded);

    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({kSquarePoints, kOneSurface, PolygonsChunk(Triangles(kMaxSurfaceTriangles, 1))})),
              kObjectLoaded);
    // 32766 = 3 × 10922, so kMaxSurfaceTriangles is 10922 and its index count still fits.
    EXPECT_EQ(node.surfaces[0].indexCount, 32766);
}

TEST(ObjectLoader, OddPointListSkipsOneByte)
{
    // Six floats make two 12-byte points; the 25th byte is odd padding that is skipped, which is
    // why the names chunk after it still reads as "Default".
    Bytes points = ByteWriter().F4(1).F4(2).F4(3).F4(4).F4(5).F4(6).U1(0xAB).bytes();
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({Chunk("PNTS", points), kOneSurface, PolygonsChunk({{{0, 1, 0}, 1}})})),
              kObjectLoaded);
    EXPECT_EQ(node.vertexCount, 2);
    ExpectVector(node.vertices[1].position, 4, 5, 6);
    EXPECT_EQ(node.surfaces[0].name, "Default");
}

TEST(ObjectLoader, SurfaceNamesArePaddedToAnEvenLength)
{
    const Bytes names = SurfaceNamesChunk({"Gold", "Metal", "Wood"});
    // "Gold" plus its terminator is 5 bytes, padded to 6; "Metal" plus its terminator is already
    // 6; "Wood" pads to 6; plus the 8-byte chunk header, 26 in all.
    EXPECT_EQ(names.size(), 8u + 6 + 6 + 6);
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({kSquarePoints, names, kSquarePolygons})), kObjectLoaded);
    ASSERT_EQ(node.surfaceCount, 3);
    EXPECT_EQ(node.surfaces[0].name, "Gold");
    EXPECT_EQ(node.surfaces[1].name, "Metal");
    EXPECT_EQ(node.surfaces[2].name, "Wood");
}

TEST(ObjectLoader, LongSurfaceNamesAreCutTo79Characters)
{
    const std::string longName(100, 'n');
    ObjectNode node;
    // The SURF chunk names the full 100-character name and is still matched to surface 0, as the
    // flags of 0x80 show.
    ASSERT_EQ(Load(node, LwobFile({kSquarePoints, SurfaceNamesChunk({longName}), kSquarePolygons,
                                   SurfaceChunk(longName, {WordSubChunk("FLAG", 0x80)})})),
              kObjectLoaded);
    EXPECT_EQ(node.surfaces[0].name, std::string(79, 'n'));
    EXPECT_EQ(node.surfaces[0].flags, 0x80);
}

TEST(ObjectLoader, VertexTakesTheSurfaceOfTheFirstTriangleUsingIt)
{
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({kSquarePoints, SurfaceNamesChunk({"One", "Two"}),
                                   PolygonsChunk({{{0, 1, 2}, 2}, {{0, 2, 3}, 1}})})),
              kObjectLoaded);
    // Vertices 0 and 2 are first used by the surface-2 triangle and keep 2; vertex 3 appears only
    // in the surface-1 triangle.
    EXPECT_EQ(node.vertices[0].surface, 2);
    EXPECT_EQ(node.vertices[2].surface, 2);
    EXPECT_EQ(node.vertices[3].surface, 1);
    EXPECT_EQ(node.surfaces[0].indexCount, 3);
    EXPECT_EQ(node.surfaces[1].indexCount, 3);
    // surfaces[0] is surface 1, which holds only triangle {0,2,3}, so its third index is 3.
    EXPECT_EQ(node.surfaces[0].indices[2], 3);
}

TEST(ObjectLoader, UnusedVerticesAndSurfacesStayEmpty)
{
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}}),
                                   SurfaceNamesChunk({"Used", "Unused"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 1, 2}, 3}})})),
              kObjectLoaded);
    // Point 3 is used by no triangle, so it keeps zero use count, surface 0 and a zero normal.
    const MeshVertex &unused = node.vertices[3];
    EXPECT_EQ(unused.useCount, 0);
    EXPECT_EQ(unused.surface, 0);
    ExpectVector(unused.normal, 0, 0, 0);
    EXPECT_EQ(node.surfaces[1].indexCount, 0);
    // Surface 2 has no triangles, so it gets no index array at all.
    EXPECT_EQ(node.surfaces[1].indices, nullptr);
    // The triangle of surface 3, which does not exist, is in no list.
    EXPECT_EQ(node.surfaces[0].indexCount, 3);
    // The triangle on surface 3 still counts toward its corners' use, so vertex 0 is used twice
    // though it appears in one list.
    EXPECT_EQ(node.vertices[0].useCount, 2);
}

TEST(ObjectLoader, DegenerateTriangleHasAZeroNormalButCountsItsCorners)
{
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({PointsChunk({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), kOneSurface,
                                   PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}})})),
              kObjectLoaded);
    // Corners 0 and 1 coincide, so the triangle has no area and its normal is zero.
    ExpectVector(node.polygons[0].normal, 0, 0, 0);
    EXPECT_EQ(node.vertices[1].useCount, 1);
    ExpectVector(node.vertices[1].normal, 0, 0, 0);
    // Vertex 0 also lies on the second triangle with normal (0,0,1); the zero normal adds nothing,
    // so its average stays (0,0,1).
    ExpectVector(node.vertices[0].normal, 0, 0, 1);
}

TEST(ObjectLoader, VertexNormalAveragesItsFaces)
{
    // Two faces meeting at a right angle along the x axis.
    ObjectNode node;
    ASSERT_EQ(Load(node, LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), kOneSurface,
                                   PolygonsChunk({{{0, 1, 2}, 1}, {{0, 1, 3}, 1}})})),
              kObjectLoaded);
    ExpectVector(node.polygons[0].normal, 0, 0, 1);
    ExpectVector(node.polygons[1].normal, 0, 1, 0);
    // sqrt(0.5) is not exact in float, hence the small tolerance; (0,0,1) and (0,1,0) normalised
    // give (0, 0.707…, 0.707…).
    const float half = std::sqrt(0.5f);
    ExpectVector(node.vertices[0].normal, 0, half, half, 1e-7f);
    ExpectVector(node.vertices[2].normal, 0, 0, 1);
}

TEST(ObjectLoader, CurvesAndPatchesAreSkipped)
{
    ObjectNode node;
    // Skipped chunks may sit between the required ones without breaking their order rules,
    // including a 3-byte one.
    ASSERT_EQ(Load(node, LwobFile({kSquarePoints, Chunk("CRVS", Bytes(10, 0x33)), kOneSurface,
                                   Chunk("PCHS", Bytes(3, 0x44)), kSquarePolygons})),
              kObjectLoaded);
    EXPECT_EQ(node.polygonCount, 2);
}

TEST(ObjectLoaderDeathTest, PolygonThatIsNotATriangleEndsTheProcessWithTheFileName)
{
    const Bytes quad = LwobFile({kSquarePoints, kOneSurface, PolygonsChunk({{{0, 1, 2}, 1}, {{0, 1, 2, 3}, 1}})});
    SceneData data(DataAccess::PlainFiles, {{"quad.lwo", quad}});
    ObjectNode node;
    // The whole of standard error must be "Error: quad.lwo" and one newline, with exit code 1.
    EXPECT_EXIT(LoadObjectFile(node, "quad.lwo"), testing::ExitedWithCode(1), "^Error: quad.lwo\n$");
}

TEST(ObjectLoader, MessagesOfTheResultCodes)
{
    // A successful load has no message.
    EXPECT_EQ(ObjectErrorMessage(kObjectLoaded), nullptr);
    EXPECT_STREQ(ObjectErrorMessage(kObjectTooManyVertices), "Error: Too Much Vertices - Must Be Less Than 65536");
    EXPECT_STREQ(ObjectErrorMessage(kObjectUnknownChunk), "Error: No Chunks");
    // A code without a message of its own also gives nullptr.
    EXPECT_EQ(ObjectErrorMessage(4), nullptr);
}
