#include "platform/sound/Resampler.h"

#include "platform/sound/Channel.h"

#include <SDL.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr size_t kFrameBytes = 4; // 16-bit stereo

// SDL's resampler starts each conversion at the instant of its first frame
// and gives the whole output frames that fit. A block of whole periods of
// the two rates (the input frames after which both rates' frame instants
// meet again: 147 from 44,100 Hz to 48,000 Hz) gives a whole number of
// output frames, so blocks join without a jump in time; blocks of other
// lengths shift the sound by a fraction of a frame at every join, which
// puts sidebands 12 to 20 dB below an 18 kHz tone. The first conversion
// after a start or a restart is shorter by the look-ahead SDL holds back,
// so the sound shifts once there, a block in, by less than an output frame.
// The block is at least kMixBlockFrames: longer than that look-ahead (512
// frames, or 3,072 from 48 kHz to 8 kHz), so every block converts at once
// rather than through SDL's staging buffer, whose pieces are not whole
// periods.
size_t BlockFramesFor(int inputRate, int outputRate)
{
    size_t period = static_cast<size_t>(inputRate / std::gcd(inputRate, outputRate));
    size_t least = static_cast<size_t>(kMixBlockFrames);
    return (least + period - 1) / period * period;
}

// Fills SDL's queue once as deep as it ever gets, so that its memory is
// there before the mixer needs it (SDL keeps the memory of a queue that is
// read; Restart reads it empty rather than clearing it, which would free
// that memory): under kMixBlockFrames waiting, a block's output from a put,
// two more from Finish, and a margin of kMixBlockFrames for the partly used
// pieces of SDL's queue at either end. The blocks put are silence.
void FillQueueOnce(SDL_AudioStream *stream, const std::vector<int16_t> &silence, size_t blockOutputFrames)
{
    size_t deepest = 2 * static_cast<size_t>(kMixBlockFrames) + 3 * blockOutputFrames;
    while (static_cast<size_t>(SDL_AudioStreamAvailable(stream)) < deepest * kFrameBytes &&
           SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size() * sizeof(int16_t))) == 0) {
    }
}

} // namespace

std::unique_ptr<Resampler> Resampler::Make(int inputRate, int outputRate)
{
    SDL_AudioStream *stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, inputRate, AUDIO_S16SYS, 2, outputRate);
    if (stream == nullptr)
        return nullptr;
    size_t blockFrames = BlockFramesFor(inputRate, outputRate);
    size_t blockOutputFrames = blockFrames * static_cast<size_t>(outputRate) / static_cast<size_t>(inputRate);
    std::unique_ptr<Resampler> resampler(new Resampler(stream, blockFrames));
    FillQueueOnce(stream, resampler->block_, blockOutputFrames);
    resampler->Restart();
    return resampler;
}

Resampler::Resampler(SDL_AudioStream *stream, size_t blockFrames) : stream_(stream), block_(2 * blockFrames) {}

Resampler::~Resampler()
{
    SDL_FreeAudioStream(stream_);
}

void Resampler::Put(const int16_t *frames, size_t count)
{
    while (count > 0) {
        size_t take = std::min(count, BlockFrames() - filled_);
        std::copy_n(frames, 2 * take, block_.begin() + static_cast<std::ptrdiff_t>(2 * filled_));
        filled_ += take;
        frames += 2 * take;
        count -= take;
        if (filled_ == BlockFrames())
            ConvertBlock();
    }
}

size_t Resampler::Available() const
{
    return static_cast<size_t>(std::max(SDL_AudioStreamAvailable(stream_), 0)) / kFrameBytes;
}

size_t Resampler::Get(int16_t *out, size_t count)
{
    int bytes = SDL_AudioStreamGet(stream_, out, static_cast<int>(count * kFrameBytes));
    return bytes > 0 ? static_cast<size_t>(bytes) / kFrameBytes : 0;
}

// SDL holds the end of what it was given back as look-ahead until more
// comes (its flush releases only what waits in its staging buffer, and
// whole blocks never wait there), so the last block is completed with
// silence and a block of silence follows.
void Resampler::Finish()
{
    for (int round = 0; round < 2; ++round) {
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(2 * filled_), block_.end(), int16_t{0});
        ConvertBlock();
    }
}

// A flush ends the old sound: what comes after it starts without the frames
// SDL held back. Its filter still remembers the last frames before them, so
// a block of silence goes through it between two flushes, and all that was
// converted is thrown away.
void Resampler::Restart()
{
    Discard();
    std::fill(block_.begin(), block_.end(), int16_t{0});
    SDL_AudioStreamFlush(stream_);
    ConvertBlock();
    SDL_AudioStreamFlush(stream_);
    Discard();
}

// A failed put (SDL out of memory) loses the block: less sound comes out,
// and the channel plays silence in its place.
void Resampler::ConvertBlock()
{
    SDL_AudioStreamPut(stream_, block_.data(), static_cast<int>(block_.size() * sizeof(int16_t)));
    filled_ = 0;
}

// Reads out everything waiting, through the block (gathered frames are lost).
void Resampler::Discard()
{
    while (Get(block_.data(), BlockFrames()) > 0) {
    }
    filled_ = 0;
}
