// The timer in scene frames and the frame-rate line.
#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "interface/Timer.h"
#include "scene/CurrentScene.h"
#include "scene/Scene.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/TestClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// The fixture uses a test clock starting at 5000 ms and makes one scene at 25 frames per second
// current. SetUp zeroes TheHostTimer so that no earlier test's base or scale carries over.
class Timer : public testing::Test {
protected:
    EngineStateGuard engineState;
    TestClock clock{5000};
    Scene scene;

    void SetUp() override
    {
        TheHostTimer.base = 0;
        TheHostTimer.framesPerMillisecond = 0.0f;
        scene.framesPerSecond = 25.0f;
        TheSceneSelection.CurrentScene = &scene;
    }
};

} // namespace

TEST_F(Timer, ReadsZeroBeforeAnySetZeroTimer)
{
    // SetUp left the scale at 0, so no elapsed time turns into frames.
    EXPECT_EQ(GetTimer(), 0.0f);
}

TEST_F(Timer, CountsSceneFramesAtTheCurrentScenesRate)
{
    SetZeroTimer();
    // SetZeroTimer takes the clock's current reading as the base, here 5000.
    EXPECT_EQ(TheHostTimer.base, 5000u);
    clock.Advance(2000);
    // 2000 ms at 25 frames per second gives 2000 * 25 / 1000 = 50 frames.
    EXPECT_NEAR(GetTimer(), 50.0f, 1e-4f);
}

TEST_F(Timer, ScaleIsOneOverTheRoundedFrameLength)
{
    scene.framesPerSecond = 30.0f;
    SetZeroTimer();
    float frameLength = 1000.0f / 30.0f;
    // The scale must equal 1 / (1000 / 30) computed in float, and the comparison is exact.
    EXPECT_EQ(TheHostTimer.framesPerMillisecond, 1.0f / frameLength);
    scene.framesPerSecond = 60.0f; // a later scene change keeps the scale
    clock.Advance(1000);
    // The scale is still 30 frames per second, so 1000 ms gives 30 frames, not 60.
    EXPECT_NEAR(GetTimer(), 30.0f, 1e-4f);
}

TEST_F(Timer, StaysRightAcrossAClockWrap)
{
    // The base becomes 4294966296, and advancing 2000 ms wraps the clock to 1000. The expected
    // 2000 ms elapsed is what 32-bit unsigned subtraction gives: (1000 - 4294966296) mod 2^32 =
    // 2000, which is 50 frames at 25 fps.
    clock.Set(0xFFFFFFFFu - 999u);
    SetZeroTimer();
    clock.Advance(2000); // the clock wraps to 1000
    EXPECT_NEAR(GetTimer(), 50.0f, 1e-4f);
}

TEST(TimerDeathTest, SetZeroTimerWithoutASceneEndsTheProcess)
{
    EngineStateGuard engineState;
    TheSceneSelection.CurrentScene = nullptr;
    // Without a current scene there is no frame rate to read, so SetZeroTimer exits with status 1
    // and this message.
    EXPECT_EXIT(SetZeroTimer(), testing::ExitedWithCode(1), "No Scene Is Active - Call SetActive First");
}

namespace {

// The fixture draws to a fake 640x480 back buffer with ShowFps on. The frame-rate meter is global,
// so it is saved on construction, zeroed in SetUp and restored in TearDown.
class FrameRateLine : public testing::Test {
protected:
    EngineStateGuard engineState;
    FrameRateMeter savedMeter = TheFrameRateMeter;
    TestClock clock{500};
    FakeGraphics graphics;
    FakeDisplay display = graphics.StartDisplay(640, 480);
    std::string buffer = graphics.LabelOf(display.backBuffer);

    void SetUp() override
    {
        TheFrameRateMeter = {};
        TheDisplay.BackBuffer = display.backBuffer;
        TheDisplay.ShowFps = 1;
        TheDisplay.Width = 640;
        TheDisplay.Height = 480;
        TheDisplay.BitsPerPixel = 32;
    }

    void TearDown() override { TheFrameRateMeter = savedMeter; }

    // The text of every line drawn so far.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        // Keeps the text between the first and last double quote of each ExtTextOutA call on the
        // back buffer.
        for (const std::string &call : graphics.log.Matching(buffer + ".ExtTextOutA("))
            lines.push_back(call.substr(call.find('"') + 1, call.rfind('"') - call.find('"') - 1));
        return lines;
    }
};

} // namespace

