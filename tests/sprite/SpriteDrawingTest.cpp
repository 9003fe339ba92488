// Drawing sprites on the recording device: the states around the quads, one
// draw per quad through the texture cache, the frame bracket, the fades'
// alpha rules and the blend factor of the not-additive fades.
#include "SpriteTestSupport.h"

#include "display/Frame.h"
#include "render/DeviceCaches.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

class SpriteDrawing : public FakeSpriteTest {
protected:
    // A sprite of three quads: two with a.jpg, one with b.jpg.
    void DefineSprite()
    {
        Texture("a.jpg");
        Texture("b.jpg");
        NewSprite("three", 3);
        AddIntoSprite(1, 0.0f, 0.0f, 0.5f, 0.5f, "a.jpg");
        AddIntoSprite(2, 0.5f, 0.0f, 1.0f, 0.5f, "a.jpg");
        AddIntoSprite(3, 0.0f, 0.5f, 1.0f, 1.0f, "b.jpg");
        graphics.log.Clear();
    }

    std::vector<std::string> Calls() const { return graphics.log.calls(); }
};

std::string State(D3DRENDERSTATETYPE state, DWORD value)
{
    return Call::SetRenderState(state, value);
}

std::string Stage0(D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return Call::SetTextureStageState(0, state, value);
}

const std::string kFan = Call::DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C4, 4);

// The calls that draw the three-quad sprite.
std::vector<std::string> SpriteDraw()
{
    return {State(D3DRENDERSTATE_ZWRITEENABLE, FALSE),
            State(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS),
            Stage0(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP),
            Stage0(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP),
            Call::SetTexture(0, "a.jpg"),
            kFan,
            kFan,
            Call::SetTexture(0, "b.jpg"),
            kFan,
            Stage0(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP),
            Stage0(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP),
            State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL),
            State(D3DRENDERSTATE_ZWRITEENABLE, TRUE)};
}

std::vector<std::string> Blended(std::vector<std::string> draw)
{
    draw.insert(draw.begin(), State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE));
    draw.push_back(State(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE));
    return draw;
}

const std::string kClear = Call::Clear(0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
const std::string kFlip = "primary.Flip(null, 1)";

} // namespace

TEST_F(SpriteDrawing, InsideTheFrameEveryQuadIsOneFanOverEverythingWithClampedTextures)
{
    DefineSprite();
    BeginRendering();
    graphics.log.Clear();
    DrawSprite();
    EXPECT_THAT(Calls(), ElementsAreArray(SpriteDraw()));
    std::vector<uint8_t> last = graphics.log.LastData("DrawPrimitive");
    ASSERT_EQ(last.size(), sizeof(D3DTLVERTEX) * 4);
    EXPECT_EQ(std::memcmp(last.data(), TheSpriteSystem.current->quads[2].vertices, last.size()), 0);

    graphics.log.Clear();
    DrawSprite();
    EXPECT_EQ(graphics.log.Count("SetTexture(0, a.jpg)"), 1u) << "the stage cache held b.jpg";
    EndRendering();
}

TEST_F(SpriteDrawing, OutsideTheFrameNothingIsDrawn)
{
    DefineSprite();
    DrawSprite();
    SpriteFadeIn(255);
    SpriteFadeOut(0);
    EXPECT_THAT(Calls(), ElementsAre());
    EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0xFFFFFFFFu) << "no alpha set either";
}

TEST_F(SpriteDrawing, DrawSpriteFlipDrawsInsideTheFrameAndPresentsOutsideIt)
{
    DefineSprite();
    DrawSpriteFlip();
    EXPECT_THAT(Calls(), ElementsAre(kClear, kFlip));

    BeginRendering();
    graphics.log.Clear();
    DrawSpriteFlip();
    std::vector<std::string> expected = SpriteDraw();
    expected.insert(expected.begin(), kClear);
    EXPECT_THAT(Calls(), ElementsAreArray(expected)) << "the flip waits for the end of the frame";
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
        for (int i = 0; i < 3; ++i)
            for (D3DTLVERTEX &vertex : TheSpriteSystem.current->quads[i].vertices)
                vertex.color = 0x12FFFFFF;
        graphics.log.Clear();
        TheRenderCaches.StageTexture0 = -1;
        c.fade(c.level);
        std::string what = std::string(c.name) + " " + std::to_string(c.level);
        if (!c.alpha) {
            EXPECT_THAT(Calls(), ElementsAre()) << what;
            EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0x12FFFFFFu) << what;
            continue;
        }
        EXPECT_THAT(Calls(), ElementsAreArray(Blended(SpriteDraw()))) << what;
        const D3DCOLOR colour = (*c.alpha << 24) | 0xFFFFFF;
        for (int i = 0; i < 3; ++i)
            for (const D3DTLVERTEX &vertex : TheSpriteSystem.current->quads[i].vertices)
                EXPECT_EQ(vertex.color, colour) << what;
        D3DTLVERTEX drawn[4];
        std::vector<uint8_t> last = graphics.log.LastData("DrawPrimitive");
        ASSERT_EQ(last.size(), sizeof drawn);
        std::memcpy(drawn, last.data(), sizeof drawn);
        EXPECT_EQ(drawn[3].color, colour) << what << ": the draw got the new alpha";
    }
    EndRendering();
}

TEST_F(SpriteDrawing, NotAdditiveFadesKeepTheScreenAtOneMinusTheSourceAlphaForTheCall)
{
    DefineSprite();
    BeginRendering();
    const std::string keep = State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const std::string add = State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    for (void (*fade)(float) : {SpriteFadeInNotAdditive, SpriteFadeOutNotAdditive}) {
        graphics.log.Clear();
        TheRenderCaches.StageTexture0 = -1;
        fade(64);
        std::vector<std::string> expected = Blended(SpriteDraw());
        expected.insert(expected.begin(), keep);
        expected.push_back(add);
        EXPECT_THAT(Calls(), ElementsAreArray(expected));
    }
    EXPECT_EQ(TheSpriteSystem.current->quads[0].vertices[0].color, 0xBFFFFFFFu) << "fade out 64 leaves 191";

    graphics.log.Clear();
    SpriteFadeOutNotAdditive(256);
    EXPECT_THAT(Calls(), ElementsAre(keep, add)) << "nothing drawn, the factor put back";
    EndRendering();
}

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
    EndRendering();
    DefineSprite();
    ClearSprites();
    BeginRendering();
    graphics.log.Clear();
    DrawSprite();
    EXPECT_THAT(Calls(), ElementsAre()) << "after ClearSprites";
    EndRendering();
}
