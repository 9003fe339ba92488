// What the mixer plays: a module or a stream, rendered at the output rate.
#pragma once

#include "platform/sound/FileRange.h"
#include "platform/win/Win32.h"

#include <cstdint>
#include <memory>
#include <vector>

// The most frames the mixer asks of a channel at once.
constexpr int kMixBlockFrames = 4096;

class Channel {
public:
    virtual ~Channel() = default;

    virtual bool IsModule() const = 0;
    // Adds up to frames stereo frames into accumulator (left, right, ...);
    // clears playing when the channel has nothing more to play.
    virtual void MixInto(int32_t *accumulator, int frames) = 0;
    // The position just after what has been mixed so far.
    virtual DWORD Position() const = 0;
    virtual bool SetPosition(DWORD position) = 0;
    // Seconds from the position to the end; 0 when unknown.
    virtual double SecondsLeft() const = 0;
    // Called by a play request: a channel that has run to its end starts over.
    void Rewind()
    {
        if (finished)
            SetPosition(0);
    }

    bool playing = false;
    bool finished = false;
    DWORD heard = 0; // the position the listener is at, published by the mixer
};

// Null when the bytes are no module libopenmpt reads.
std::unique_ptr<Channel> MakeModuleChannel(const std::vector<uint8_t> &bytes, int outputRate);

// Null when the range holds no MPEG audio.
std::unique_ptr<Channel> MakeStreamChannel(std::unique_ptr<FileRange> source, int outputRate);
