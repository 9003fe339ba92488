// Rendering a loaded scene into the texture on the headless OpenGL device,
// pixels read back: the copy on the screen shows what rendering the scene
// directly shows, the camera is the screen's again afterwards, nothing is
// drawn outside the frame bracket, and a moving object leaves a fading trail
// with the blur.
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/ActiveScene.h"
#include "render/MeshBuffer.h"
#include "render/RenderEffects.h"
#include "scene/SceneLoader.h"
#include "scene/Surface.h"
#include "support/HeadlessDevice.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"
#include "support/ScreenEngine.h"
#include "texture/TextureManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr uint32_t kBlack = 0xFF000000;

// A square of side 2 in the XY plane facing the camera, double-sided, in
// one colour.
Bytes Square(uint8_t red, uint8_t green, uint8_t blue)
{
    return LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}), SurfaceNamesChunk({"Plain"}),
                     PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk("Plain", {ColorSubChunk(red, green, blue),
                                            WordSubChunk("FLAG", kSurfaceDoubleSided)})});
}

// A white distant light shining along +z, onto the faces the camera sees.
std::string Sun()
{
    return LightBlock("Sun", "LightColor 255 255 255\nLgtIntensity 1\nLightType 0\n");
}

std::string MovingObject(const std::string &path, const std::vector<SceneKey> &keys)
{
    return "LoadObject " + path + "\n" + MotionBlock("ObjectMotion (unnamed)", keys) + "\n";
}

// The sun, then a camera at (0, 0, -distance) looking along +z.
std::string SunAndCamera(float distance)
{
    return Sun() + MotionBlock("CameraMotion (unnamed)", {PoseKey(0, 0, 0, -distance)}) + "ZoomFactor 3.2\n\n";
}

// The scene loaded, lit and made current on a headless 64x48 screen.
class SceneOnScreen {
public:
    SceneOnScreen(const std::string &blocks, std::vector<DataFile> files)
        : gpu(kWidth, kHeight),
          engine(HeadlessScreen(gpu),
                 WithScene(blocks, std::move(files)))
    {
        void *handle = nullptr;
        LoadSceneForDrawing(&handle, "scene.lws");
        scene = static_cast<Scene *>(handle);
        SetActiveLD3D(scene);
        SetCamera(1);
        LoadTextures(scene);
    }
    ~SceneOnScreen() { FreeScene(scene); }

    // A frame on a cleared screen; the pixels it leaves.
    std::vector<uint32_t> Frame(const std::function<void()> &draw)
    {
        BeginRendering();
        ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        draw();
        EndRendering();
        return gpu.ReadTarget();
    }

    HeadlessDevice gpu;
    ScreenEngine engine;
    Scene *scene = nullptr;

private:
    static std::vector<DataFile> WithScene(const std::string &blocks, std::vector<DataFile> files)
    {
        files.push_back(TextFile("scene.lws", SceneHeader() + blocks));
        return files;
    }
};

uint32_t At(const std::vector<uint32_t> &pixels, int x, int y)
{
    return pixels[static_cast<size_t>(y) * kWidth + x];
}

// Pixels where the colour is the same in the whole 3x3 neighbourhood.
std::vector<std::pair<int, int>> InsidePixels(const std::vector<uint32_t> &pixels, uint32_t colour)
{
    std::vector<std::pair<int, int>> inside;
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && ColorNear(At(pixels, x + dx, y + dy), colour, 2);
            if (uniform)
                inside.emplace_back(x, y);
        }
    return inside;
}

} // namespace

