// Every way start-up fails: each ends the process with status 1 and its
// message, except a second instance, which ends silently.
#include "TestHost.h"

#include "platform/sound/Bass.h"
#include "platform/win/Win32.h"
#include "support/FakeGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using testing::AllOf;
using testing::HasSubstr;

namespace {

// Starts the host on fake drivers after prepare has had its say.
void StartOnFakes(TestHost &host, const std::function<void(FakeGraphics &)> &prepare = {})
{
    // The fake graphics object lives through the whole start-up, and prepare can alter its drivers
    // or make steps fail before the host starts.
    FakeGraphics graphics;
    if (prepare)
        prepare(graphics);
    host.Start();
    ScenarioPassed();
}

} // namespace

TEST(StartUpFailureDeathTest, ASecondInitVeltraDX7)
{
    TestHost host;
    // Calling InitVeltraDX7 again on an engine that has already started exits with status 1.
    EXPECT_EXIT(
        {
            FakeGraphics graphics;
            host.Start();
            host.engine.InitVeltraDX7(&host.config);
        },
        testing::ExitedWithCode(1), "Error: VeltraDX7 already inited!!!");
}

TEST(StartUpFailureDeathTest, ARecordOfAnotherSizeOrNone)
{
    TestHost host;
    // A size one below the record's size, one above it, and 56 are each rejected.
    for (unsigned size : {static_cast<unsigned>(sizeof(ConfigureVLDX7)) - 1, static_cast<unsigned>(sizeof(ConfigureVLDX7)) + 1, 56u}) {
        host.config.Size = size;
        EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(1),
                    "Error: This Version Of VeltraDX.DLL Can't Work With This Executable File")
            << size;
    }
    // A null configuration pointer gives the same message.
    EXPECT_EXIT(host.engine.InitVeltraDX7(nullptr), testing::ExitedWithCode(1),
                "This Version Of VeltraDX.DLL Can't Work With This Executable File");
}

TEST(StartUpFailureDeathTest, NoApplicationName)
{
    TestHost host;
    host.config.ApplicationName = nullptr;
    EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(1), "Error: You Did Not Specify The Name Of The Application");
}

TEST(StartUpFailureDeathTest, NoCompatibleDevice)
{
    TestHost host;
    // Clearing the first device's capability flags leaves no device that start-up will accept.
    EXPECT_EXIT(StartOnFakes(host, [](FakeGraphics &graphics) { graphics.drivers[0].devices[0].desc.dwDevCaps = 0; }),
                testing::ExitedWithCode(1), "Error: Can't Find Any Compatible Device");
}

TEST(StartUpFailureDeathTest, DisplayStartUpErrorsGiveTheirMessages)
{
    TestHost host;
    const std::pair<FakeStep, const char *> cases[] = {
        {FakeStep::SetDisplayMode, "Can't Set Display Resolution"},
        {FakeStep::EnumZBufferFormats, "Can't Enumerate ZBuffer format"},
        {FakeStep::GetAttachedSurface, "Can't Get Attached Surface"},
        {FakeStep::SetViewport, "Can't Set Viewport"},
    };
    for (const auto &[step, message] : cases)
        EXPECT_EXIT(StartOnFakes(host, [step = step](FakeGraphics &graphics) { graphics.Fail(step); }),
                    testing::ExitedWithCode(1), std::string("Error: ") + message);
}

TEST(StartUpFailureDeathTest, AFirstClearThatFails)
{
    TestHost host;
    EXPECT_EXIT(StartOnFakes(host, [](FakeGraphics &graphics) { graphics.Fail(FakeStep::Clear); }),
                testing::ExitedWithCode(1), "Error: Can't Clear Back Buffer");
}

TEST(StartUpFailureDeathTest, AMissingFlareImage)
{
    TestHost host;
    // Deleting flare.jpg from the data directory makes its load fail, and both the loader's text
    // and the file name appear.
    std::filesystem::remove(host.DataFile("flare.jpg"));
    EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(1),
                AllOf(HasSubstr("Can't Load JPeG"), HasSubstr("Error: flare.jpg")));
}

TEST(StartUpFailureDeathTest, AnArchiveThatDoesNotOpen)
{
    TestHost host;
    std::string missing = host.DataFile("missing.vdk");
    // With FileAccessMode set to 2, start-up tries the archive named by ArchiveFileName and cannot
    // open it.
    host.config.FileAccessMode = 2;
    host.config.ArchiveFileName = missing.data();
    EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(1), "Error: Can't Open Virtual Disk");
}

TEST(StartUpFailureDeathTest, TheSoundLibraryNotStarting)
{
    TestHost host;
    // Calling BASS_Init ahead of the host makes start-up's own sound initialisation fail.
    EXPECT_EXIT(StartOnFakes(host, [](FakeGraphics &) { BASS_Init(0, 44100, 0, nullptr); }),
                testing::ExitedWithCode(1), "Error: Can't Init BASS");
}

TEST(StartUpFailureDeathTest, ASecondInstanceEndsWithStatusOneAndSaysNothing)
{
    TestHost host;
    SECURITY_ATTRIBUTES attributes{12, nullptr, TRUE};
    // Holding the named mutex makes this start-up a second instance, and "^$" expects no text at
    // all.
    ASSERT_NE(CreateMutexA(&attributes, TRUE, "veltradx_mutex"), nullptr);
    EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(1), "^$");
}

TEST(StartUpFailureDeathTest, PlainFilesNeverReadTheArchiveName)
{
    TestHost host;
    // With ArchiveFileName null, start-up in plain-file mode still reaches ScenarioPassed and
    // exits with 0.
    host.config.ArchiveFileName = nullptr;
    EXPECT_EXIT(StartOnFakes(host), testing::ExitedWithCode(0), "scenario passed");
}
