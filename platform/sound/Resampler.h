// A stream's sound converted from its own sample rate to the mixer's: 16-bit
// stereo frames (left, right) in and out, through SDL's audio stream. SDL
// resamples with its band-limited (windowed sinc) filter, or with
// libsamplerate when the program started SDL's audio with the hint
// SDL_AUDIO_RESAMPLING_MODE set. Equal rates pass through unchanged.
//
// The input goes to SDL in blocks of whole periods of the two rates (see
// Resampler.cpp); what SDL gives back waits in SDL's queue until it is read.
// Once made, it allocates nothing as long as each Put brings at most
// kMixBlockFrames frames and comes while fewer than kMixBlockFrames
// converted frames wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct _SDL_AudioStream;

class Resampler {
public:
    // Null when SDL cannot make the stream.
    static std::unique_ptr<Resampler> Make(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // Takes count input frames; converts each block as it fills.
    void Put(const int16_t *frames, size_t count);
    // Converted frames ready to be read.
    size_t Available() const;
    // Moves up to count converted frames to out; the number moved.
    size_t Get(int16_t *out, size_t count);
    // The input has ended: what is still held back comes out, followed by
    // silence (at least a block of it).
    void Finish();
    // Forgets all input and output: what is put next starts afresh, with
    // nothing of the sound before it (as in a resampler just made).
    void Restart();

private:
    Resampler(_SDL_AudioStream *stream, size_t blockFrames);

    size_t BlockFrames() const { return block_.size() / 2; }
    void ConvertBlock();
    void Discard();

    _SDL_AudioStream *stream_;
    std::vector<int16_t> block_; // the block being gathered
    size_t filled_ = 0;          // frames of it gathered
};
