// Scenes drawn by the real OpenGL device, headless, read back pixel by
// pixel: lighting, culling, visibility, flares, blending, texture matrices,
// animation and morphing as a host sees them.
#include "RenderFixtures.h"

#include "render/SurfaceSwitches.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr int kCentre = 32;

// A square of side 2 in the XY plane at x offset, facing the camera.
Bytes Square(const std::string &surface, uint16_t flags, uint8_t r, uint8_t g, uint8_t b, float x = 0,
             std::initializer_list<Bytes> extra = {})
{
    std::vector<Bytes> subChunks = {ColorSubChunk(r, g, b), WordSubChunk("FLAG", flags)};
    subChunks.insert(subChunks.end(), extra);
    Bytes body = ByteWriter().PaddedName(surface).bytes();
    for (const Bytes &sub : subChunks)
        body.insert(body.end(), sub.begin(), sub.end());
    return LwobFile({PointsChunk({{x - 1, -1, 0}, {x - 1, 1, 0}, {x + 1, 1, 0}, {x + 1, -1, 0}}),
                     SurfaceNamesChunk({surface}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     Chunk("SURF", body)});
}

// A white distant light shining along +z, onto the faces the camera sees.
std::string Sun()
{
    return LightBlock("Sun", "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n");
}

std::string SceneOf(const std::string &blocks)
{
    return SceneHeader() + blocks + CameraLookingForward();
}

} // namespace

TEST(RenderPixels, LitSquareInFrontOfTheCamera)
{
    PixelScene scene(SceneOf(ObjectBlock("grey.lwo") + Sun()), {{"grey.lwo", Square("Grey", 0, 200, 200, 200)}});
    const std::vector<uint32_t> pixels = scene.Render(0);
    EXPECT_TRUE(ColorNear(scene.Pixel(pixels, kCentre, kCentre), 0xFFC8C8C8, 3));
    EXPECT_EQ(scene.Pixel(pixels, 1, 1), kBlack);
}

TEST(RenderPixels, SpotLightsSlotShinesWithTheDevicesDefaultLight)
{
    // The spot light's record never reaches the device, but its enabled
    // slot lights the scene as Direct3D's default light does: white, along +z.
    PixelScene scene(SceneOf(ObjectBlock("grey.lwo") +
                             LightBlock("Spot", "LightColor 255 0 0\nLgtIntensity 1\nLightType 2\n")),
                     {{"grey.lwo", Square("Grey", 0, 200, 200, 200)}});
    EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(0), kCentre, kCentre), 0xFFC8C8C8, 3));
}

TEST(RenderPixels, BackFacesAreCulledUnlessTheSurfaceIsDoubleSided)
{
    const std::string turned = MovedObject("square.lwo", {TurnedKey(0, 0, 0, 0, 180)});
    {
        PixelScene scene(SceneOf(turned), {{"square.lwo", Square("Plain", kSurfaceUnlit, 255, 255, 255)}});
        EXPECT_EQ(scene.Pixel(scene.Render(0), kCentre, kCentre), kBlack);
    }
    PixelScene scene(SceneOf(turned),
                     {{"square.lwo", Square("Plain", kSurfaceUnlit | kSurfaceDoubleSided, 255, 255, 255)}});
    EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(0), kCentre, kCentre), 0xFFFFFFFF));
}

TEST(RenderPixels, ObjectBehindTheCameraIsNotDrawn)
{
    PixelScene scene(SceneOf(MovedObject("square.lwo", {PoseKey(0, 0, 0, -10)})),
                     {{"square.lwo", Square("Plain", kSurfaceUnlit | kSurfaceDoubleSided, 255, 255, 255)}});
    for (uint32_t pixel : scene.Render(0))
        ASSERT_EQ(pixel, kBlack);
}

TEST(RenderPixels, FlareShinesAtAPointLightUnlessGeometryHidesIt)
{
    const std::string lamp = LightBlock("Lamp", "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n");
    const Bytes grey = Square("Grey", 0, 200, 200, 200);
    {
        // Nothing in front: the flare's colour, 0.8 of white, over black.
        PixelScene scene(SceneOf(MovedObject("grey.lwo", {PoseKey(0, 50, 0, 0)}) + lamp), {{"grey.lwo", grey}});
        EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(0), kCentre, kCentre), 0xFFCCCCCC, 3));
    }
    // A lit square between the camera and the lamp keeps its own colour at
    // the centre; beside it the flare still adds its light.
    PixelScene scene(SceneOf(MovedObject("grey.lwo", {PoseKey(0, 0, 0, -1)}) + lamp + Sun()), {{"grey.lwo", grey}});
    const std::vector<uint32_t> pixels = scene.Render(0);
    EXPECT_TRUE(ColorNear(scene.Pixel(pixels, kCentre, kCentre), 0xFFC8C8C8, 3));
    EXPECT_TRUE(ColorNear(scene.Pixel(pixels, 1, 1), 0xFFCCCCCC, 3));
}

