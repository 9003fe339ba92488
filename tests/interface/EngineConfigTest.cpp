/*
 * These tests check how ConfigureEngine takes its ConfigureVLDX7 record into the process-wide
 * TheDisplay and TheFileAccess state. They cover what is zero before any call, which fields are
 * copied, and how the three file caching areas are laid out. Each fixture test holds an
 * EngineStateGuard and frees CacheBuffer1 afterwards, because the test expects ConfigureEngine to
 * allocate one block that starts there.
 */
#include "display/DisplayState.h"
#include "interface/Engine.h"
#include "support/EngineState.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A zero-initialised record with Size set to the struct size; the const_cast is needed because the
// field is a non-const char pointer, and only the file access mode varies between callers.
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
    // One free of CacheBuffer1 releases the whole block. The destructor body runs before guard_
    // itself is destroyed.
    ~ConfigureEngineTest() override { std::free(TheFileAccess.CacheBuffer1); }
    EngineStateGuard guard_;
};

} // namespace

// This test has no fixture, so it reads the globals as they stand and passes only if earlier tests
// left them restored.
TEST(EngineRecord, IsZeroAtLoadExceptTheModuleInstance)
{
    EXPECT_EQ(TheDisplay.Config, nullptr);
    EXPECT_EQ(TheDisplay.Device, nullptr);
    EXPECT_EQ(TheDisplay.InsideFrame, 0u);
    EXPECT_EQ(EngineInitialised, 0);
    EXPECT_EQ(KeyCallback, nullptr);
    EXPECT_NE(TheDisplay.ModuleInstance, nullptr);
}

TEST_F(ConfigureEngineTest, CopiesTheRecordAndSeedsTheDepthsFromBitsPerPixel)
{
    ConfigureVLDX7 config = MakeConfig(2);
    config.BitsPerPixel = 24;
    ConfigureEngine(&config);
    EXPECT_EQ(TheDisplay.Config, &config);
    EXPECT_EQ(TheDisplay.ApplicationName, config.ApplicationName);
    EXPECT_EQ(TheDisplay.ShowCommand, 5);
    EXPECT_EQ(TheDisplay.Width, 640);
    EXPECT_EQ(TheDisplay.Height, 480);
    EXPECT_EQ(TheDisplay.BitsPerPixel, 24);
    // Both depths follow BitsPerPixel, here 24.
    EXPECT_EQ(TheDisplay.TextureDepth, 24);
    EXPECT_EQ(TheDisplay.ZBufferDepth, 24);
    EXPECT_EQ(TheFileAccess.Mode, ArchiveCached);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
    EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 0u);
}

TEST_F(ConfigureEngineTest, TheThreeCachingAreasLieBackToBackInOneBlock)
{
    ConfigureVLDX7 config = MakeConfig(0);
    ConfigureEngine(&config);
    ASSERT_NE(TheFileAccess.CacheBuffer1, nullptr);
    // Each area is 524288 bytes (512 KiB) and they follow one another, so the block is 1.5 MiB.
    EXPECT_EQ(TheFileAccess.StagingBuffer, TheFileAccess.CacheBuffer1 + 524288);
    EXPECT_EQ(TheFileAccess.CacheBuffer2, TheFileAccess.StagingBuffer + 524288);
    // The whole block is usable memory.
    TheFileAccess.CacheBuffer1[0] = 1;
    // This is the last byte of the block, at offset 3·524288−1.
    TheFileAccess.CacheBuffer2[524287] = 2;
}

TEST_F(ConfigureEngineTest, FileAccessModeIsTheSignedByteOfTheRecord)
{
    // -1 checks that the sign survives; the free before each call releases the previous block,
    // since the fixture frees only the last one.
    for (signed char mode : {0, 1, 2, -1}) {
        ConfigureVLDX7 config = MakeConfig(mode);
        std::free(TheFileAccess.CacheBuffer1);
        ConfigureEngine(&config);
        EXPECT_EQ(TheFileAccess.Mode, mode);
    }
}
