/*
 * Reads the recording settings once from the environment into a function-local static. Per-frame
 * timing is derived from the frame number alone: the end sample and the start millisecond are each
 * one integer division of the frame index, so rounding never accumulates. The free functions of
 * Recording.h forward to TheFrameRecorder.
 */
#include "platform/record/RecordingClock.h"

#include "platform/record/Recording.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kHighestFramesPerSecond = 240;

int FramesPerSecondFromEnvironment(int fallback)
{
    const char *rate = std::getenv("VELTRA_RECORD_FPS");
    if (rate == nullptr || rate[0] == '\0')
        return fallback;
    char *end = nullptr;
    long value = std::strtol(rate, &end, 10);
    // Trailing characters such as "30fps", 0 and anything above 240 all end the process through
    // StopRecording.
    if (*end != '\0' || value < 1 || value > kHighestFramesPerSecond)
        StopRecording("VELTRA_RECORD_FPS must be a whole number of frames per second from 1 to " +
                      std::to_string(kHighestFramesPerSecond));
    return static_cast<int>(value);
}

} // namespace

void StopRecording(const std::string &text)
{
    std::fprintf(stderr, "\nRecording: %s\n", text.c_str());
    std::exit(1);
}

const RecordingSettings &TheRecordingSettings()
{
    static const RecordingSettings settings = [] {
        RecordingSettings read;
        const char *path = std::getenv("VELTRA_RECORD");
        if (path == nullptr || path[0] == '\0')
            return read;
        // Made absolute now, so that a host changing folders later still
        // writes where it was started.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        // If the path cannot be made absolute, it is kept as given.
        read.path = error ? std::string(path) : absolute.string();
        read.given = path;
        read.framesPerSecond = FramesPerSecondFromEnvironment(read.framesPerSecond);
        return read;
    }();
    return settings;
}

uint64_t RecordedSoundEnd(uint64_t frame)
{
    // For example, at 24 frames per second frame 0 ends at 44100 / 24 = 1837 and frame 1 at 88200
    // / 24 = 3675.
    return (frame + 1) * kRecordingSampleRate / uint64_t(TheRecordingSettings().framesPerSecond);
}

int RecordedSoundSamples(uint64_t frame)
{
    // Taking the difference of two ends makes frame sizes alternate where needed. At 24 frames per
    // second, frame 0 has 1837 samples and frame 1 has 3675 - 1837 = 1838, and the totals always
    // match the exact time.
    return static_cast<int>(RecordedSoundEnd(frame) - (frame == 0 ? 0 : RecordedSoundEnd(frame - 1)));
}

uint32_t RecordedFrameMilliseconds(uint64_t frame)
{
    // At 60 frames per second frame 1 starts at 16 ms and frame 2 at 33 ms; each frame is floored
    // from its own product.
    return static_cast<uint32_t>(frame * 1000u / uint64_t(TheRecordingSettings().framesPerSecond));
}

bool RecordingRequested()
{
    return !TheRecordingSettings().path.empty();
}

int RecordingFramesPerSecond()
{
    return TheRecordingSettings().framesPerSecond;
}

double RecordedSoundLevel(const int16_t *stereo, int samples)
{
    double sum = 0;
    for (int i = 0; i < 2 * samples; ++i)
        sum += double(stereo[i]) * double(stereo[i]);
    // Divides by both channels' samples; zero samples gives 0 instead of dividing by zero.
    return samples > 0 ? std::sqrt(sum / (2.0 * samples)) : 0.0;
}

DWORD RecordedMilliseconds()
{
    return RecordedFrameMilliseconds(TheFrameRecorder().frames());
}

void SetRecordedSound(RecordedSound *sound)
{
    TheFrameRecorder().SetSound(sound);
}

void RecordFrame(const uint8_t *rgba, int width, int height)
{
    TheFrameRecorder().Frame(rgba, width, height);
}
