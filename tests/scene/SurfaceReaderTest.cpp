/*
 * Checks how SURF chunks of an LWOB object fill its surfaces. Each test writes a three-point
 * triangle, a surface name list and its SURF chunks into object.lwo, then loads that into a fresh
 * ObjectNode and reads node.surfaces or the result code. LoadSurfaces lets a test give several
 * names and chunks, and LoadSkin covers the common case of one surface named Skin and expects a
 * clean load.
 */
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"

#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const Bytes kPoints = PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
const Bytes kPolygons = PolygonsChunk({{{0, 1, 2}, 1}});

// An object whose surfaces are named as given, described by the SURF chunks.
int8_t LoadSurfaces(ObjectNode &node, const std::vector<std::string> &names, const std::vector<Bytes> &surfaceChunks)
{
    std::vector<Bytes> chunks = {kPoints, SurfaceNamesChunk(names), kPolygons};
    chunks.insert(chunks.end(), surfaceChunks.begin(), surfaceChunks.end());
    // The data files exist only until this function returns, so the object is read entirely inside
    // LoadObjectFile.
    SceneData data(DataAccess::PlainFiles, {{"object.lwo", LwobFile(chunks)}});
    return LoadObjectFile(node, "object.lwo");
}

// The one surface "Skin" described by one SURF chunk of these sub-chunks.
Surface &LoadSkin(ObjectNode &node, std::initializer_list<Bytes> subChunks)
{
    // The returned reference points into node, which the caller keeps alive for its checks.
    EXPECT_EQ(LoadSurfaces(node, {"Skin"}, {SurfaceChunk("Skin", subChunks)}), kObjectLoaded);
    return node.surfaces[0];
}

Bytes Ctex(const std::string &type)
{
    return NameSubChunk("CTEX", type);
}

} // namespace