TEST(RenderPixels, AdditiveSurfaceBrightensWhatIsBehindIt)
{
    const std::string blocks = MovedObject("red.lwo", {PoseKey(0, 0, 0, 1)}) + ObjectBlock("green.lwo") + Sun();
    const std::vector<DataFile> files = {{"red.lwo", Square("Red", 0, 200, 0, 0)},
                                         {"green.lwo", Square("Green", 0, 0, 200, 0)}};
    {
        PixelScene scene(SceneOf(blocks), files);
        BlendTheMesh("green");
        EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(0), kCentre, kCentre), 0xFFC8C800, 3));
    }
    // Blended with its opaque alpha, not added: the front surface covers.
    PixelScene scene(SceneOf(blocks), files);
    SetActiveSurface("green", "Green");
    OnBlending();
    EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(0), kCentre, kCentre), 0xFF00C800, 3));
}

TEST(RenderPixels, TextureMatrixMovesTheTexture)
{
    const Bytes ramp = Square("Ramp", kSurfaceUnlit, 255, 255, 255, 0,
                              {NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 4),
                               VectorSubChunk("TSIZ", 2, 2, 1), VectorSubChunk("TCTR", 0, 0, 0),
                               NameSubChunk("TIMG", "ramp.jpg")});
    PixelScene scene(SceneOf(ObjectBlock("ramp.lwo")),
                     {{"ramp.lwo", ramp}, {"ramp.jpg", MakeJpeg(64, 64, JpegKind::Baseline, 0, 0, 0, true)}});
    auto red = [&](const std::vector<uint32_t> &pixels) { return (scene.Pixel(pixels, 22, kCentre) >> 16) & 0xFF; };
    const uint32_t before = red(scene.Render(0));
    SetActiveSurface("ramp", "Ramp");
    UseTextureMatrixOn1stStage();
    TextureMatrixMove(0.5f, 0);
    const uint32_t after = red(scene.Render(0));
    EXPECT_GT(std::abs(static_cast<int>(after) - static_cast<int>(before)), 80) << before << " -> " << after;
}

TEST(RenderPixels, AnimatedObjectMovesBetweenFrames)
{
    PixelScene scene(SceneOf(MovedObject("square.lwo", {PoseKey(0, -1.5f, 0, 0), PoseKey(10, 1.5f, 0, 0)})),
                     {{"square.lwo", Square("Plain", kSurfaceUnlit, 255, 255, 255)}});
    const std::vector<uint32_t> first = scene.Render(0);
    EXPECT_NE(scene.Pixel(first, 12, kCentre), kBlack);
    EXPECT_EQ(scene.Pixel(first, 52, kCentre), kBlack);
    const std::vector<uint32_t> last = scene.Render(10);
    EXPECT_EQ(scene.Pixel(last, 12, kCentre), kBlack);
    EXPECT_NE(scene.Pixel(last, 52, kCentre), kBlack);
}

TEST(RenderPixels, MorphHalfwayLiesBetweenTheTwoShapes)
{
    // The morphing square starts far left and its target lies far right,
    // both outside the view; halfway it is in the middle.
    PixelScene scene(SceneOf(ObjectBlock("left.lwo", EnvelopeBlock("Metamorph", {{0, 0, 1}, {1, 10, 1}}) +
                                                         "MorphTarget 2\n") +
                             ObjectBlock("right.lwo")),
                     {{"left.lwo", Square("Plain", kSurfaceUnlit | kSurfaceDoubleSided, 255, 255, 255, -4)},
                      {"right.lwo", Square("Plain", kSurfaceUnlit | kSurfaceDoubleSided, 255, 255, 255, 4)}});
    EXPECT_EQ(scene.Pixel(scene.Render(0), kCentre, kCentre), kBlack);
    EXPECT_TRUE(ColorNear(scene.Pixel(scene.Render(5), kCentre, kCentre), 0xFFFFFFFF));
    EXPECT_EQ(scene.Pixel(scene.Render(10), kCentre, kCentre), kBlack);
}
