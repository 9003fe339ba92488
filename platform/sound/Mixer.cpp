/*
 * Renders the output in blocks of at most kMixBlockFrames, so the fixed-size accumulator always
 * suffices. It also answers the time and position queries; every method expects the caller to hold
 * the mixer's lock.
 */
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cstring>

void Mixer::RenderLocked(int16_t *out, int frames, PositionReport report)
{
    while (frames > 0) {
        // Example: 10,000 frames render as 4,096, 4,096 and 1,808.
        int block = std::min(frames, kMixBlockFrames);
        RenderBlock(out, block, report);
        out += 2 * block;
        frames -= block;
    }
}

double Mixer::SecondsLeftLocked() const
{
    double left = 0;
    if (running)
        for (const auto &[handle, channel] : channels_)
            if (channel->playing)
                left = std::max(left, channel->SecondsLeft());
    return left;
}

DWORD Mixer::MusicPositionLocked() const
{
    const Channel *chosen = nullptr;
    for (const auto &[handle, channel] : channels_)
        if (channel->playing && (chosen == nullptr || (channel->IsModule() && !chosen->IsModule())))
            chosen = channel.get();
    return chosen != nullptr ? chosen->Position() : 0xFFFFFFFFu;
}

void Mixer::RenderBlock(int16_t *out, int frames, PositionReport report)
{
    // While stopped, no channel's MixInto runs, so positions and heard stay where they are. The 4
    // bytes are one 16-bit stereo frame.
    if (!running) {
        std::memset(out, 0, static_cast<size_t>(frames) * 4);
        return;
    }
    std::fill(accumulator_.begin(), accumulator_.begin() + 2 * frames, 0);
    for (auto &[handle, channel] : channels_) {
        if (!channel->playing)
            continue;
        // A device's buffer is heard after the callback returns, so its position is taken before
        // mixing. For the silent device the block counts as heard once mixed.
        if (report == PositionReport::BeforeMixing)
            channel->heard = channel->Position();
        channel->MixInto(accumulator_.data(), frames);
        if (report == PositionReport::AfterMixing)
            channel->heard = channel->Position();
    }
    int32_t scale = static_cast<int32_t>(volume);
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = static_cast<int16_t>(std::clamp(accumulator_[i] * scale / 100, -32768, 32767));
}
