// The screen effects on the headless OpenGL device, pixels read back. The
// render target's picture is drawn or written straight into it, so that each
// effect is seen on its own: the plain copy against the same picture drawn
// on the screen, the doubled images with and without a shift, the trail of
// the blur, and the clear flags of rendering into the texture.
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/DrawStates.h"
#include "render/RenderEffects.h"
#include "support/HeadlessDevice.h"
#include "support/ScreenEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int kSide = 512;
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A rectangle in fractions of its target, and its colour.
struct Patch {
    float x1, y1, x2, y2;
    uint32_t colour;
};

const Patch kPicture[] = {
    {0.10f, 0.10f, 0.45f, 0.60f, kRed},
    {0.50f, 0.20f, 0.90f, 0.50f, kGreen},
    {0.30f, 0.65f, 0.80f, 0.90f, 0xFFC08040},
};

class EffectsOnOpenGL : public testing::Test {
protected:
    HeadlessDevice gpu{kWidth, kHeight};
    ScreenEngine engine{HeadlessScreen(gpu)};

    // Untextured pre-transformed rectangles over the current target of that size.
    void DrawPatches(const Patch *patches, size_t count, float width, float height)
    {
        TheDisplay.Device->SetTexture(0, nullptr);
        ForgetDrawState(); // set around the draw-state record
        for (size_t i = 0; i < count; ++i) {
            const Patch &p = patches[i];
            D3DTLVERTEX quad[4] = {
                {p.x1 * width, p.y1 * height, 0.5f, 1.0f, p.colour, 0, 0, 0},
                {p.x2 * width, p.y1 * height, 0.5f, 1.0f, p.colour, 0, 0, 0},
                {p.x2 * width, p.y2 * height, 0.5f, 1.0f, p.colour, 0, 0, 0},
                {p.x1 * width, p.y2 * height, 0.5f, 1.0f, p.colour, 0, 0, 0},
            };
            TheDisplay.Device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, quad, 4, 0);
        }
    }

    // The picture drawn into the render target, the device back on the screen.
    void DrawIntoTarget(const Patch *patches, size_t count)
    {
        RenderIntoTexture(0.0f, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        D3DVIEWPORT7 square{0, 0, kSide, kSide, 0.0f, 1.0f};
        TheDisplay.Device->SetRenderTarget(TheDisplay.RenderTarget, 0);
        TheDisplay.Device->SetViewport(&square);
        DrawPatches(patches, count, kSide, kSide);
        TheDisplay.Device->SetRenderTarget(TheDisplay.BackBuffer, 0);
        TheDisplay.Device->SetViewport(&TheDisplay.Viewport);
    }

    // A frame on a black screen; the pixels it leaves.
    std::vector<uint32_t> Frame(const std::function<void()> &draw)
    {
        BeginRendering();
        ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        draw();
        EndRendering();
        return gpu.ReadTarget();
    }

    static uint32_t At(const std::vector<uint32_t> &pixels, int x, int y, int width = kWidth)
    {
        return pixels[static_cast<size_t>(y) * width + x];
    }
};

// Two colours split at the middle of the target: across for u, down for v.
std::vector<uint32_t> SplitPicture(bool alongU, uint32_t first, uint32_t second)
{
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels[static_cast<size_t>(y) * kSide + x] = ((alongU ? x : y) < kSide / 2) ? first : second;
    return pixels;
}

// over x alpha + under x (1 - alpha), per channel.
uint32_t Mix(uint32_t over, uint32_t under, double alpha)
{
    uint32_t result = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        double value = ((over >> shift) & 0xFF) * alpha + ((under >> shift) & 0xFF) * (1.0 - alpha);
        result |= static_cast<uint32_t>(std::lround(value)) << shift;
    }
    return result;
}

// A square of one colour on black, at column column of four.
std::vector<uint32_t> SquareAt(int column, uint32_t colour = 0xFFFFFFFF)
{
    std::vector<uint32_t> pixels(kSide * kSide, kBlack);
    for (int y = 192; y < 320; ++y)
        for (int x = column * 128; x < column * 128 + 128; ++x)
            pixels[static_cast<size_t>(y) * kSide + x] = colour;
    return pixels;
}

// The screen pixel in the middle of square column.
int SquareX(int column)
{
    return (column * 128 + 64) * kWidth / kSide;
}
constexpr int kSquareY = 256 * kHeight / kSide;

} // namespace

TEST_F(EffectsOnOpenGL, ThePlainCopyShowsWhatDrawingOnTheScreenShows)
{
    constexpr size_t kPatches = sizeof kPicture / sizeof kPicture[0];
    std::vector<uint32_t> copied = Frame([&] {
        DrawIntoTarget(kPicture, kPatches);
        RenderTexture();
    });
    std::vector<uint32_t> direct = Frame([&] { DrawPatches(kPicture, kPatches, kWidth, kHeight); });

    int compared = 0;
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x) {
            bool uniform = true; // edges may fall a pixel apart after the 512 to 64 scaling
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    uniform = uniform && At(direct, x + dx, y + dy) == At(direct, x, y);
            if (!uniform)
                continue;
            ++compared;
            ASSERT_TRUE(ColorNear(At(copied, x, y), At(direct, x, y), 2)) << x << ", " << y;
        }
    EXPECT_GT(compared, kWidth * kHeight * 2 / 3);
}

