// Shared by the music tests: the "No sound" device started at a start-up
// volume, its clock moved by the test, music files installed under one access
// mode, and the players emptied before and after every test.
#pragma once

#include "VeltraDX7.h"
#include "music/MusicPlayers.h"
#include "sound/SoundTestSupport.h"
#include "support/SceneFixtures.h"
#include "vdisk/VirtualDisk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kStartVolume = 80;
// Decoded bytes a second of the 44.1 kHz stereo fixture: 16-bit samples, two channels.
constexpr uint32_t kMp3BytesPerSecond = 44100 * 4;

inline DataFile Module(const std::string &name, int orders = 3)
{
    return {name, MakeTestModule(orders)};
}

inline DataFile Mp3(const std::string &name)
{
    return {name, ReadFile(FixturePath("tone-44k-stereo.mp3"))};
}

inline char *Text(const std::string &text)
{
    return const_cast<char *>(text.c_str());
}

class MusicTest : public SilentDeviceTest {
protected:
    void SetUp() override
    {
        SilentDeviceTest::SetUp();
        // The death tests start the program again for each test: nothing of
        // the sound library's threads is copied into a child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TheModPlayer = {};
        TheMp3Player = {};
        BASS_SetVolume(kStartVolume);
        SetMusicStartVolume(BASS_GetVolume());
    }
    void TearDown() override
    {
        data_.reset();
        TheModPlayer = {};
        TheMp3Player = {};
        SilentDeviceTest::TearDown();
    }

    // Installs the files under that access mode: plain files in the current
    // directory, or members of the open archive.
    void Install(DataAccess access, const std::vector<DataFile> &files, Packing packing = Packing::Stored)
    {
        data_.reset();
        data_ = std::make_unique<SceneData>(access, files, packing);
    }

    static VeltraDX7Interface &Host() { return *GetVeltraDX7Interface(1); }
    static bool Alive(DWORD handle) { return BASS_ChannelGetPosition(handle) != BASS_POSITION_ERROR; }

    std::unique_ptr<SceneData> data_;
};
