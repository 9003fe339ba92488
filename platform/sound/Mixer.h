// The mixer: every playing channel summed at the global volume into 16-bit
// stereo at the output rate. Its lock guards the channels, the volume and
// the running state against the output's thread.
#pragma once

#include "platform/sound/Channel.h"

#include <map>
#include <mutex>

enum class PositionReport {
    BeforeMixing, // the block is about to be heard (a real device's buffer)
    AfterMixing,  // the block has been "heard" already (the "No sound" device)
};

class Mixer {
public:
    explicit Mixer(int rate) : rate_(rate), accumulator_(2 * kMixBlockFrames) {}

    int Rate() const { return rate_; }
    std::mutex &Lock() { return lock_; }

    // With Lock() held. Writes frames (any count) of output and moves the
    // playing channels on; silence, with every channel held, while stopped.
    void RenderLocked(int16_t *out, int frames, PositionReport report);

    // With Lock() held. The longest time any playing channel has left; 0
    // while stopped.
    double SecondsLeftLocked() const;

    // With Lock() held. The position of the first playing channel (a
    // module's before a stream's), as BASS_ChannelGetPosition gives it;
    // 0xFFFFFFFF when nothing plays.
    DWORD MusicPositionLocked() const;

    // With Lock() held.
    std::map<DWORD, std::unique_ptr<Channel>> &ChannelsLocked() { return channels_; }
    DWORD volume = 100;
    bool running = true;

private:
    void RenderBlock(int16_t *out, int frames, PositionReport report);

    int rate_;
    std::mutex lock_;
    std::map<DWORD, std::unique_ptr<Channel>> channels_;
    std::vector<int32_t> accumulator_;
};

// Where the mixer's output goes.
class Output {
public:
    virtual ~Output() = default;
    // Brings the published positions up to this moment where the output can.
    virtual void Sync() {}
};

// "No sound": a thread that renders in real time and throws the sound away.
std::unique_ptr<Output> MakeSilentOutput(Mixer &mixer);

// The recording's sound: no device and no thread; the recorder asks for the
// sound of each recorded frame (platform/record/Recording.h).
std::unique_ptr<Output> MakeRecordingOutput(Mixer &mixer);

// An SDL audio device by name (null: the default); null when it cannot open.
std::unique_ptr<Output> MakeSdlOutput(Mixer &mixer, const char *deviceName);

// Microseconds on the clock that paces the silent output.
uint64_t SoundClockMicroseconds();
