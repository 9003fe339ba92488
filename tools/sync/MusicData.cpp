/*
 * Reads, from the music's bytes, what the editor shows beside its rows. For a module, libopenmpt
 * gives which channels have a note on each played row. For an MP3, libmpg123 decodes the sound to
 * 16-bit stereo, and FindPeaks then finds the loudest sample in each grid row. The unique_ptr
 * deleters free the library objects on every return path.
 */
#include "tools/sync/MusicData.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct ModuleDeleter {
    void operator()(openmpt_module *module) const { openmpt_module_destroy(module); }
};

struct DecoderDeleter {
    void operator()(mpg123_handle *decoder) const
    {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
};

// libopenmpt's note values: 1 to 120 are notes, above are note off, cut and fade.
constexpr uint8_t kLastNote = 120;

// Rows count only for a stream: the played row at the sound's end, rounded up, so a partial last
// row is included. A row starting at 1.0 s and lasting 0.125 s covers frames 44100 to 49612. A row
// past the sound's end keeps 0, because its frame range is cut at frames.
void FindPeaks(const TimeBase &grid, MusicData &music)
{
    const size_t frames = music.stereo.size() / 2;
    const int32_t rows = grid.Kind() == MusicKind::Stream ? int32_t(std::ceil(grid.PlayedRowAt(music.StreamSeconds())))
                                                          : 0;
    music.peaks.assign(size_t(std::max(rows, 0)), 0.0f);
    for (int32_t row = 0; row < rows; ++row) {
        const auto first = size_t(std::max(0.0, grid.StartOf(row)) * kStreamRate);
        const size_t last = std::min(frames, size_t(std::max(0.0, grid.StartOf(row) + grid.LengthOf(row)) * kStreamRate));
        int peak = 0;
        for (size_t frame = first; frame < last; ++frame)
            peak = std::max({peak, std::abs(int(music.stereo[frame * 2])), std::abs(int(music.stereo[frame * 2 + 1]))});
        music.peaks[size_t(row)] = float(peak) / 32768.0f;
    }
}

} // namespace

bool ReadModuleNotes(const std::vector<uint8_t> &bytes, const TimeBase &timeBase, MusicData &music,
                     std::string &error)
{
    std::unique_ptr<openmpt_module, ModuleDeleter> module(
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr));
    if (module == nullptr) {
        error = "libopenmpt does not read it as a module";
        return false;
    }
    openmpt_module *mod = module.get();
    // Capping at kMostShownChannels (32) keeps each 1u << channel inside the uint32_t mask.
    music.channels = std::min(openmpt_module_get_num_channels(mod), kMostShownChannels);
    music.notes.assign(timeBase.Rows().size(), 0);
    for (size_t index = 0; index < timeBase.Rows().size(); ++index) {
        const PlayedRow &row = timeBase.Rows()[index];
        const int32_t pattern = openmpt_module_get_order_pattern(mod, row.order);
        // An order with no pattern (negative), or a row beyond the pattern's length, leaves that
        // row's mask at 0.
        if (pattern < 0 || row.row >= openmpt_module_get_pattern_num_rows(mod, pattern))
            continue;
        for (int channel = 0; channel < music.channels; ++channel) {
            const uint8_t note =
                openmpt_module_get_pattern_row_channel_command(mod, pattern, row.row, channel, OPENMPT_MODULE_COMMAND_NOTE);
            // Only values 1 to 120 count: an empty cell (0), note off, cut and fade set no bit.
            if (note >= 1 && note <= kLastNote)
                music.notes[index] |= 1u << channel;
        }
    }
    return true;
}

bool DecodeStream(const std::vector<uint8_t> &bytes, const TimeBase &grid, MusicData &music, std::string &error)
{
    // Output is limited to signed 16-bit stereo at kStreamRate so that it matches what stereo
    // holds. The whole file is fed at once.
    mpg123_init();
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123_new(nullptr, &status));
    if (decoder == nullptr || mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
        mpg123_format_none(decoder.get()) != MPG123_OK ||
        mpg123_format(decoder.get(), kStreamRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(decoder.get()) != MPG123_OK ||
        mpg123_feed(decoder.get(), bytes.data(), bytes.size()) != MPG123_OK) {
        error = "libmpg123 cannot decode it";
        return false;
    }
    // 30 minutes at 44100 frames a second, two samples a frame, gives 158,760,000 samples.
    const size_t mostSamples = size_t(kMostStreamSeconds * kStreamRate) * 2;
    music.stereo.clear();
    int16_t block[8192];
    for (;;) {
        size_t done = 0;
        status = mpg123_read(decoder.get(), block, sizeof block, &done);
        // done is in bytes, so it is halved to samples; the min cuts the last block so that stereo
        // never passes mostSamples.
        music.stereo.insert(music.stereo.end(), block, block + std::min(done / sizeof(int16_t), mostSamples - music.stereo.size()));
        // With every byte already fed, NEED_MORE means the input is used up. NEW_FORMAT carries
        // on, and any other error keeps what was decoded so far.
        if (music.stereo.size() >= mostSamples || status == MPG123_NEED_MORE || status == MPG123_DONE)
            break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            break;
    }
    if (music.stereo.empty()) {
        error = "libmpg123 finds no sound in it";
        return false;
    }
    FindPeaks(grid, music);
    return true;
}
