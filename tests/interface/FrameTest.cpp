// The frame bracket, clearing, presenting with surface restoring, and the
// release of the display objects.
#include "VeltraDX7.h"
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// This fixture starts a fake 640×480 display and, in SetUp, points TheDisplay's objects at it so
// the engine calls act on the fakes. InsideFrame starts at 0. engineState is declared first, so it
// is built first and destroyed last.
class Frame : public testing::Test {
protected:
    EngineStateGuard engineState;
    FakeGraphics graphics;
    FakeDisplay display = graphics.StartDisplay(640, 480);
    VeltraDX7Interface &engine = *GetVeltraDX7Interface(1);

    void SetUp() override
    {
        TheDisplay.DirectDraw = display.directDraw;
        TheDisplay.Direct3D = display.direct3D;
        TheDisplay.PrimarySurface = display.primary;
        TheDisplay.BackBuffer = display.backBuffer;
        TheDisplay.ZBuffer = display.zBuffer;
        TheDisplay.Device = display.device;
        TheDisplay.InsideFrame = 0;
    }

    // The fake's name for an object, which prefixes each logged call, as in label + ".Flip(null,
    // 8)".
    std::string Label(const IUnknown *object) const { return graphics.LabelOf(object); }
};

} // namespace

TEST_F(Frame, BracketBeginsAndEndsTheDeviceScene)
{
    engine.BeginRendering();
    EXPECT_EQ(TheDisplay.InsideFrame, 1u);
    EXPECT_TRUE(graphics.device()->InScene());
    engine.EndRendering();
    EXPECT_EQ(TheDisplay.InsideFrame, 0u);
    // The log must hold exactly these two calls, so the bracket makes no other device call.
    EXPECT_THAT(graphics.log.calls(), ElementsAre(Call::BeginScene(), Call::EndScene()));
}

TEST_F(Frame, ClearScreenClearsToBlackDepthOneStencilZero)
{
    // ClearScreen returns 1 on success and 0 once the fake fails Clear. The flags are passed
    // through unchanged, with colour 0, depth 1.0 and stencil 0 in every call.
    EXPECT_EQ(engine.ClearScreen(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), 1);
    EXPECT_EQ(engine.ClearScreen(D3DCLEAR_STENCIL), 1);
    graphics.Fail(FakeStep::Clear);
    EXPECT_EQ(engine.ClearScreen(D3DCLEAR_TARGET), 0);
    EXPECT_THAT(graphics.log.Matching("Clear("),
                ElementsAre(Call::Clear(0, 3, 0, 1.0f, 0), Call::Clear(0, 4, 0, 1.0f, 0), testing::_));
}

TEST_F(Frame, OnScreenFlipsWithoutWaitingForVerticalSync)
{
    EXPECT_EQ(engine.OnScreen(), 1);
    // The only call is one Flip of the primary with no override surface and flag 8.
    EXPECT_THAT(graphics.log.calls(), ElementsAre(Label(display.primary) + ".Flip(null, 8)"));
}

TEST_F(Frame, OnScreenInsideAFramePresentsNothingAndSucceeds)
{
    engine.BeginRendering();
    EXPECT_EQ(engine.OnScreen(), 1);
    // While InsideFrame is set, OnScreen returns 1 and logs no Flip.
    EXPECT_EQ(graphics.log.Count(Label(display.primary) + ".Flip"), 0u);
}

TEST_F(Frame, ALostDisplayIsRestoredAndThatFrameReportsFailure)
{
    // The first Flip reports a lost surface, so OnScreen restores and returns 0 for that frame. In
    // the expected order, the primary is checked and restored, the back buffer is only checked,
    // the depth buffer is checked and restored, and then the next FlipScreen(DDFLIP_WAIT) flips
    // with flag 1 and returns DD_OK.
    graphics.Fail(FakeStep::Flip, 1, DDERR_SURFACELOST);
    EXPECT_EQ(engine.OnScreen(), 0);
    EXPECT_EQ(FlipScreen(DDFLIP_WAIT), DD_OK);
    std::string primary = Label(display.primary), back = Label(display.backBuffer), depth = Label(display.zBuffer);
    EXPECT_THAT(graphics.log.calls(),
                ElementsAre(testing::StartsWith(primary + ".Flip(null, 8) -> FAILED"), primary + ".IsLost() -> lost",
                            primary + ".Restore()", back + ".IsLost()", depth + ".IsLost() -> lost",
                            depth + ".Restore()", primary + ".Flip(null, 1)"));
}

TEST_F(Frame, AnotherFlipFailureIsReportedUnchanged)
{
    graphics.Fail(FakeStep::Flip, 1, DDERR_GENERIC);
    // Any other failure code comes back unchanged.
    EXPECT_EQ(FlipScreen(DDFLIP_NOVSYNC), DDERR_GENERIC);
}

TEST_F(Frame, ReleaseDisplayReleasesInOrderOnceAndForgets)
{
    // Expected Release order: depth buffer, primary, device, Direct3D, DirectDraw. The back buffer
    // has no Release of its own in the log, yet its pointer must be null and no live objects may
    // remain.
    std::vector<std::string> labels = {Label(display.zBuffer), Label(display.primary), Label(display.device),
                                       Label(display.direct3D), Label(display.directDraw)};
    ReleaseDisplay();
    // The second call must release nothing, so each label appears exactly once.
    ReleaseDisplay();
    std::vector<std::string> released;
    for (const std::string &call : graphics.log.calls())
        if (call.find(".Release(") != std::string::npos)
            released.push_back(call.substr(0, call.find('.')));
    EXPECT_EQ(released, labels);
    for (void *object : {static_cast<void *>(TheDisplay.ZBuffer), static_cast<void *>(TheDisplay.PrimarySurface),
                         static_cast<void *>(TheDisplay.BackBuffer), static_cast<void *>(TheDisplay.Device),
                         static_cast<void *>(TheDisplay.Direct3D), static_cast<void *>(TheDisplay.DirectDraw)})
        EXPECT_EQ(object, nullptr);
    EXPECT_EQ(graphics.LiveObjects(), 0);
}

TEST_F(Frame, WithoutADisplayNothingIsDrawnOrPresented)
{
    ReleaseDisplay();
    // Only calls made after this point count. With every pointer null, no step may touch a fake,
    // and ClearScreen and OnScreen return 0.
    graphics.log.Clear();
    engine.BeginRendering();
    EXPECT_EQ(engine.ClearScreen(D3DCLEAR_TARGET), 0);
    engine.EndRendering();
    EXPECT_EQ(engine.OnScreen(), 0);
    EXPECT_TRUE(graphics.log.calls().empty());
}