// 128 / 255 gives 0.50196081, and with FLAG present smooth is 1. Unset fields default to opacity
// 1, no image, no second map, no material and an identity texture matrix, whose diagonal is
// elements 0, 5, 10 and 15 (i % 5 == 0).
TEST(SurfaceReader, ColourFlagsAndDefaults)
{
    ObjectNode node;
    const Surface &surface = LoadSkin(node, {ColorSubChunk(255, 128, 0), WordSubChunk("FLAG", 0x0180)});
    EXPECT_EQ(surface.color[0], 1.0f);
    EXPECT_EQ(surface.color[1], 0.50196081f);
    EXPECT_EQ(surface.color[2], 0.0f);
    EXPECT_EQ(surface.flags, 0x0180);
    EXPECT_EQ(surface.smooth, 1);
    EXPECT_EQ(surface.textureOpacity, 1.0f);
    EXPECT_TRUE(surface.imageName.empty());
    EXPECT_EQ(surface.hasMap2, 0);
    EXPECT_EQ(surface.material, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(surface.textureMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST(SurfaceReader, SurfaceWithoutFlagsIsFlatShaded)
{
    ObjectNode node;
    EXPECT_EQ(LoadSkin(node, {ColorSubChunk(1, 2, 3)}).smooth, 0);
}

// CTEX opens the colour block and the sub-chunks after it fill map. The TIMG path loses its folder
// and its " (sequence)" suffix, and the second map stays empty.
TEST(SurfaceReader, ColourBlockFillsTheFirstMap)
{
    ObjectNode node;
    const Surface &surface =
        LoadSkin(node, {Ctex("Cylindrical Image Map"), WordSubChunk("TFLG", 0x0022), VectorSubChunk("TSIZ", 1, 2, 3),
                        VectorSubChunk("TCTR", 4, 5, 6), NameSubChunk("TIMG", "Images\\wood.jpg (sequence)"),
                        FloatSubChunk("TOPC", 0.5f), FloatSubChunk("TFP0", 2.0f), FloatSubChunk("TFP1", 3.0f)});
    EXPECT_EQ(surface.map.kind, kCylindricalMap);
    EXPECT_EQ(surface.map.mapFlags, 0x0022);
    EXPECT_EQ(surface.map.size.y, 2.0f);
    EXPECT_EQ(surface.map.center.z, 6.0f);
    EXPECT_EQ(surface.map.wrapWidth, 2.0f);
    EXPECT_EQ(surface.map.wrapHeight, 3.0f);
    EXPECT_EQ(surface.imageName, "wood.jpg");
    EXPECT_EQ(surface.textureOpacity, 0.5f);
    EXPECT_TRUE(surface.imageName2.empty());
    EXPECT_EQ(surface.map2.mapFlags, 0);
}

TEST(SurfaceReader, ImageMapKindsComeFromTheTextureType)
{
    struct Case {
        const char *type;
        int16_t kind;
    };
    for (const Case &c : {Case{"Planar Image Map", kPlanarMap}, Case{"Spherical Image Map", kSphericalMap},
                          Case{"Cylindrical Image Map", kCylindricalMap}}) {
        ObjectNode node;
        const Surface &surface = LoadSkin(node, {Ctex(c.type), NameSubChunk("TIMG", "a.jpg")});
        EXPECT_EQ(surface.map.kind, c.kind) << c.type;
        EXPECT_EQ(surface.imageName, "a.jpg") << c.type;
    }
}

// A procedural CTEX after an image clears the image name but keeps the map kind set earlier.
TEST(SurfaceReader, ProceduralTextureHasNoImage)
{
    ObjectNode node;
    const Surface &surface = LoadSkin(node, {Ctex("Spherical Image Map"), NameSubChunk("TIMG", "a.jpg"),
                                             Ctex("Fractal Noise")});
    EXPECT_TRUE(surface.imageName.empty());
    EXPECT_EQ(surface.map.kind, kSphericalMap);
}

// "(NONE)" after a real image clears it.
TEST(SurfaceReader, NoneAsImageInAnyCaseMeansNoImage)
{
    ObjectNode node;
    const Surface &surface = LoadSkin(node, {Ctex("Planar Image Map"), NameSubChunk("TIMG", "a.jpg"),
                                             NameSubChunk("TIMG", "(NONE)")});
    EXPECT_TRUE(surface.imageName.empty());
}

// BTEX does not start a new block, so its TIMG lands in the colour block and replaces
// "colour.jpg".
TEST(SurfaceReader, IgnoredBlockHeaderKeepsTheCurrentBlock)
{
    ObjectNode node;
    const Surface &surface = LoadSkin(node, {Ctex("Planar Image Map"), NameSubChunk("TIMG", "colour.jpg"),
                                             NameSubChunk("BTEX", "Planar Image Map"),
                                             NameSubChunk("TIMG", "bump.jpg")});
    EXPECT_EQ(surface.imageName, "bump.jpg");
    EXPECT_EQ(surface.hasMap2, 0);
}

// Before any CTEX the texture sub-chunks go to map2 and imageName2, yet hasMap2 stays 0.
TEST(SurfaceReader, SubChunksBeforeAnyBlockFillTheSecondMap)
{
    ObjectNode node;
    const Surface &surface = LoadSkin(node, {WordSubChunk("TFLG", 4), VectorSubChunk("TSIZ", 7, 8, 9),
                                             NameSubChunk("TIMG", "glow.jpg")});
    EXPECT_EQ(surface.map2.mapFlags, 4);
    EXPECT_EQ(surface.map2.size.x, 7.0f);
    EXPECT_EQ(surface.imageName2, "glow.jpg");
    EXPECT_TRUE(surface.imageName.empty());
    EXPECT_EQ(surface.hasMap2, 0);
}

// LTEX sets hasMap2 whether its texture is an image or procedural.
TEST(SurfaceReader, LuminosityBlockGivesTheSecondMap)
{
    ObjectNode node;
    const Surface &surface =
        LoadSkin(node, {NameSubChunk("LTEX", "Planar Image Map"), NameSubChunk("TIMG", "glow.jpg")});
    EXPECT_EQ(surface.hasMap2, 1);
    EXPECT_EQ(surface.imageName2, "glow.jpg");

    ObjectNode procedural;
    EXPECT_EQ(LoadSkin(procedural, {NameSubChunk("LTEX", "Turbulence")}).hasMap2, 1);
}

// A SURF chunk goes to the last surface whose name begins with the chunk's name. "Metal" matches
// both names, so its red lands on MetalDark, and "MetalDark" then sets only that surface's flags,
// leaving surface 0 black and flat.
TEST(SurfaceReader, LastSurfaceWhoseNameBeginsWithTheChunksNameWins)
{
    ObjectNode node;
    ASSERT_EQ(LoadSurfaces(node, {"Metal", "MetalDark"},
                           {SurfaceChunk("Metal", {ColorSubChunk(255, 0, 0)}),
                            SurfaceChunk("MetalDark", {WordSubChunk("FLAG", 0x100)})}),
              kObjectLoaded);
    EXPECT_EQ(node.surfaces[0].color[0], 0.0f);
    EXPECT_EQ(node.surfaces[0].smooth, 0);
    EXPECT_EQ(node.surfaces[1].color[0], 1.0f);
    EXPECT_EQ(node.surfaces[1].flags, 0x100);
}

// A second SURF for the same name keeps the colour and flags from the first but clears the image
// before reading its own opacity.
TEST(SurfaceReader, SecondDescriptionKeepsColourAndFlagsButStartsImagesAgain)
{
    ObjectNode node;
    ASSERT_EQ(LoadSurfaces(node, {"Skin"},
                           {SurfaceChunk("Skin", {ColorSubChunk(255, 255, 255), WordSubChunk("FLAG", 2),
                                                  Ctex("Planar Image Map"), NameSubChunk("TIMG", "a.jpg")}),
                            SurfaceChunk("Skin", {FloatSubChunk("TOPC", 0.25f)})}),
              kObjectLoaded);
    const Surface &surface = node.surfaces[0];
    EXPECT_EQ(surface.color[1], 1.0f);
    EXPECT_EQ(surface.flags, 2);
    EXPECT_EQ(surface.smooth, 1);
    EXPECT_TRUE(surface.imageName.empty());
    EXPECT_EQ(surface.textureOpacity, 0.25f);
}

// The 33000-byte GLOS sub-chunk exceeds a signed 16-bit length and is still skipped, so the FLAG
// after it is read.
TEST(SurfaceReader, UnknownSubChunksAreSkippedByTheirLength)
{
    ObjectNode node;
    const Surface &surface =
        LoadSkin(node, {SubChunk("VDIF", {0, 1, 2, 3, 4}), SubChunk("GLOS", Bytes(33000, 7)), WordSubChunk("FLAG", 8)});
    EXPECT_EQ(surface.flags, 8);
}

// The 120-character folder still leaves the file name whole.
TEST(SurfaceReader, LongImagePathKeepsItsFileName)
{
    const std::string folder(120, 'f');
    ObjectNode node;
    const Surface &surface =
        LoadSkin(node, {Ctex("Planar Image Map"), NameSubChunk("TIMG", "C:\\" + folder + "\\stone.jpg")});
    EXPECT_EQ(surface.imageName, "stone.jpg");
}

// Each malformed chunk is followed by a valid empty Skin chunk. Empty COLR or TIMG give
// kObjectZeroLength, while lengths past the chunk's end or a cut-off header give kObjectBadFormat.
TEST(SurfaceReader, MalformedSubChunks)
{
    struct Case {
        const char *what;
        Bytes surf;
        int8_t result;
    };
    const Case cases[] = {
        {"a colour of length 0", SurfaceChunk("Skin", {SubChunk("COLR", {})}), kObjectZeroLength},
        {"an image of length 0", SurfaceChunk("Skin", {SubChunk("TIMG", {})}), kObjectZeroLength},
        {"a skipped sub-chunk running past its chunk", SurfaceChunk("Skin", {ByteWriter().Id("VDIF").U2(40).bytes()}),
         kObjectBadFormat},
        {"a colour cut off by the end of its chunk", SurfaceChunk("Skin", {ByteWriter().Id("COLR").U2(4).U1(1).bytes()}),
         kObjectBadFormat},
        {"a sub-chunk header cut off", SurfaceChunk("Skin", {ByteWriter().U1('F').U1('L').bytes()}), kObjectBadFormat},
        {"an image name running past its chunk", SurfaceChunk("Skin", {ByteWriter().Id("TIMG").U2(4).Id("a.jp").bytes()}),
         kObjectBadFormat},
        {"a negative-looking length beyond the chunk", SurfaceChunk("Skin", {ByteWriter().Id("VDIF").U2(0xFFFA).bytes()}),
         kObjectBadFormat},
    };
    for (const Case &c : cases) {
        ObjectNode node;
        EXPECT_EQ(LoadSurfaces(node, {"Skin"}, {c.surf, SurfaceChunk("Skin", {})}), c.result) << c.what;
    }
}
