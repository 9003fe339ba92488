// The demo's music written as a ProTracker module and read back by
// libopenmpt, directly and through the engine's sound layer.
#include "tools/democontent/DemoSong.h"
#include "tools/democontent/ProTracker.h"

#include "platform/sound/Bass.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace democontent;

const std::vector<uint8_t> &SongBytes()
{
    // Encoded once, on first use, and shared by every test in this file.
    static const std::vector<uint8_t> bytes = EncodeMod(DemoSong());
    return bytes;
}

struct ModuleDeleter {
    // Lets unique_ptr free a module with libopenmpt's own function.
    void operator()(openmpt_module *module) const { openmpt_module_destroy(module); }
};
using ModulePointer = std::unique_ptr<openmpt_module, ModuleDeleter>;

ModulePointer Open(const std::vector<uint8_t> &bytes)
{
    // Logging is silenced and errors ignored; a failed load gives a null pointer, which each
    // caller asserts against.
    return ModulePointer(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                            nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                            nullptr, nullptr));
}

std::string Metadata(openmpt_module *module, const char *key)
{
    // libopenmpt hands out a string that must go back through openmpt_free_string; a null result
    // is read as an empty value.
    const char *text = openmpt_module_get_metadata(module, key);
    std::string value = text != nullptr ? text : "";
    openmpt_free_string(text);
    return value;
}

int Instrument(openmpt_module *module, int pattern, int row, int channel)
{
    // The instrument number written in one cell of a pattern.
    return openmpt_module_get_pattern_row_channel_command(module, pattern, row, channel,
                                                          OPENMPT_MODULE_COMMAND_INSTRUMENT);
}

} // namespace

TEST(DemoSong, IsAFourChannelProTrackerModuleOfTheAnnouncedLength)
{
    ModulePointer module = Open(SongBytes());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Metadata(module.get(), "type"), "mod");
    EXPECT_EQ(Metadata(module.get(), "title"), "veltra dx7 demo");
    EXPECT_EQ(openmpt_module_get_num_channels(module.get()), kModChannels);
    EXPECT_EQ(openmpt_module_get_num_orders(module.get()), kSongOrders);
    const char *names[] = {"kick", "snare", "hihat", "bass", "chord", "lead"};
    for (int i = 0; i < 6; ++i) {
        const char *name = openmpt_module_get_sample_name(module.get(), i);
        EXPECT_STREQ(name, names[i]);
        openmpt_free_string(name);
    }
    // Expected length: orders × 64 rows × seconds per row, within a hundredth of a second.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(module.get()), kSongOrders * 64 * kSongSecondsPerRow, 0.01);
}

TEST(DemoSong, PlaysAudibleSoundThroughout)
{
    ModulePointer module = Open(SongBytes());
    ASSERT_NE(module, nullptr);
    // The loudness of each order, measured over its whole length.
    std::vector<int16_t> block(2 * 4096);
    for (int order = 0; order < kSongOrders; ++order) {
        openmpt_module_set_position_order_row(module.get(), order, 0);
        double sum = 0;
        size_t frames = 0;
        // At least 7 s of each order (44100 × 7 = 308700 frames, about 76 blocks).
        while (frames < 44100 * 7) {
            size_t got = openmpt_module_read_interleaved_stereo(module.get(), 44100, 4096, block.data());
            // No frames read means the song ended early, so the loop would never finish; the
            // assertion stops the test.
            ASSERT_GT(got, 0u);
            for (size_t i = 0; i < 2 * got; ++i)
                sum += double(block[i]) * double(block[i]);
            frames += got;
        }
        // Root mean square over every sample of both channels: the sum of squares divided by 2 ×
        // frames.
        double rms = std::sqrt(sum / double(2 * frames));
        // Audible but not clipping: between 1000 and 16000 on the 16-bit scale.
        EXPECT_GT(rms, 1000.0) << "order " << order;
        EXPECT_LT(rms, 16000.0) << "order " << order;
    }
}

TEST(DemoSong, TheFullBeatHitsTheRowsTheDemoWatches)
{
    ModulePointer module = Open(SongBytes());
    ASSERT_NE(module, nullptr);
    // The pattern played at order 2 is the one whose drum rows are checked.
    const int groove = openmpt_module_get_order_pattern(module.get(), 2);
    for (int row = 0; row < kModRows - 8; ++row) { // the last eight rows roll the snare
        int instrument = Instrument(module.get(), groove, row, 0);
        // Instrument numbers count from 1, so the kick, first in the sample list, is 1 and the
        // snare 2.
        if (IsKickRow(row))
            EXPECT_EQ(instrument, 1) << "kick on row " << row;
        else if (IsSnareRow(row))
            EXPECT_EQ(instrument, 2) << "snare on row " << row;
        else
            EXPECT_NE(instrument, 1) << "no kick on row " << row;
    }
}

TEST(DemoSong, LoadsAndPlaysThroughTheEnginesSoundLayer)
{
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr));
    std::vector<uint8_t> bytes = SongBytes();
    // TRUE loads from memory, starting at offset 0 of the buffer.
    HMUSIC music = BASS_MusicLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), BASS_MUSIC_RAMP);
    EXPECT_NE(music, 0u);
    EXPECT_TRUE(BASS_MusicPlay(music));
    // The position packs the order in the low 16 bits and the row in the high 16, here order 9,
    // row 32, as in the live edit test's log.
    EXPECT_TRUE(BASS_ChannelSetPosition(music, 9 | (32u << 16))); // the last order exists
    EXPECT_FALSE(BASS_ChannelSetPosition(music, 10));          // one past it does not
    BASS_Free();
}

TEST(ProTracker, NotePeriodsFollowTheTrackersTable)
{
    // Periods of the tracker's table: 856 for C-1 falling to 113 for B-3. Notes above octave 3, an
    // unknown letter, an empty string or null give 0.
    EXPECT_EQ(NotePeriod("C-1"), 856);
    EXPECT_EQ(NotePeriod("A-2"), 254);
    EXPECT_EQ(NotePeriod("C#3"), 202);
    EXPECT_EQ(NotePeriod("B-3"), 113);
    EXPECT_EQ(NotePeriod("C-4"), 0);
    EXPECT_EQ(NotePeriod("H-2"), 0);
    EXPECT_EQ(NotePeriod(""), 0);
    EXPECT_EQ(NotePeriod(nullptr), 0);
}
