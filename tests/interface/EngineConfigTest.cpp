#include "interface/Engine.h"
#include "support/EngineState.h"
#include "vdisk/DiskFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

ConfigureVLDX7 MakeConfig(signed char fileAccessMode)
{
    ConfigureVLDX7 config{};
    config.Size = sizeof(ConfigureVLDX7);
    config.ApplicationName = const_cast<char *>("EngineConfigTest");
    config.ShowCommand = 5;
    config.Width = 640;
    config.Height = 480;
    config.BitsPerPixel = 32;
    config.FileAccessMode = fileAccessMode;
    return config;
}

class ConfigureEngineTest : public testing::Test {
protected:
    ~ConfigureEngineTest() override { std::free(TheEngine.CacheBuffer1); }
    EngineStateGuard guard_;
};

} // namespace

TEST(EngineRecord, IsZeroAtLoadExceptTheModuleInstance)
{
    EXPECT_EQ(TheEngine.Config, nullptr);
    EXPECT_EQ(TheEngine.Device, nullptr);
    EXPECT_EQ(TheEngine.InsideFrame, 0u);
    EXPECT_EQ(EngineInitialised, 0);
    EXPECT_EQ(KeyCallback, nullptr);
    EXPECT_NE(TheEngine.ModuleInstance, nullptr);
}

TEST_F(ConfigureEngineTest, CopiesTheRecordAndSeedsTheDepthsFromBitsPerPixel)
{
    ConfigureVLDX7 config = MakeConfig(2);
    config.BitsPerPixel = 24;
    ConfigureEngine(&config);
    EXPECT_EQ(TheEngine.Config, &config);
    EXPECT_EQ(TheEngine.ApplicationName, config.ApplicationName);
    EXPECT_EQ(TheEngine.ShowCommand, 5);
    EXPECT_EQ(TheEngine.Width, 640);
    EXPECT_EQ(TheEngine.Height, 480);
    EXPECT_EQ(TheEngine.BitsPerPixel, 24);
    EXPECT_EQ(TheEngine.TextureDepth, 24);
    EXPECT_EQ(TheEngine.ZBufferDepth, 24);
    EXPECT_EQ(TheEngine.ShadeMode, 1);
    EXPECT_EQ(TheEngine.FileAccessMode, ArchiveCached);
    EXPECT_EQ(TheEngine.CacheBuffer1Busy, 0u);
    EXPECT_EQ(TheEngine.CacheBuffer2Busy, 0u);
}

TEST_F(ConfigureEngineTest, TheThreeCachingAreasLieBackToBackInOneBlock)
{
    ConfigureVLDX7 config = MakeConfig(0);
    ConfigureEngine(&config);
    ASSERT_NE(TheEngine.CacheBuffer1, nullptr);
    EXPECT_EQ(TheEngine.StagingBuffer, TheEngine.CacheBuffer1 + 524288);
    EXPECT_EQ(TheEngine.CacheBuffer2, TheEngine.StagingBuffer + 524288);
    // The whole block is usable memory.
    TheEngine.CacheBuffer1[0] = 1;
    TheEngine.CacheBuffer2[524287] = 2;
}

TEST_F(ConfigureEngineTest, FileAccessModeIsTheSignedByteOfTheRecord)
{
    for (signed char mode : {0, 1, 2, -1}) {
        ConfigureVLDX7 config = MakeConfig(mode);
        std::free(TheEngine.CacheBuffer1);
        ConfigureEngine(&config);
        EXPECT_EQ(TheEngine.FileAccessMode, mode);
    }
}
