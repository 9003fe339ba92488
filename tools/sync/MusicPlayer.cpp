/*
 * Plays the music through an SDL audio device and tells the editor where playback is. Source holds
 * what the device callback Fill renders, either the libopenmpt module or a pointer to the decoded
 * MP3 samples, and counts the frames handed over since the last seek. Seconds turns that count
 * into the position heard. With no device (silent, nothing to play, or audio failing), a steady
 * clock measures playback instead. Seek and SetPlaying keep the count and the clock in step with
 * the time base.
 */
#include "tools/sync/MusicPlayer.h"

#include "tools/sync/MusicData.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>

namespace {

// The buffer size asked of the device; the size granted is read back into bufferFrames_.
constexpr int kDeviceFrames = 1024;

} // namespace

// What the device's thread reads: the module or the MP3's samples, and the
// frames given since the last seek. The device is locked while the editor's
// thread touches it.
struct MusicPlayer::Source {
    openmpt_module *module = nullptr;
    // Points into the MusicData given to the constructor, which must outlive the player.
    const std::vector<int16_t> *stereo = nullptr;
    size_t nextFrame = 0; // of the MP3
    uint64_t framesGiven = 0;

    ~Source()
    {
        if (module != nullptr)
            openmpt_module_destroy(module);
    }

    size_t Render(int16_t *out, size_t frames)
    {
        if (module != nullptr)
            return openmpt_module_read_interleaved_stereo(module, kStreamRate, frames, out);
        if (stereo == nullptr)
            return 0;
        // The min stops a nextFrame past the end from underflowing: with 100 frames and nextFrame
        // 150, available is 0.
        const size_t available = stereo->size() / 2 - std::min(nextFrame, stereo->size() / 2);
        const size_t count = std::min(frames, available);
        if (count > 0)
            std::memcpy(out, stereo->data() + nextFrame * 2, count * 2 * sizeof(int16_t));
        nextFrame += count;
        return count;
    }
};

MusicPlayer::MusicPlayer(const std::vector<uint8_t> &moduleBytes, const MusicData &music, const TimeBase &timeBase,
                         bool silent, std::string &warning)
    : timeBase_(timeBase), source_(std::make_unique<Source>()), since_(std::chrono::steady_clock::now())
{
    if (!moduleBytes.empty()) {
        source_->module = openmpt_module_create_from_memory2(moduleBytes.data(), moduleBytes.size(),
                                                             openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                                             nullptr, nullptr, nullptr, nullptr);
        if (source_->module != nullptr)
            openmpt_module_ctl_set_text(source_->module, "play.at_end", "stop");
    } else if (!music.stereo.empty()) {
        source_->stereo = &music.stereo;
    }
    // Here device_ stays 0, so Seconds and SetPlaying use the clock.
    if (silent || (source_->module == nullptr && source_->stereo == nullptr))
        return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warning = std::string("no sound: ") + SDL_GetError();
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kStreamRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kDeviceFrames;
    wanted.callback = Fill;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0)
        warning = std::string("no sound: ") + SDL_GetError();
    bufferFrames_ = got.samples;
}

MusicPlayer::~MusicPlayer()
{
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
}

void MusicPlayer::Fill(void *self, Uint8 *stream, int length)
{
    Source &source = *static_cast<MusicPlayer *>(self)->source_;
    const auto frames = size_t(length) / (2 * sizeof(int16_t));
    auto *out = reinterpret_cast<int16_t *>(stream);
    const size_t rendered = source.Render(out, frames);
    // The part not rendered is zeroed so that the device plays silence, and only rendered frames
    // are counted.
    std::memset(out + rendered * 2, 0, (frames - rendered) * 2 * sizeof(int16_t));
    source.framesGiven += rendered;
}

double MusicPlayer::ClockSeconds() const
{
    if (!playing_)
        return fromSeconds_;
    return fromSeconds_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
}

double MusicPlayer::Seconds() const
{
    // The position never passes the end of the time base's last row.
    const double end = timeBase_.SecondsAt(timeBase_.RowCount());
    if (device_ == 0)
        return std::min(ClockSeconds(), end);
    SDL_LockAudioDevice(device_);
    const uint64_t given = source_->framesGiven;
    SDL_UnlockAudioDevice(device_);
    // The last buffer given is still queued and not yet heard, so it is subtracted. With 5120
    // frames given and a 1024-frame buffer, 4096 / 44100 ≈ 0.093 s is heard; until more than one
    // buffer has gone, 0.
    const double heard = given > uint64_t(bufferFrames_) ? double(given - uint64_t(bufferFrames_)) / kStreamRate : 0.0;
    return std::min(fromSeconds_ + heard, end);
}

void MusicPlayer::SetPlaying(bool playing)
{
    if (playing == playing_)
        return;
    if (device_ != 0) {
        // With a device, pausing it stops the callbacks and with them the count. Without one, the
        // elapsed time is added to fromSeconds_ and the clock restarts.
        SDL_PauseAudioDevice(device_, playing ? 0 : 1);
    } else {
        fromSeconds_ = ClockSeconds();
        since_ = std::chrono::steady_clock::now();
    }
    playing_ = playing;
}

void MusicPlayer::Seek(int32_t playedRow)
{
    const int32_t rows = timeBase_.RowCount();
    if (rows == 0)
        return;
    playedRow = std::clamp(playedRow, 0, rows - 1);
    const double seconds = timeBase_.StartOf(playedRow);
    // The device is locked so that Fill never renders between the module's move and the count's
    // reset.
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
    if (source_->module != nullptr) {
        const RowPosition position = timeBase_.PositionOf(playedRow);
        // A first-pass row is reached exactly by order and row; a row on a later pass is reached
        // by its start time instead.
        if (position.pass == 1)
            openmpt_module_set_position_order_row(source_->module, int32_t(position.order), int32_t(position.row));
        else
            openmpt_module_set_position_seconds(source_->module, seconds);
    }
    // Both sources restart at the row's start, and the count restarts with fromSeconds_ as its
    // base.
    source_->nextFrame = size_t(std::max(0.0, seconds) * kStreamRate);
    source_->framesGiven = 0;
    fromSeconds_ = seconds;
    since_ = std::chrono::steady_clock::now();
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}
