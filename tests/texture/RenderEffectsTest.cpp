// Rendering into the texture and the screen effects on the recording device:
// the target and viewport switches with their fatal failures, the calls of
// each effect in order with the states in force at each of its draws, the
// effect quads they draw, and that nothing happens without render targets.
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/EffectQuads.h"
#include "render/RenderEffects.h"
#include "scene/CurrentScene.h"
#include "scene/Surface.h"
#include "support/MessagePatterns.h"
#include "support/ScreenEngine.h"
#include "texture/TextureManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Fixture on the fake screen that reads back the recorded call log and the states in force at each
// draw. The RenderEffectsDeathTest alias shares it, and the suffix makes gtest run those suites
// before the others.
class RenderEffects : public FakeScreenTest {
protected:
    std::vector<std::string> Calls() const { return graphics.log.calls(); }

    // Empties both the call log and the recorded draws, so the checks that follow see only the
    // next effect. Tests call it after BeginRendering, so the frame's own calls stay out.
    void Clear()
    {
        graphics.log.Clear();
        graphics.device()->ClearDraws();
    }

    const std::vector<StatesAtDraw> &Draws() const { return graphics.device()->Draws(); }

    // The vertices of every fan drawn, in order.
    std::vector<std::array<D3DTLVERTEX, 4>> DrawnQuads() const
    {
        // Each DrawPrimitive's recorded data must be exactly four D3DTLVERTEX. A wrong size fails
        // an expectation, copying at most the quad's size keeps a longer record from overrunning,
        // and a shorter one leaves trailing zeros.
        std::vector<std::array<D3DTLVERTEX, 4>> quads;
        for (const std::vector<uint8_t> &bytes : graphics.log.AllData("DrawPrimitive")) {
            std::array<D3DTLVERTEX, 4> quad{};
            EXPECT_EQ(bytes.size(), sizeof quad);
            std::memcpy(quad.data(), bytes.data(), std::min(bytes.size(), sizeof quad));
            quads.push_back(quad);
        }
        return quads;
    }
};

using RenderEffectsDeathTest = RenderEffects;

// The call string of a viewport at the origin with depth range 0 to 1.
std::string Viewport(DWORD width, DWORD height)
{
    return Call::SetViewport({0, 0, width, height, 0.0f, 1.0f});
}

const std::string kFan = Call::DrawPrimitive(D3DPT_TRIANGLEFAN, 0x1C4, 4);

// The quad SetupScreenQuads makes for 640x480.
std::array<D3DTLVERTEX, 4> ScreenQuad()
{
    // Corners run top-left, top-right, bottom-right, bottom-left. The screen position is the
    // corner scaled to 640x480 and the texture coordinate is the corner itself, so corner (1, 1)
    // gives sx 640, sy 480, tu 1, tv 1.
    std::array<D3DTLVERTEX, 4> quad{};
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        quad[i] = {corners[i][0] * 640, corners[i][1] * 480, 0.5f, 0.5f, 0x3FFFFFFF, 0, corners[i][0], corners[i][1]};
    return quad;
}

// A byte comparison, so every float must match exactly.
bool SameQuad(const std::array<D3DTLVERTEX, 4> &a, const std::array<D3DTLVERTEX, 4> &b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The states of an effect's draw that the effects choose.
struct EffectStates {
    std::string texture;
    DWORD zEnable, zFunc, blend, destBlend;
    // The defaulted comparison lets gmock's ElementsAre compare whole records; the operator<<
    // below prints them in failure messages.
    bool operator==(const EffectStates &) const = default;
};

std::ostream &operator<<(std::ostream &out, const EffectStates &e)
{
    return out << e.texture << " zenable " << e.zEnable << " zfunc " << e.zFunc << " blend " << e.blend << " dest "
               << e.destBlend;
}

// Takes stage 0's texture name and four render states from one recorded draw.
EffectStates StatesOf(const StatesAtDraw &draw)
{
    return {draw.textures[0], draw.RenderState(D3DRENDERSTATE_ZENABLE), draw.RenderState(D3DRENDERSTATE_ZFUNC),
            draw.RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), draw.RenderState(D3DRENDERSTATE_DESTBLEND)};
}