TEST_F(FrameRateLine, DrawsWhiteTransparentTextAtTheTopLeftCorner)
{
    DrawFpsOverlay();
    // One draw is GetDC, white text colour, background mode 1, the text at 0,0, and then
    // ReleaseDC, in that order.
    EXPECT_THAT(graphics.log.calls(),
                ElementsAre(buffer + ".GetDC()", buffer + ".SetTextColor(0x00FFFFFF)", buffer + ".SetBkMode(1)",
                            buffer + ".ExtTextOutA(0, 0, \"   0.00 fps (640x480x32)\")", buffer + ".ReleaseDC()"));
}

TEST_F(FrameRateLine, FirstMeasurementCountsFromClockZero)
{
    clock.Set(100000); // 100 s of uptime
    DrawFpsOverlay();
    // The meter's last measurement starts at 0 s, so one frame over 100 s shows as 0.01 fps.
    EXPECT_THAT(Lines(), ElementsAre("   0.01 fps (640x480x32)"));
}

TEST_F(FrameRateLine, RateHoldsForASecondAndChangesOnlyAfterMoreThanOne)
{
    clock.Set(10000);
    // The fields are frames, the last measurement in seconds, and the shown rate. The window here
    // starts at 10 s showing 42.
    TheFrameRateMeter = {0, static_cast<float>(10000) * 0.001f, 42.0f};
    for (int frame = 0; frame < 50; ++frame) {
        DrawFpsOverlay();
        clock.Advance(20);
    }
    // At 10999 ms only 0.999 s has passed, so the shown rate still holds at 42.
    clock.Set(10999);
    DrawFpsOverlay();
    clock.Set(11020);
    // At 11020 ms, 1.02 s has passed with 52 calls counted: 52 / 1.02 ≈ 50.98, and the frame count
    // resets to 0.
    DrawFpsOverlay();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 52u);
    for (size_t i = 0; i < 51; ++i)
        EXPECT_EQ(lines[i], "  42.00 fps (640x480x32)") << "frame " << i;
    EXPECT_EQ(lines[51], "  50.98 fps (640x480x32)"); // 52 frames in 1.02 s
    EXPECT_EQ(TheFrameRateMeter.frames, 0);
}

TEST_F(FrameRateLine, EveryCallCountsAsAFrame)
{
    // Only 0.75 s separates the clock at 1 s from the last measurement, so both calls are counted
    // and nothing resets.
    TheFrameRateMeter = {0, 0.25f, 0.0f};
    clock.Set(1000);
    DrawFpsOverlay();
    DrawFpsOverlay();
    EXPECT_EQ(TheFrameRateMeter.frames, 2);
}

TEST_F(FrameRateLine, OffDrawsNothingAndCountsNothing)
{
    TheDisplay.ShowFps = 0;
    DrawFpsOverlay();
    EXPECT_TRUE(graphics.log.calls().empty());
    EXPECT_EQ(TheFrameRateMeter.frames, 0);
}

TEST_F(FrameRateLine, AClockWrapStartsAFreshMeasurement)
{
    // The last measurement is near 2^32 ms, and a reading of 0.3 s lies before it. A fresh window
    // therefore starts at 0.3 s while the old rate stays shown.
    TheFrameRateMeter = {7, 4294966.0f, 60.0f};
    clock.Set(300); // wrapped past 2^32 ms
    DrawFpsOverlay();
    EXPECT_EQ(TheFrameRateMeter.frames, 0);
    EXPECT_EQ(TheFrameRateMeter.lastMeasurement, static_cast<float>(300) * 0.001f);
    clock.Set(1400);
    DrawFpsOverlay();
    // From 0.3 s to 1.4 s, one counted frame over 1.1 s gives 0.91.
    EXPECT_THAT(Lines(), ElementsAre("  60.00 fps (640x480x32)", "   0.91 fps (640x480x32)"));
}

TEST_F(FrameRateLine, ABackBufferWithoutAContextGivesNoTextAndNoFailure)
{
    // When GetDC fails no text reaches the back buffer, and DrawScreenText reports DDERR_GENERIC.
    // With no back buffer at all, it returns DD_OK.
    graphics.Fail(FakeStep::GetDC);
    DrawFpsOverlay();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(DrawScreenText(0, 0, "x"), DDERR_GENERIC);
    TheDisplay.BackBuffer = nullptr;
    EXPECT_EQ(DrawScreenText(0, 0, "x"), DD_OK);
}
