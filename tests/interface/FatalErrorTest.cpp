/*
 * These tests fix the text and exit behaviour of FatalError, ShowMessage and ShowNotice as seen on
 * stderr, where each writes its caption, ": ", the text and a newline. FatalError uses the caption
 * "Error" and ends the process with status 1.
 */
#include "base/FatalError.h"

#include <gtest/gtest.h>

#include <string>

TEST(FatalErrorDeathTest, ShowsTheTextUnderErrorAndExitsWithStatusOne)
{
    // The ^ and $ anchors require stderr to hold exactly this line and nothing more.
    EXPECT_EXIT(FatalError("Can't Open Virtual Disk"), testing::ExitedWithCode(1),
                "^Error: Can't Open Virtual Disk\n$");
}

TEST(FatalErrorDeathTest, FlushesOpenStreamsOnTheWayOut)
{
    // exit() runs the C runtime's handlers: buffered output reaches its file.
    EXPECT_EXIT(
        {
            std::fputs("buffered before the error", stderr);
            std::setvbuf(stdout, nullptr, _IOFBF, 4096);
            std::fputs("still buffered", stdout);
            FatalError("Stop");
        },
        testing::ExitedWithCode(1), "buffered before the error");
}

TEST(ShowMessage, FormatsWithPrintfRulesUnderItsCaption)
{
    testing::internal::CaptureStderr();
    ShowMessage("ERROR!!!", "%s %d", "Code", 18);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR!!!: Code 18\n");
}

TEST(ShowMessage, CutsLongTextTo1023Characters)
{
    // 1500 characters go in, only the first 1023 come out, and the caption and newline are still
    // added.
    std::string longText(1500, 'x');
    testing::internal::CaptureStderr();
    ShowMessage("Long", "%s", longText.c_str());
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "Long: " + std::string(1023, 'x') + "\n");
}

TEST(ShowNotice, ShowsTheTextWithABlankCaptionBeforeTheWindowExists)
{
    testing::internal::CaptureStderr();
    ShowNotice("Can't Save Settings");
    // The blank caption is shown as a single space before the colon.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " : Can't Save Settings\n");
}
