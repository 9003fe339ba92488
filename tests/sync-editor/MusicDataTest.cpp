// The music view's data: which channels start a note on each played row of
// a module (from its pattern data, on the unrolled rows), and an MP3's
// sound and loudness on the grid's rows; bytes that are neither refused.
#include "EditorTestSupport.h"
#include "support/ModuleWriter.h"
#include "support/TempDir.h"
#include "tools/sync/MusicData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

TEST(MusicData, AModulesNotesAreReadOnItsPlayedRows)
{
    // A note every four rows, in channel (row / 4 + pattern) % 4 of the
    // pattern the order plays (order n plays pattern n); order 1 breaks to
    // row 19 of order 2's pattern (played rows 128 to 172 are its rows 19 to
    // 63), so a row's notes are its pattern row's, not its place's.
    const std::vector<uint8_t> module = MakeTestModule({0, 1, 2}, {{1, 63, 0, 0xD, 0x19}});
    const UnrolledModule unrolled = Unrolled(module);
    MusicData music;
    std::string error;
    ASSERT_TRUE(ReadModuleNotes(module, unrolled.timeBase, music, error)) << error;
    EXPECT_EQ(music.channels, 4);
    ASSERT_EQ(music.notes.size(), size_t(unrolled.timeBase.RowCount()));
    for (size_t row = 0; row < music.notes.size(); ++row) {
        const RowPosition at = unrolled.timeBase.PositionOf(int32_t(row));
        const uint32_t expected = at.row % 4 == 0 ? 1u << ((at.row / 4 + at.order) % 4) : 0u;
        EXPECT_EQ(music.notes[row], expected) << "played row " << row << ", " << at.order << ":" << at.row;
    }
    EXPECT_FALSE(ReadModuleNotes(TextBytes("not a module at all"), unrolled.timeBase, music, error));
}

TEST(MusicData, AnMp3IsDecodedAndItsLoudnessFoundOnTheGrid)
{
    MusicData music;
    std::string error;
    const TimeBase grid = TimeBase::ForGrid({120.0, 4, 4, 0.0});
    EXPECT_FALSE(DecodeStream(TextBytes("no sound here, only words"), grid, music, error));
    EXPECT_FALSE(error.empty());

    const std::string path = std::string(VELTRA_SAMPLES_DIR) + "/mp3/sound2.mp3";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    ASSERT_TRUE(DecodeStream(ReadFile(path), grid, music, error)) << error;
    EXPECT_GT(music.StreamSeconds(), 1.0);
    EXPECT_EQ(music.peaks.size(), size_t(std::ceil(music.StreamSeconds() / grid.Grid().RowSeconds())));
    EXPECT_GT(*std::max_element(music.peaks.begin(), music.peaks.end()), 0.05f);
    EXPECT_LE(*std::max_element(music.peaks.begin(), music.peaks.end()), 1.0f);
}
