// Drawing sprites on the recording device: the states in force at each
// quad's draw, one draw per quad with its texture sent only when it changes,
// the frame bracket, the fades' alpha rules and the blend factor of the
// not-additive fades.
#include "SpriteTestSupport.h"

#include "display/Frame.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using testing::ElementsAre;

namespace {

// The fixture loads both images first, then builds one three-quad sprite, and clears the records
// so each test starts from empty logs.
class SpriteDrawing : public FakeSpriteTest {
protected:
    // A sprite of three quads: two with a.jpg, one with b.jpg.
    void DefineSprite()
    {
        // Loading through Texture labels each surface with its file name, so SetTexture calls and
        // recorded draws name "a.jpg" or "b.jpg". The AddIntoSprite calls below then share these
        // entries by name.
        Texture("a.jpg");
        Texture("b.jpg");
        NewSprite("three", 3);
        AddIntoSprite(1, 0.0f, 0.0f, 0.5f, 0.5f, "a.jpg");
        AddIntoSprite(2, 0.5f, 0.0f, 1.0f, 0.5f, "a.jpg");
        AddIntoSprite(3, 0.0f, 0.5f, 1.0f, 1.0f, "b.jpg");
        Clear();
    }

    // Empties both the call log and the device's record of states at each draw. Tests call it
    // after BeginRendering so the frame's opening calls are not counted against the sprite.
    void Clear()
    {
        graphics.log.Clear();
        graphics.device()->ClearDraws();
    }

    std::vector<std::string> Calls() const { return graphics.log.calls(); }

    // The three quads drawn, textured a, a, b, over everything with clamped
    // textures, blended (or not) onto the destination by that factor.
    void ExpectSpriteDraws(bool blend, DWORD destBlend, const std::string &what) const
    {
        // Draws keeps, for each draw call, the render states, stage states and textures in force
        // at that moment, so each quad is checked on its own.
        const std::vector<StatesAtDraw> &draws = graphics.device()->Draws();
        ASSERT_EQ(draws.size(), 3u) << what;
        const char *textures[] = {"a.jpg", "a.jpg", "b.jpg"};
        for (size_t i = 0; i < draws.size(); ++i) {
            const StatesAtDraw &draw = draws[i];
            EXPECT_EQ(draw.call, kFan) << what;
            EXPECT_EQ(draw.textures[0], textures[i]) << what;
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_ZWRITEENABLE), static_cast<DWORD>(FALSE)) << what;
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_ZFUNC), static_cast<DWORD>(D3DCMP_ALWAYS)) << what;
            EXPECT_EQ(draw.StageState(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP)) << what;
            EXPECT_EQ(draw.StageState(0, D3DTSS_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP)) << what;
            // Blending is on only for the fades; a plain DrawSprite draws with it off.
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(blend)) << what;
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA)) << what;
            EXPECT_EQ(draw.RenderState(D3DRENDERSTATE_DESTBLEND), destBlend) << what;
        }
    }

    // Built with the Call formatter so it is exactly the text the device records for one triangle
    // fan of four vertices.
    static inline const std::string kFan = Call::DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C4, 4);
};

// The clear and flip that DrawSpriteFlip issues when no frame is open.
const std::string kClear = Call::Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
const std::string kFlip = "primary.Flip(null, 1)";

} // namespace

TEST_F(SpriteDrawing, InsideTheFrameEveryQuadIsOneFanOverEverythingWithClampedTextures)
{
    DefineSprite();
    BeginRendering();
    Clear();
    DrawSprite();
    ExpectSpriteDraws(false, D3DBLEND_ONE, "plain");
    // The bytes sent with the last draw are the third quad's four vertices as they lie in the
    // sprite, compared by memcmp.
    std::vector<uint8_t> last = graphics.log.LastData("DrawPrimitive");
    ASSERT_EQ(last.size(), sizeof(D3DTLVERTEX) * 4);
    EXPECT_EQ(std::memcmp(last.data(), TheSpriteSystem.current->quads[2].vertices, last.size()), 0);

    graphics.log.Clear();
    DrawSprite();
    // Textures are sent only on a change. The second draw starts with b.jpg still on stage 0, so
    // it sends a.jpg once for the first two quads and b.jpg again for the third.
    EXPECT_EQ(graphics.log.Count("SetTexture(0, a.jpg)"), 1u) << "the stage cache held b.jpg";
    EndRendering();
}

// Outside a frame, neither the draw nor the fades send any call, and the fades do not even write
// alpha into the vertices.
TEST_F(SpriteDrawing, OutsideTheFrameNothingIsDrawn)
{
    DefineSprite();
    DrawSprite();
    SpriteFadeIn(255);
    SpriteFadeOut(0);
    EXPECT_THAT(Calls(), ElementsAre());
    EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0xFFFFFFFFu) << "no alpha set either";
}

// Outside a frame DrawSpriteFlip only clears and flips. Inside one it clears first and draws the
// quads, and the flip is left to the end of the frame.
TEST_F(SpriteDrawing, DrawSpriteFlipDrawsInsideTheFrameAndPresentsOutsideIt)
{
    DefineSprite();
    DrawSpriteFlip();
    EXPECT_THAT(Calls(), ElementsAre(kClear, kFlip));

    BeginRendering();
    Clear();
    DrawSpriteFlip();
    EXPECT_EQ(Calls().front(), kClear);
    EXPECT_EQ(graphics.log.Count("primary.Flip"), 0u) << "the flip waits for the end of the frame";
    ExpectSpriteDraws(false, D3DBLEND_ONE, "flip");
    EndRendering();
}