TEST_F(EffectsOnOpenGL, TheDoubledImageIsTheCopyWithoutAShiftAndTwoBlendedCopiesWithOne)
{
    const double quadAlpha = 63.0 / 255.0;
    for (bool alongU : {true, false}) {
        WriteSurface32(TheDisplay.RenderTarget, SplitPicture(alongU, kRed, kBlue));
        for (float shift : {0.0f, 100.0f}) {
            std::vector<uint32_t> pixels = Frame([&] {
                alongU ? RenderTwoTexturesHorizontal(shift) : RenderTwoTexturesVertical(shift);
            });
            const int length = alongU ? kWidth : kHeight;
            const double d = shift * 0.001;
            int checked = 0;
            for (int i = 0; i < length; ++i) {
                double t = (i + 0.5) / length;
                double a = t + d - std::floor(t + d), b = t - d - std::floor(t - d); // coordinates wrap
                auto clear = [](double s) { return std::min({std::abs(s), std::abs(s - 0.5), std::abs(1.0 - s)}) > 0.02; };
                if (!clear(a) || !clear(b))
                    continue;
                uint32_t first = a < 0.5 ? kRed : kBlue, second = b < 0.5 ? kRed : kBlue;
                uint32_t expected = Mix(second, first, quadAlpha);
                uint32_t pixel = alongU ? At(pixels, i, kHeight / 3) : At(pixels, kWidth / 3, i);
                ASSERT_TRUE(ColorNear(pixel, expected, 2))
                    << (alongU ? "horizontal" : "vertical") << " shift " << shift << " at " << i;
                ++checked;
            }
            EXPECT_GT(checked, length / 2);
        }
    }
}

TEST_F(EffectsOnOpenGL, TheTrailStartsBlackAndFollowsTheBlendAlpha)
{
    std::vector<uint32_t> pixels = Frame([] { RenderTwoTexturesWithBlur(0); });
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == kBlack; }))
        << "the trail before any frame";

    auto blurred = [&](const std::vector<uint32_t> &picture, uint32_t alpha) {
        WriteSurface32(TheDisplay.RenderTarget, picture);
        return Frame([alpha] { RenderTwoTexturesWithBlur(alpha); });
    };
    blurred(SquareAt(0, kRed), 255);
    pixels = blurred(SquareAt(2, kGreen), 255);
    EXPECT_TRUE(ColorNear(At(pixels, SquareX(0), kSquareY), kBlack, 1)) << "255: no trail";
    EXPECT_TRUE(ColorNear(At(pixels, SquareX(2), kSquareY), kGreen, 1));

    for (uint32_t frozen : {0u, 256u}) {
        pixels = blurred(SquareAt(3, kBlue), frozen);
        EXPECT_TRUE(ColorNear(At(pixels, SquareX(2), kSquareY), kGreen, 1)) << frozen << ": the picture stays";
        EXPECT_TRUE(ColorNear(At(pixels, SquareX(3), kSquareY), kBlack, 1)) << frozen;
    }

    // A white square moving right by one column a frame, blended at 128:
    // the newest place shows half, each older one half of the one after.
    blurred(std::vector<uint32_t>(kSide * kSide, kBlack), 255);
    for (int frame = 0; frame < 4; ++frame)
        pixels = blurred(SquareAt(frame), 128);
    const double a = 128.0 / 255.0;
    for (int column = 0; column < 4; ++column) {
        double expected = 255.0 * a * std::pow(1.0 - a, 3 - column);
        uint32_t grey = static_cast<uint32_t>(std::lround(expected));
        EXPECT_TRUE(ColorNear(At(pixels, SquareX(column), kSquareY), 0xFF000000 | grey * 0x010101, 3))
            << "column " << column << " should be about " << expected;
    }
}

TEST_F(EffectsOnOpenGL, RenderIntoTextureClearsTheTargetOnlyWhereTheFlagsSay)
{
    const std::vector<uint32_t> picture = SplitPicture(true, kRed, kGreen);
    struct Case {
        uint32_t flags;
        bool keepsPicture;
    };
    for (Case c : {Case{0, true}, Case{D3DCLEAR_ZBUFFER, true}, Case{D3DCLEAR_TARGET, false}}) {
        WriteSurface32(TheDisplay.RenderTarget, picture);
        RenderIntoTexture(0.0f, c.flags);
        std::vector<uint32_t> target = ReadSurface32(TheDisplay.RenderTarget);
        EXPECT_TRUE(ColorNear(target[100], c.keepsPicture ? kRed : kBlack, 0)) << c.flags;
        EXPECT_TRUE(ColorNear(target[400], c.keepsPicture ? kGreen : kBlack, 0)) << c.flags;
    }
}
