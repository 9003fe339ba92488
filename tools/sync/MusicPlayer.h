// The editor's own playback of the music when no demo is linked: a module
// through libopenmpt or the decoded MP3, out through SDL audio. Without a
// sound device (or music) a clock stands in, so that the position runs the
// same. Its position is the time heard now: the samples given to the device
// less the device's buffer.
#pragma once

#include "sync/TimeBase.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MusicData;

class MusicPlayer {
public:
    // Plays nothing yet. moduleBytes: a module (empty for an MP3 or no
    // music); music: the decoded MP3, if any. silent: no sound device is
    // opened. warning receives why no sound is heard, if so.
    MusicPlayer(const std::vector<uint8_t> &moduleBytes, const MusicData &music, const TimeBase &timeBase, bool silent,
                std::string &warning);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer &) = delete;
    MusicPlayer &operator=(const MusicPlayer &) = delete;

    void SetPlaying(bool playing);
    bool Playing() const { return playing_; }
    // Moves to the start of a played row.
    void Seek(int32_t playedRow);
    // Seconds from the music's start, as heard now.
    double Seconds() const;

private:
    struct Source;
    static void Fill(void *self, Uint8 *stream, int length);
    double ClockSeconds() const;

    const TimeBase &timeBase_;
    std::unique_ptr<Source> source_;
    SDL_AudioDeviceID device_ = 0;
    int bufferFrames_ = 0;
    bool playing_ = false;
    // The position at the last seek, pause or start, and since when the
    // clock (or the device) runs from there.
    double fromSeconds_ = 0.0;
    std::chrono::steady_clock::time_point since_;
};
