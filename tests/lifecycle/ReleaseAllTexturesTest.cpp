// Releasing every texture and making the device again, after a start-up on
// fake drivers.
#include "TestHost.h"

#include "display/DisplayState.h"
#include "render/DrawStates.h"
#include "sprite/SpriteSystem.h"
#include "support/FakeGraphics.h"
#include "texture/TextureManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// True if any Release call was logged for the object with this label.
bool Released(const FakeGraphics &graphics, const std::string &label)
{
    return graphics.log.Count(label + ".Release()") > 0;
}

// Puts one defined sprite with two zeroed quads, allocated with new[], into slot 0 and makes it
// current, so the test can see ReleaseAllTextures clear it.
void DefineSprite()
{
    Sprite &sprite = TheSpriteSystem.sprites[0];
    sprite.defined = 1;
    sprite.quadCount = 2;
    sprite.quads = new SpriteQuad[2]();
    TheSpriteSystem.count = 1;
    TheSpriteSystem.current = &sprite;
}

// Never returns. The death test expects status 0, with the notice and then the pass text in the
// output.
[[noreturn]] void ReleaseAllTexturesScenario(TestHost &host)
{
    FakeGraphics graphics;
    host.Start();
    DefineSprite();
    // The labels of the old device and its three render targets are taken before the call. The log
    // is then cleared, so only calls made by ReleaseAllTextures count.
    std::string oldDevice = graphics.LabelOf(TheDisplay.Device);
    std::string oldTargets[] = {graphics.LabelOf(TheDisplay.RenderTarget), graphics.LabelOf(TheDisplay.RenderTarget2),
                                graphics.LabelOf(TheDisplay.RenderTargetZBuffer)};
    graphics.log.Clear();

    Check(host.engine.ReleaseAllTextures() == 1, "returns 1");
    Check(Released(graphics, oldDevice), "the old device released");
    for (const std::string &target : oldTargets)
        Check(Released(graphics, target), "the old render target " + target + " released");
    Check(graphics.LabelOf(TheDisplay.Device) != oldDevice, "a new device");
    Check(graphics.LabelOf(TheDisplay.RenderTarget) != oldTargets[0], "a new render target");
    Check(TheSpriteSystem.count == 0 && TheSpriteSystem.current == nullptr && TheSpriteSystem.sprites[0].quads == nullptr,
          "sprites cleared");
    Check(TheTextureManager.entries[1].used == 0 && TheTextureManager.entries[2].used == 0,
          "flare and Render are not registered again");
    // The new device's draw states must not be taken as known; the recorded stage state and
    // viewport show they were set again on the recreated device.
    Check(!DrawStateKnown(), "the draw states of the new device not taken as known");
    RecordingDevice &device = *graphics.device();
    Check(device.StageState(0, D3DTSS_ALPHAOP) == D3DTOP_BLENDDIFFUSEALPHA, "the recreated device's states");
    Check(device.Viewport().dwWidth == TheDisplay.Width, "the screen viewport");
    ScenarioPassed();
}

// Makes the chosen call of one step fail, starts up and resets. The tests expect the process to
// exit with status 1 before ScenarioPassed.
[[noreturn]] void RecreateFailing(TestHost &host, FakeStep step, int call)
{
    FakeGraphics graphics;
    graphics.Fail(step, call);
    host.Start();
    host.engine.ReleaseAllTextures();
    ScenarioPassed();
}

[[noreturn]] void WithoutRenderTargets(TestHost &host)
{
    FakeGraphics graphics;
    // The first render-target creation fails, so start-up finishes without render-to-texture
    // support.
    graphics.Fail(FakeStep::CreateRenderTarget, 1);
    host.Start();
    Check(TheDisplay.RenderToTextureSupported == 0, "started without render targets");
    host.engine.ReleaseAllTextures();
    // After the reset a device exists again, but render-to-texture stays off.
    Check(TheDisplay.Device != nullptr && TheDisplay.RenderToTextureSupported == 0, "a device again, still no targets");
    ScenarioPassed();
}

} // namespace

TEST(ReleaseAllTexturesDeathTest, ShowsItsNoticeAndMakesTheDeviceAgain)
{
    TestHost host;
    // The notice comes first and the pass text last; (.|\n)* lets the match span lines.
    EXPECT_EXIT(ReleaseAllTexturesScenario(host), testing::ExitedWithCode(0),
                "ReleaseAllTextures: Please, Do Not Use This Function(.|\n)*scenario passed");
}

TEST(ReleaseAllTexturesDeathTest, ADeviceThatCannotBeMadeAgainIsFatal)
{
    TestHost host;
    // Enumeration, start-up, then the new device.
    EXPECT_EXIT(RecreateFailing(host, FakeStep::CreateDevice, 3), testing::ExitedWithCode(1),
                "Error: Can't Create Direct3D Device");
    EXPECT_EXIT(RecreateFailing(host, FakeStep::CreateRenderTarget, 3), testing::ExitedWithCode(1),
                "Error: Can't Create Texture Surface For Rendering");
}

TEST(ReleaseAllTexturesDeathTest, ADisplayWithoutRenderTargetsIsNotAskedForThemAgain)
{
    TestHost host;
    EXPECT_EXIT(WithoutRenderTargets(host), testing::ExitedWithCode(0), "scenario passed");
}
