// Sprites on the headless OpenGL device, pixels read back: rectangles given
// as fractions cover the same part of the screen in any display size, and
// the fades' alpha blends additively or not over what is on the screen.
#include "SpriteTestSupport.h"

#include "display/Frame.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"
#include "support/HeadlessDevice.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine on a headless screen of the given size with "solid.jpg" at hand.
struct HeadlessSprites {
    HeadlessSprites(int width, int height, uint8_t red = 200, uint8_t green = 100, uint8_t blue = 50)
        : gpu(width, height),
          engine(HeadlessScreen(gpu),
                 {SolidJpeg("solid.jpg", red, green, blue)})
    {
    }

    // The colour the image was decoded to.
    uint32_t TextureColour() const
    {
        return ReadSurface32(TheTextureManager.entries[LoadTextureNoMipmaps("solid.jpg")].surface)[0];
    }

    // Clears the screen to background and runs draw inside a frame.
    template <typename Draw>
    std::vector<uint32_t> Frame(uint32_t background, Draw draw)
    {
        BeginRendering();
        gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        draw();
        EndRendering();
        return gpu.ReadTarget();
    }

    HeadlessDevice gpu;
    ScreenEngine engine;
};

int Channel(uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

// source x a + screen x (a or 1 - a), per channel, clamped.
uint32_t Blend(uint32_t source, uint32_t screen, int alpha, bool additive)
{
    uint32_t result = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        double a = alpha / 255.0;
        double value = Channel(source, shift) * a + Channel(screen, shift) * (additive ? 1.0 : 1.0 - a);
        result |= static_cast<uint32_t>(std::min(255.0, std::round(value))) << shift;
    }
    return result;
}

} // namespace

TEST(SpriteOnOpenGL, ARectangleOfFractionsCoversTheSamePartOfTheScreenInEverySize)
{
    struct Size {
        int width, height;
    };
    for (Size size : {Size{64, 48}, Size{128, 96}}) {
        HeadlessSprites screen(size.width, size.height);
        NewSprite("part", 1);
        AddIntoSprite(1, 0.25f, 0.25f, 0.75f, 0.5f, "solid.jpg");
        std::vector<uint32_t> pixels = screen.Frame(0xFF000000, DrawSprite);
        const uint32_t colour = screen.TextureColour();
        int covered = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                bool inside = x >= size.width / 4 && x < size.width * 3 / 4 && y >= size.height / 4 &&
                              y < size.height / 2;
                uint32_t pixel = pixels[static_cast<size_t>(y) * size.width + x];
                ASSERT_TRUE(ColorNear(pixel, inside ? colour : 0xFF000000, 1))
                    << size.width << "x" << size.height << " at " << x << ", " << y;
                covered += inside ? 1 : 0;
            }
        EXPECT_EQ(covered * 8, size.width * size.height) << "an eighth of the screen";

        ChangePosition(1, 0.0f, 0.0f, 1.0f, 1.0f);
        pixels = screen.Frame(0xFF000000, DrawSprite);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return ColorNear(p, colour, 1); }))
            << "the whole screen";
    }
}

TEST(SpriteOnOpenGL, EachFadeDrawsAtItsAlpha)
{
    HeadlessSprites screen(32, 32, 255, 255, 255);
    NewSprite("fading", 1);
    AddIntoSprite(1, 0.0f, 0.0f, 1.0f, 1.0f, "solid.jpg");
    const uint32_t source = screen.TextureColour();
    const uint32_t background = 0xFF000000;
    struct Case {
        void (*fade)(float);
        float level;
        int alpha;
    };
    for (Case c : {Case{SpriteFadeIn, 127.9f, 127}, Case{SpriteFadeIn, 300.0f, 255}, Case{SpriteFadeIn, 64.0f, 64},
                   Case{SpriteFadeOut, 0.0f, 255}, Case{SpriteFadeOut, 191.5f, 64}}) {
        std::vector<uint32_t> pixels = screen.Frame(background, [&] { c.fade(c.level); });
        EXPECT_TRUE(ColorNear(pixels[16 * 32 + 16], Blend(source, background, c.alpha, true), 1))
            << c.level << " should give alpha " << c.alpha;
    }

    // With the source taken whole, a draw shows whatever its alpha: fading
    // out by 255 draws (at alpha 0), by 256 draws nothing.
    screen.gpu.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    std::vector<uint32_t> drawn = screen.Frame(background, [] { SpriteFadeOut(255.0f); });
    EXPECT_TRUE(ColorNear(drawn[16 * 32 + 16], source, 1));
    std::vector<uint32_t> skipped = screen.Frame(background, [] { SpriteFadeOut(256.0f); });
    EXPECT_TRUE(ColorNear(skipped[16 * 32 + 16], background, 0));
}

TEST(SpriteOnOpenGL, OverABrightScreenTheAdditiveFadeAddsAndTheOtherMixes)
{
    HeadlessSprites screen(32, 32, 200, 100, 50);
    NewSprite("over", 1);
    AddIntoSprite(1, 0.0f, 0.0f, 1.0f, 1.0f, "solid.jpg");
    const uint32_t source = screen.TextureColour();
    const uint32_t background = 0xFF808080;
    struct Case {
        void (*fade)(float);
        float level;
        int alpha;
        bool additive;
    };
    for (Case c : {Case{SpriteFadeIn, 127.0f, 127, true}, Case{SpriteFadeInNotAdditive, 127.0f, 127, false},
                   Case{SpriteFadeOut, 55.0f, 200, true}, Case{SpriteFadeOutNotAdditive, 55.0f, 200, false}}) {
        std::vector<uint32_t> pixels = screen.Frame(background, [&] { c.fade(c.level); });
        EXPECT_TRUE(ColorNear(pixels[10 * 32 + 20], Blend(source, background, c.alpha, c.additive), 2))
            << (c.additive ? "additive " : "mixed ") << c.level;
    }
}