TEST(RenderEffectsScene, TheCopyOfTheTextureShowsTheSceneAsRenderingItDirectlyDoes)
{
    const std::string blocks = MovingObject("red.lwo", {PoseKey(0, -2, 0, 0)}) +
                               MovingObject("green.lwo", {PoseKey(0, 2.5f, 1, 0)}) + SunAndCamera(10);
    SceneOnScreen screen(blocks, {{"red.lwo", Square(255, 0, 0)}, {"green.lwo", Square(0, 255, 0)}});

    std::vector<uint32_t> direct = screen.Frame([] { RenderFrame(0); });
    std::vector<uint32_t> copied = screen.Frame([] {
        RenderIntoTexture(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        RenderTexture();
    });
    std::vector<uint32_t> afterwards = screen.Frame([] { RenderFrame(0); });

    for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, kBlack}) {
        std::vector<std::pair<int, int>> inside = InsidePixels(direct, colour);
        EXPECT_GT(inside.size(), 40u) << std::hex << colour;
        for (auto [x, y] : inside)
            ASSERT_TRUE(ColorNear(At(copied, x, y), colour, 3)) << std::hex << colour << " at " << x << ", " << y;
    }
    EXPECT_EQ(afterwards, direct) << "the camera is sized for the screen again";
    EXPECT_EQ(screen.scene->activeCamera->aspect, 0.75f);
    EXPECT_EQ(screen.scene->activeCamera->width, 64.0f);
    EXPECT_EQ(screen.scene->activeCamera->height, 48.0f);
}

TEST(RenderEffectsScene, OutsideTheFrameTheSceneIsUpdatedButNotDrawnIntoTheTexture)
{
    SceneOnScreen screen(MovingObject("white.lwo", {PoseKey(0, 0, 0, 0)}) + SunAndCamera(10),
                         {{"white.lwo", Square(255, 255, 255)}});
    RenderIntoTexture(7.0f, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    std::vector<uint32_t> target = ReadSurface32(TheDisplay.RenderTarget);
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](uint32_t p) { return p == kBlack; }));
    EXPECT_EQ(screen.scene->currentFrame, 7.0f);

    BeginRendering();
    RenderIntoTexture(7.0f, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EndRendering();
    target = ReadSurface32(TheDisplay.RenderTarget);
    EXPECT_TRUE(ColorNear(target[256 * 512 + 256], 0xFFFFFFFF, 1)) << "inside the frame it is drawn";
}

TEST(RenderEffectsScene, AMovingObjectLeavesAFadingTrail)
{
    // One place a frame, far enough apart that the places do not overlap.
    const float places[] = {-4.5f, -1.5f, 1.5f, 4.5f};
    std::vector<SceneKey> keys;
    for (int frame = 0; frame < 4; ++frame)
        keys.push_back(PoseKey(frame, places[frame], 0, 0));
    SceneOnScreen screen(MovingObject("white.lwo", keys) + SunAndCamera(20), {{"white.lwo", Square(255, 255, 255)}});

    std::vector<std::vector<std::pair<int, int>>> drawnAt;
    for (int frame = 0; frame < 4; ++frame) {
        std::vector<uint32_t> direct = screen.Frame([frame] { RenderFrame(static_cast<float>(frame)); });
        drawnAt.push_back(InsidePixels(direct, 0xFFFFFFFF));
        ASSERT_GT(drawnAt.back().size(), 4u) << "frame " << frame;
    }

    const uint32_t alpha = 128;
    std::vector<uint32_t> trail;
    for (int frame = 0; frame < 4; ++frame)
        trail = screen.Frame([&] {
            RenderIntoTexture(static_cast<float>(frame), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
            RenderTwoTexturesWithBlur(alpha);
        });
    const double a = alpha / 255.0;
    for (int frame = 0; frame < 4; ++frame) {
        const double expected = 255.0 * a * std::pow(1.0 - a, 3 - frame);
        const uint32_t grey = static_cast<uint32_t>(std::lround(expected));
        for (auto [x, y] : drawnAt[frame])
            ASSERT_TRUE(ColorNear(At(trail, x, y), 0xFF000000 | grey * 0x010101, 3))
                << "frame " << frame << " at " << x << ", " << y << " should be about " << expected;
    }
}
