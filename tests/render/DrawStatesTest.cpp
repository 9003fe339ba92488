// The draw-state record on the recording device: applying sends only what
// differs from what the device was last given, everything once the record
// was told to forget, and the named blocks differ from the opaque one by
// exactly the states they are for.
#include "render/DrawStates.h"

#include "display/DisplayState.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// display_ is initialised before the constructor body runs, so its device is valid here. Clearing
// the log drops the display's start-up calls from every test.
class DrawStates : public testing::Test {
protected:
    DrawStates()
    {
        TheDisplay.Device = display_.device;
        graphics.log.Clear();
    }

    RecordingDevice &device() { return *graphics.device(); }

    EngineStateGuard guard_;
    FakeGraphics graphics;
    FakeDisplay display_ = graphics.StartDisplay(640, 480);
};

std::string State(D3DRENDERSTATETYPE state, DWORD value)
{
    return Call::SetRenderState(state, value);
}

std::string Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return Call::SetTextureStageState(stage, state, value);
}

// Holds a reference to the engine's own block constant. kBlocks lists all five named blocks.
struct Block {
    const char *name;
    const DrawState &state;
};
const Block kBlocks[] = {{"opaque", kOpaqueDraw},   {"blended", kBlendedDraw},
                         {"flare", kFlareDraw},     {"sprite", kSpriteDraw},
                         {"screen effect", kScreenEffectDraw}};

} // namespace

// Each block is applied once to make the record match it, so the second apply must find nothing
// that differs.
TEST_F(DrawStates, ApplyingABlockAgainSendsNothing)
{
    for (const Block &block : kBlocks) {
        ApplyDrawState(block.state);
        graphics.log.Clear();
        ApplyDrawState(block.state);
        EXPECT_THAT(graphics.log.calls(), IsEmpty()) << block.name;
    }
}

// After ForgetDrawState every state in the block is sent, in this fixed order, including the null
// textures and the stage 1 colour op. Both the ElementsAre order and the DrawStateKnown flag are
// checked.
TEST_F(DrawStates, AfterForgettingEveryStateIsSentAgain)
{
    ApplyDrawState(kOpaqueDraw);
    ForgetDrawState();
    EXPECT_FALSE(DrawStateKnown());
    graphics.log.Clear();
    ApplyDrawState(kOpaqueDraw);
    EXPECT_TRUE(DrawStateKnown());
    EXPECT_THAT(graphics.log.calls(),
                ElementsAre(State(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE),
                            State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA),
                            State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), State(D3DRENDERSTATE_ZENABLE, TRUE),
                            State(D3DRENDERSTATE_ZWRITEENABLE, TRUE), State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL),
                            State(D3DRENDERSTATE_LIGHTING, TRUE), State(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW),
                            State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD),
                            Stage(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP), Stage(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP),
                            Call::SetTexture(0, "null"), Call::SetTexture(1, "null"),
                            Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE),
                            Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE),
                            Stage(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE)));
}

// Each case starts from opaque and lists exactly the calls that differ, in the order they are
// sent. A block that resent an unchanged state would fail here.
TEST_F(DrawStates, FromOpaqueEachBlockSendsOnlyTheStatesItIsFor)
{
    struct Case {
        const char *name;
        const DrawState &state;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"blended", kBlendedDraw,
         {State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), State(D3DRENDERSTATE_ZWRITEENABLE, FALSE)}},
        {"flare", kFlareDraw,
         {State(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE),
          State(D3DRENDERSTATE_ZWRITEENABLE, FALSE), State(D3DRENDERSTATE_LIGHTING, FALSE)}},
        {"sprite", kSpriteDraw,
         {State(D3DRENDERSTATE_ZWRITEENABLE, FALSE), State(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS),
          Stage(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP), Stage(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP)}},
        {"screen effect", kScreenEffectDraw, {State(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS)}},
    };
    for (const Case &c : cases) {
        ApplyDrawState(kOpaqueDraw);
        graphics.log.Clear();
        ApplyDrawState(c.state);
        EXPECT_THAT(graphics.log.calls(), ElementsAreArray(c.sent)) << c.name;
    }
}

// The flare block is unlit, so the red material stays on the device and lit does not resend it.
// The texture, reset to null by the flare block, is sent again. blue has red's contents at another
// address and is still sent, so equal contents at a new address count as a change.
TEST_F(DrawStates, ATextureOrMaterialIsSentWhenItChanges)
{
    D3DMATERIAL7 red{};
    red.dcvDiffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    DrawState lit = kOpaqueDraw;
    lit.material = &red;
    lit.texture0 = display_.backBuffer;
    ApplyDrawState(lit);
    graphics.log.Clear();

    ApplyDrawState(kFlareDraw); // unlit: the material is left as it is
    EXPECT_EQ(graphics.log.Count("SetMaterial"), 0u);
    EXPECT_THAT(graphics.log.Matching("SetTexture"), ElementsAre(Call::SetTexture(0, "null")));
    graphics.log.Clear();
    ApplyDrawState(lit);
    EXPECT_EQ(graphics.log.Count("SetMaterial"), 0u);
    EXPECT_THAT(graphics.log.Matching("SetTexture"),
                ElementsAre(Call::SetTexture(0, graphics.LabelOf(display_.backBuffer))));

    D3DMATERIAL7 blue = red;
    lit.material = &blue;
    graphics.log.Clear();
    ApplyDrawState(lit);
    EXPECT_THAT(graphics.log.calls(), ElementsAre(Call::SetMaterial(blue)));
}

// After forgetting, an unlit block does not make the material known again. lit must therefore send
// SetMaterial once even though red was the last material sent.
TEST_F(DrawStates, AfterForgettingAnUnlitBlockLeavesTheMaterialUnknown)
{
    D3DMATERIAL7 red{};
    red.dcvDiffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    DrawState lit = kOpaqueDraw;
    lit.material = &red;
    ApplyDrawState(lit);
    ForgetDrawState();
    ApplyDrawState(kSpriteDraw);
    graphics.log.Clear();
    ApplyDrawState(lit);
    EXPECT_EQ(graphics.log.Count("SetMaterial"), 1u) << "the device may hold another material by now";
}
