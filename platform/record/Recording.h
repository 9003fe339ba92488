// Recording a demo to video. VELTRA_RECORD=FILE.mp4 asks for it when the
// process starts (VELTRA_RECORD_FPS=N for another rate than 60 frames per
// second): the engine then runs headless, its millisecond clock advances by
// exactly one frame time per presented frame, the sound is mixed offline for
// exactly that frame, and frames and sound go to FFmpeg, which writes an
// H.264 + AAC MP4 when the process ends. docs/recording.md tells the rest.
#pragma once

#include "platform/win/Win32.h"

#include <cstdint>

// The rate the sound is mixed and recorded at.
constexpr int kRecordingSampleRate = 44100;

// Natively a recording runs headless. On the web the page's canvas is the
// only place the engine can draw, so it stays on show while recording.
#ifdef __EMSCRIPTEN__
constexpr bool kRecordingHidesTheWindow = false;
#else
constexpr bool kRecordingHidesTheWindow = true;
#endif

// True when VELTRA_RECORD names a file; read once per process.
bool RecordingRequested();
int RecordingFramesPerSecond();

// The clock while recording: the recorded time, in milliseconds, of the
// frame being drawn (0 for the first).
DWORD RecordedMilliseconds();

// What the recording hears: the sound layer's mixer, rendered on demand.
class RecordedSound {
public:
    virtual ~RecordedSound() = default;
    // The next frames of stereo sound (left, right, ...).
    virtual void Render(int16_t *stereo, int frames) = 0;
    // How long the music playing has left, for the progress line; 0 when
    // nothing plays or its length is unknown.
    virtual double SecondsLeft() = 0;
    // Where the music is, as the host reads it (a module's order and row);
    // 0xFFFFFFFF when nothing plays.
    virtual DWORD MusicPosition() = 0;
};

// The sound to record from now on; null records silence.
void SetRecordedSound(RecordedSound *sound);

// One presented frame, rows of red, green, blue, alpha bytes from the top:
// it goes to the video with the sound of one frame time, and the clock moves
// on by one frame. The first frame starts FFmpeg.
void RecordFrame(const uint8_t *rgba, int width, int height);