std::vector<EffectStates> StatesOf(const std::vector<StatesAtDraw> &draws)
{
    std::vector<EffectStates> states;
    for (const StatesAtDraw &draw : draws)
        states.push_back(StatesOf(draw));
    return states;
}

// What RenderTexture draws with: the target texture, a less-or-equal depth test, and no blending.
const EffectStates kOpaqueTarget = {"target", TRUE, D3DCMP_LESSEQUAL, FALSE, D3DBLEND_ONE};

} // namespace

TEST_F(RenderEffects, RenderIntoTextureWithoutASceneSwitchesToTheTargetClearsAndSwitchesBack)
{
    struct Case {
        uint32_t flags;
        std::vector<std::string> clear;
    };
    // The flags reach Clear unchanged as its second argument, and 0 issues no Clear at all.
    for (const Case &c : {Case{0, {}}, Case{D3DCLEAR_TARGET, {Call::Clear(0, 1, 0, 1.0f, 0)}},
                          Case{D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, {Call::Clear(0, 3, 0, 1.0f, 0)}}}) {
        graphics.log.Clear();
        // Returns 1 even though no scene is loaded.
        EXPECT_EQ(RenderIntoTexture(12.0f, c.flags), 1);
        // Switch to the 512x512 target, clear if asked, then switch back to the back buffer and
        // the 640x480 screen viewport.
        std::vector<std::string> expected = {Call::SetRenderTarget("target"), Viewport(512, 512)};
        expected.insert(expected.end(), c.clear.begin(), c.clear.end());
        expected.insert(expected.end(), {Call::SetRenderTarget("backbuffer"), Viewport(640, 480)});
        EXPECT_THAT(Calls(), ElementsAreArray(expected)) << "flags " << c.flags;
        // Both the display state and the device end up on the screen again.
        EXPECT_EQ(TheDisplay.Viewport.dwWidth, 640u);
        EXPECT_EQ(TheDisplay.Viewport.dwHeight, 480u);
        EXPECT_EQ(graphics.device()->Target(), TheDisplay.BackBuffer);
    }
}

TEST_F(RenderEffectsDeathTest, FailedTargetAndViewportSwitchesOfRenderIntoTextureAreFatal)
{
    struct Case {
        FakeStep step;
        int call;
        const char *message;
    };
    // SetViewport calls made before this point, added so each case's ordinal counts viewport
    // changes from the start of RenderIntoTexture. Render-target ordinals are used as they stand.
    const int viewports = graphics.failures.Calls(FakeStep::SetViewport);
    // The first and second switch of each kind, that is, going to the target and coming back.
    for (Case c : {Case{FakeStep::SetRenderTarget, 1, "Can't Change Rendering Target"},
                   Case{FakeStep::SetRenderTarget, 2, "Can't Change Rendering Target"},
                   Case{FakeStep::SetViewport, 1, "Can't Set ViewPort"},
                   Case{FakeStep::SetViewport, 2, "Can't Set ViewPort"}}) {
        // The failure is armed inside the child process that EXPECT_EXIT runs, so the fixture in
        // the parent stays unaffected. Output must be exactly "Error: " plus the message and a
        // newline, with exit code 1.
        EXPECT_EXIT(
            {
                graphics.Fail(c.step, c.call + (c.step == FakeStep::SetViewport ? viewports : 0));
                RenderIntoTexture(0.0f, 3);
            },
            testing::ExitedWithCode(1), Literal(std::string("Error: ") + c.message + "\n"))
            << c.message << " at call " << c.call;
    }
}