TEST_F(SpriteDrawing, FadesSetTheAlphaOfEveryVertexAndDrawBlended)
{
    struct Case {
        void (*fade)(float);
        const char *name;
        float level;
        std::optional<uint32_t> alpha; // none: nothing drawn
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {SpriteFadeIn, "in", 127.9f, 127},   {SpriteFadeIn, "in", 300.0f, 255},
        {SpriteFadeIn, "in", 0.0f, 0},       {SpriteFadeIn, "in", -1.0f, 255},  // low 16 bits 0xFFFF
        {SpriteFadeIn, "in", 65541.0f, 5},   // low 16 bits 5, then modulo 256
        {SpriteFadeIn, "in", 1e12f, 255},    {SpriteFadeIn, "in", nan, 0},
        {SpriteFadeOut, "out", 0.0f, 255},   {SpriteFadeOut, "out", 255.0f, 0},
        {SpriteFadeOut, "out", 100.7f, 155}, {SpriteFadeOut, "out", 256.0f, std::nullopt},
        {SpriteFadeOut, "out", -1.0f, std::nullopt}, {SpriteFadeOut, "out", 1e12f, std::nullopt},
    };
    DefineSprite();
    BeginRendering();
    for (const Case &c : cases) {
        // Each case starts from alpha 0x12, so a skipped fade is seen to leave the colours as they
        // were and a drawn one to replace them.
        for (int i = 0; i < 3; ++i)
            for (D3DTLVERTEX &vertex : TheSpriteSystem.current->quads[i].vertices)
                vertex.color = 0x12FFFFFF;
        Clear();
        c.fade(c.level);
        std::string what = std::string(c.name) + " " + std::to_string(c.level);
        if (!c.alpha) {
            EXPECT_THAT(Calls(), ElementsAre()) << what;
            EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0x12FFFFFFu) << what;
            continue;
        }
        ExpectSpriteDraws(true, D3DBLEND_ONE, what);
        // The alpha fills the top byte over white, so alpha 127 expects 0x7FFFFFFF on every
        // vertex.
        const D3DCOLOR colour = (*c.alpha << 24) | 0xFFFFFF;
        for (int i = 0; i < 3; ++i)
            for (const D3DTLVERTEX &vertex : TheSpriteSystem.current->quads[i].vertices)
                EXPECT_EQ(vertex.color, colour) << what;
        // The recorded draw data is checked too, which shows the alpha was written before the quad
        // was sent, not after.
        D3DTLVERTEX drawn[4];
        std::vector<uint8_t> last = graphics.log.LastData("DrawPrimitive");
        ASSERT_EQ(last.size(), sizeof drawn);
        std::memcpy(drawn, last.data(), sizeof drawn);
        EXPECT_EQ(drawn[3].color, colour) << what << ": the draw got the new alpha";
    }
    EndRendering();
}

// The not-additive fades blend onto the destination by one minus the source alpha. A plain
// DrawSprite right after must have blending off and the destination factor back to one.
TEST_F(SpriteDrawing, NotAdditiveFadesDrawOverTheScreenByOneMinusTheSourceAlpha)
{
    DefineSprite();
    BeginRendering();
    for (void (*fade)(float) : {SpriteFadeInNotAdditive, SpriteFadeOutNotAdditive}) {
        Clear();
        fade(64);
        ExpectSpriteDraws(true, D3DBLEND_INVSRCALPHA, "not additive");
        Clear();
        DrawSprite();
        ExpectSpriteDraws(false, D3DBLEND_ONE, "a plain draw after it");
    }
    // The last fade was SpriteFadeOutNotAdditive(64), and 255 minus 64 is 191, the 0xBF in the top
    // byte.
    EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0xBFFFFFFFu) << "fade out 64 leaves 191";

    Clear();
    SpriteFadeOutNotAdditive(256);
    EXPECT_THAT(Calls(), ElementsAre()) << "nothing drawn, nothing sent";
    EndRendering();
}

// With no current sprite, all six calls send nothing, both outside and inside a frame, and so does
// DrawSprite after ClearSprites.
TEST_F(SpriteDrawing, WithoutACurrentSpriteNothingHappens)
{
    const std::function<void()> calls[] = {
        DrawSprite,
        DrawSpriteFlip,
        [] { SpriteFadeIn(128); },
        [] { SpriteFadeOut(128); },
        [] { SpriteFadeInNotAdditive(128); },
        [] { SpriteFadeOutNotAdditive(128); },
    };
    for (bool inside : {false, true}) {
        if (inside)
            BeginRendering();
        graphics.log.Clear();
        for (const auto &call : calls)
            call();
        EXPECT_THAT(Calls(), ElementsAre()) << (inside ? "inside" : "outside") << " the frame";
    }
    // Closes the frame the loop opened on its second pass, so the sprite is defined outside any
    // frame.
    EndRendering();
    DefineSprite();
    ClearSprites();
    BeginRendering();
    graphics.log.Clear();
    DrawSprite();
    EXPECT_THAT(Calls(), ElementsAre()) << "after ClearSprites";
    EndRendering();
}
