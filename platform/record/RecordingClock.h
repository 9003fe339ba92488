// The recording's settings and clock, shared by the native recorder (frames
// into FFmpeg) and the web's (frames to the page): VELTRA_RECORD names the
// output, VELTRA_RECORD_FPS the frame rate, and frame k shows the time and
// carries the sound that k frames at that rate make, to the millisecond and
// the sample, with no rounding piling up.
#pragma once

#include "platform/record/Recording.h"

#include <cstdint>
#include <string>

struct RecordingSettings {
    std::string path;  // absolute; empty: no recording
    std::string given; // as VELTRA_RECORD names it, for messages
    int framesPerSecond = 60;
};

// Read once per process; a bad VELTRA_RECORD_FPS ends the process with a
// message.
const RecordingSettings &TheRecordingSettings();

// Ends the process with "Recording: text".
[[noreturn]] void StopRecording(const std::string &text);

// The sound of frames 0 .. frame ends at this sample.
uint64_t RecordedSoundEnd(uint64_t frame);

// The samples of frame's sound.
int RecordedSoundSamples(uint64_t frame);

// The start of frame, in whole milliseconds.
uint32_t RecordedFrameMilliseconds(uint64_t frame);

// The level of a frame's sound: the root mean square of its 16-bit stereo
// samples, both channels.
double RecordedSoundLevel(const int16_t *stereo, int samples);

// Where recorded frames go: FFmpeg natively (platform/record/Recorder.cpp),
// the page on the web (platform/web/PageRecorder.cpp). The recording's free
// functions (Recording.h) forward to the one the platform builds.
class FrameRecorder {
public:
    uint64_t frames() const { return frames_; }
    void SetSound(RecordedSound *sound) { sound_ = sound; }
    // One presented frame, rows of RGBA from the top.
    virtual void Frame(const uint8_t *rgba, int width, int height) = 0;

protected:
    ~FrameRecorder() = default;
    uint64_t frames_ = 0;
    RecordedSound *sound_ = nullptr;
};

FrameRecorder &TheFrameRecorder();