TEST_F(RenderEffects, RenderTextureDrawsQuadAWithTheTarget)
{
    // Called before BeginRendering, it issues no device call at all.
    RenderTexture();
    EXPECT_THAT(Calls(), ElementsAre()) << "outside the frame";

    BeginRendering();
    Clear();
    RenderTexture();
    EXPECT_EQ(graphics.log.Count("DrawPrimitive"), 1u);
    EXPECT_THAT(StatesOf(Draws()), ElementsAre(kOpaqueTarget));
    ASSERT_EQ(DrawnQuads().size(), 1u);
    EXPECT_TRUE(SameQuad(DrawnQuads()[0], ScreenQuad()));
    EndRendering();
}

TEST_F(RenderEffects, TwoTexturesLayAShiftedBlendedCopyOverAnOpaqueOne)
{
    struct Case {
        // The effect under test, plus a pointer to the one texture coordinate it shifts.
        void (*effect)(float);
        float D3DTLVERTEX::*coordinate;
        const char *name;
    };
    BeginRendering();
    for (Case c : {Case{RenderTwoTexturesHorizontal, &D3DTLVERTEX::tu, "horizontal"},
                   Case{RenderTwoTexturesVertical, &D3DTLVERTEX::tv, "vertical"}}) {
        for (float shift : {0.0f, 10.0f, -250.0f}) {
            Clear();
            c.effect(shift);
            // Both passes sample the target with the depth compare forced to always. The first is
            // opaque; the second blends over it using inverse source alpha.
            EXPECT_THAT(StatesOf(Draws()),
                        ElementsAre(EffectStates{"target", TRUE, D3DCMP_ALWAYS, FALSE, D3DBLEND_ONE},
                                    EffectStates{"target", TRUE, D3DCMP_ALWAYS, TRUE, D3DBLEND_INVSRCALPHA}))
                << c.name;
            std::vector<std::array<D3DTLVERTEX, 4>> drawn = DrawnQuads();
            ASSERT_EQ(drawn.size(), 2u);
            // For example, a shift of 10 gives 0.01: the first quad moves by +0.01 and the second
            // by -0.01.
            const float offset = shift * 0.001f;
            for (int i = 0; i < 4; ++i) {
                std::array<D3DTLVERTEX, 4> plain = ScreenQuad();
                EXPECT_EQ(drawn[0][i].*c.coordinate, plain[i].*c.coordinate + offset) << c.name << " " << shift;
                EXPECT_EQ(drawn[1][i].*c.coordinate, plain[i].*c.coordinate - offset) << c.name << " " << shift;
                // Once the shifted coordinate is copied over, the vertex must match byte for byte,
                // so nothing else may differ.
                plain[i].*c.coordinate = drawn[0][i].*c.coordinate;
                EXPECT_EQ(std::memcmp(&drawn[0][i], &plain[i], sizeof plain[i]), 0) << "only the one coordinate moves";
            }
        }
    }

    graphics.log.Clear();
    RenderTexture();
    // The last case was vertical with -250, an offset of -0.25, so corner 1, whose tv is 0, still
    // carries -0.25.
    EXPECT_EQ(DrawnQuads()[0][1].tv, -0.25f) << "quad A stays shifted until it is filled again";
    EndRendering();
}

