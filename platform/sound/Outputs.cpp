/*
 * Provides three ways to drive the mixer. A silent output renders in real time and discards the
 * sound, a recording output renders what the recorder asks for, and an SDL output renders from the
 * device's audio callback. Each holds the mixer's lock around rendering and queries, so the host's
 * changes to channels and volume never meet a render halfway. The silent output's pace comes from
 * a swappable clock function.
 */
#include "platform/record/Recording.h"
#include "platform/sound/Bass.h"
#include "platform/sound/Mixer.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

uint64_t SteadyMicroseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Atomic, so a test can swap the clock while the silent thread reads it.
std::atomic<uint64_t (*)()> soundClock{SteadyMicroseconds};

#ifndef __EMSCRIPTEN__
// Sets only how often the thread catches up. The frame count comes from the clock, so a late tick
// renders more.
constexpr auto kSilentTick = std::chrono::milliseconds(10);
#endif

// Renders exactly as many frames as real time has produced since it
// started, so positions move at the true pace however the thread is
// scheduled; a position query catches up first.
class SilentOutput final : public Output {
public:
#ifdef __EMSCRIPTEN__
    // The web build has no threads: the host's position query, made every
    // frame, is what moves the output on.
    explicit SilentOutput(Mixer &mixer)
        : mixer_(mixer), start_(SoundClockMicroseconds()), scratch_(2 * kMixBlockFrames)
    {
    }
#else
    explicit SilentOutput(Mixer &mixer)
        : mixer_(mixer), start_(SoundClockMicroseconds()), scratch_(2 * kMixBlockFrames),
          thread_([this] { Run(); })
    {
    }

    ~SilentOutput() override
    {
        {
            std::lock_guard lock(wakeLock_);
            // Set under wakeLock_ so the wait's predicate cannot miss it between its check and its
            // sleep.
            stopping_ = true;
        }
        wake_.notify_all();
        // Joined before the members are destroyed, since the thread uses mixer_ and scratch_.
        thread_.join();
    }
#endif

    void Sync() override { Advance(); }

private:
#ifndef __EMSCRIPTEN__
    void Run()
    {
        std::unique_lock lock(wakeLock_);
        // wait_for returns true only once stopping_ is set. A timeout returns false and the loop
        // advances.
        while (!wake_.wait_for(lock, kSilentTick, [this] { return stopping_; })) {
            // The wake lock is released while rendering, so the destructor is not kept waiting for
            // a whole render.
            lock.unlock();
            Advance();
            lock.lock();
        }
    }
#endif

    void Advance()
    {
        // Both the thread and Sync on the host call Advance, so rendered_ is only touched under
        // the mixer's lock.
        std::lock_guard lock(mixer_.Lock());
        uint64_t now = SoundClockMicroseconds();
        // A clock that reads earlier than start_ counts as no time elapsed.
        uint64_t elapsed = now > start_ ? now - start_ : 0;
        // Example: at 44,100 Hz, 250,000 µs give 11,025 frames due. With 8,820 already rendered,
        // one block of 2,205 follows.
        uint64_t due = elapsed * static_cast<uint64_t>(mixer_.Rate()) / 1000000u;
        while (rendered_ < due) {
            int frames = static_cast<int>(std::min<uint64_t>(due - rendered_, kMixBlockFrames));
            mixer_.RenderLocked(scratch_.data(), frames, PositionReport::AfterMixing);
            rendered_ += static_cast<uint64_t>(frames);
        }
    }

    Mixer &mixer_;
    uint64_t start_;
    uint64_t rendered_ = 0; // guarded by the mixer's lock
    std::vector<int16_t> scratch_;
#ifndef __EMSCRIPTEN__
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above is ready
#endif
};

// Mixes exactly what the recorder asks for, on the host's thread inside
// the frame's presentation; positions then match the recorded time.
class RecordingOutput final : public Output, public RecordedSound {
public:
    // Registers itself as the recorder's sound source; the destructor unregisters it.
    explicit RecordingOutput(Mixer &mixer) : mixer_(mixer) { SetRecordedSound(this); }
    ~RecordingOutput() override { SetRecordedSound(nullptr); }

    void Render(int16_t *stereo, int frames) override
    {
        std::lock_guard lock(mixer_.Lock());
        mixer_.RenderLocked(stereo, frames, PositionReport::AfterMixing);
    }

    double SecondsLeft() override
    {
        std::lock_guard lock(mixer_.Lock());
        return mixer_.SecondsLeftLocked();
    }

    DWORD MusicPosition() override
    {
        std::lock_guard lock(mixer_.Lock());
        return mixer_.MusicPositionLocked();
    }

private:
    Mixer &mixer_;
};

class SdlOutput final : public Output {
public:
    explicit SdlOutput(Mixer &mixer) : mixer_(mixer) {}
    ~SdlOutput() override
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
    }

    bool Open(const char *deviceName)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = mixer_.Rate();
        // With no changes allowed, SDL converts to this format, so Fill always receives 16-bit
        // stereo at the mixer's rate.
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = Fill;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(deviceName, 0, &wanted, &obtained, 0);
        if (device_ == 0)
            return false;
        // SDL opens devices paused; unpausing starts the callbacks.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void Fill(void *self, Uint8 *stream, int length)
    {
        Mixer &mixer = static_cast<SdlOutput *>(self)->mixer_;
        std::lock_guard lock(mixer.Lock());
        // The length is in bytes, 4 per stereo frame.
        mixer.RenderLocked(reinterpret_cast<int16_t *>(stream), length / 4, PositionReport::BeforeMixing);
    }

    Mixer &mixer_;
    SDL_AudioDeviceID device_ = 0;
};

} // namespace

uint64_t SoundClockMicroseconds()
{
    // Loaded on every call, so a swapped clock takes effect at once.
    return soundClock.load()();
}

void SetSoundClockForTesting(uint64_t (*microseconds)())
{
    soundClock.store(microseconds != nullptr ? microseconds : SteadyMicroseconds);
}

std::unique_ptr<Output> MakeSilentOutput(Mixer &mixer)
{
    return std::make_unique<SilentOutput>(mixer);
}

std::unique_ptr<Output> MakeRecordingOutput(Mixer &mixer)
{
    return std::make_unique<RecordingOutput>(mixer);
}

std::unique_ptr<Output> MakeSdlOutput(Mixer &mixer, const char *deviceName)
{
    auto output = std::make_unique<SdlOutput>(mixer);
    // Returns null when the device cannot open, rather than an output that plays nothing.
    if (!output->Open(deviceName))
        return nullptr;
    return output;
}