TEST_F(RenderEffects, TheBlurBlendsTheTargetIntoTheTrailAndShowsTheTrail)
{
    BeginRendering();
    struct Case {
        uint32_t alpha;
        D3DCOLOR colour;
    };
    // Only the low byte of alpha reaches the top byte of the vertex colour: 256 gives 0x00 and
    // 0x1280 gives 0x80, while RGB stays white.
    for (Case c : {Case{255, 0xFFFFFFFF}, Case{0, 0x00FFFFFF}, Case{256, 0x00FFFFFF}, Case{0x1280, 0x80FFFFFF}}) {
        Clear();
        RenderTwoTexturesWithBlur(c.alpha);
        std::vector<std::string> order;
        // Keeps only target, viewport and draw calls, in their order.
        for (const std::string &call : Calls())
            for (const char *prefix : {"SetRenderTarget", "SetViewport", "DrawPrimitive"})
                if (call.rfind(prefix, 0) == 0)
                    order.push_back(call);
        // The target is drawn into the trail at the trail's 512x512 viewport, then the trail is
        // drawn on the screen.
        EXPECT_THAT(order, ElementsAre(Call::SetRenderTarget("trail"), Viewport(512, 512), kFan,
                                       Call::SetRenderTarget("backbuffer"), Viewport(640, 480), kFan))
            << c.alpha;
        // The first pass blends the target into the trail with depth testing off; the second shows
        // the trail opaque.
        EXPECT_THAT(StatesOf(Draws()),
                    ElementsAre(EffectStates{"target", FALSE, D3DCMP_LESSEQUAL, TRUE, D3DBLEND_INVSRCALPHA},
                                EffectStates{"trail", TRUE, D3DCMP_LESSEQUAL, FALSE, D3DBLEND_ONE}))
            << c.alpha;
        std::vector<std::array<D3DTLVERTEX, 4>> drawn = DrawnQuads();
        ASSERT_EQ(drawn.size(), 2u);
        // The first quad spans the 512x512 trail in screen coordinates.
        const float corners[4][2] = {{0, 0}, {512, 0}, {512, 512}, {0, 512}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(drawn[0][i].color, c.colour) << c.alpha;
            EXPECT_EQ(drawn[0][i].sx, corners[i][0]);
            EXPECT_EQ(drawn[0][i].sy, corners[i][1]);
        }
        EXPECT_TRUE(SameQuad(drawn[1], ScreenQuad())) << "the trail over the whole screen";
        EXPECT_EQ(graphics.device()->Target(), TheDisplay.BackBuffer);
    }
    EndRendering();
}

// A screen on which the target's 512x512 viewport fits.
class LargeScreenEffectsDeathTest : public RenderEffects {
protected:
    // 1024x768 leaves room for the 512x512 viewport on the screen.
    ScreenSize Size() const override { return {1024, 768}; }
};

TEST_F(LargeScreenEffectsDeathTest, TheBlurGoesOnWhenATargetSwitchFailsButNotWhenAViewportChangeDoes)
{
    BeginRendering();
    // With a render-target switch failing, the blur carries on, issuing both draws and both
    // viewport changes, and does not exit.
    graphics.Fail(FakeStep::SetRenderTarget);
    RenderTwoTexturesWithBlur(128);
    EXPECT_EQ(graphics.log.Count("DrawPrimitive"), 2u);
    EXPECT_EQ(graphics.log.Count("SetViewport"), 2u);
    // By contrast, a failure of either of its two viewport changes exits.
    for (int call : {1, 2})
        EXPECT_EXIT(
            {
                graphics.Fail(FakeStep::SetViewport, graphics.failures.Calls(FakeStep::SetViewport) + call);
                RenderTwoTexturesWithBlur(128);
            },
            testing::ExitedWithCode(1), Literal("Error: Can't Set ViewPort\n"))
            << "viewport change " << call;
    EndRendering();
}

TEST_F(RenderEffects, WithoutRenderTargetsEveryEffectDoesNothing)
{
    // With render targets unsupported, RenderIntoTexture still returns 1 and no effect issues any
    // device call, even inside the frame.
    TheDisplay.RenderToTextureSupported = 0;
    BeginRendering();
    graphics.log.Clear();
    EXPECT_EQ(RenderIntoTexture(1.0f, 3), 1);
    RenderTexture();
    RenderTwoTexturesHorizontal(10.0f);
    RenderTwoTexturesVertical(10.0f);
    RenderTwoTexturesWithBlur(128);
    EXPECT_THAT(Calls(), ElementsAre());
    EndRendering();
}

TEST_F(RenderEffects, TheActiveSurfaceCanShowTheRenderTarget)
{
    SetRenderingSurfAsATexture(); // no active surface: nothing
    Surface surface;
    surface.texture = 7;
    TheSceneSelection.ActiveSurface = &surface;
    // The surface's texture handle is replaced by the built-in render texture, with no device
    // call.
    SetRenderingSurfAsATexture();
    EXPECT_EQ(surface.texture, TheBuiltInTextures.RenderTexture);
    EXPECT_THAT(Calls(), ElementsAre());
}
