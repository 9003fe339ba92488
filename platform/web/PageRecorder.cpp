// Recording on the web: the same clock as the native recorder (one frame time
// per presented frame, the sound of exactly that frame mixed offline), but
// each frame and the level of its sound go to the page
// (Module.veltraRecordedFrame), which keeps what it wants of them: the
// browser test reads chosen frames and the music's level this way.
#include "platform/record/Recording.h"
#include "platform/record/RecordingClock.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

namespace {

// clang-format off
EM_JS(void, HandFrameToPage, (int frame, const uint8_t *rgba, int width, int height, double soundLevel,
                              unsigned musicPosition), {
    if (Module.veltraRecordedFrame)
        Module.veltraRecordedFrame(frame, HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                   soundLevel, musicPosition >>> 0);
});
// clang-format on

class PageRecorder final : public FrameRecorder {
public:
    void Frame(const uint8_t *rgba, int width, int height) override
    {
        int samples = RecordedSoundSamples(frames_);
        // Sized once for the largest frame of sound the rate makes.
        if (soundBlock_.empty())
            soundBlock_.resize(2 * (size_t(kRecordingSampleRate / RecordingFramesPerSecond()) + 1));
        std::fill(soundBlock_.begin(), soundBlock_.end(), int16_t{0});
        if (sound_ != nullptr)
            sound_->Render(soundBlock_.data(), samples);
        DWORD position = sound_ != nullptr ? sound_->MusicPosition() : 0xFFFFFFFFu;
        HandFrameToPage(static_cast<int>(frames_), rgba, width, height, RecordedSoundLevel(soundBlock_.data(), samples),
                        position);
        ++frames_;
    }

private:
    std::vector<int16_t> soundBlock_;
};

} // namespace

// Never destroyed: the sound library lets go of the recording's output
// (SetRecordedSound(nullptr)) during the process's last teardown, after the
// recorder's own end-of-process work.
FrameRecorder &TheFrameRecorder()
{
    static PageRecorder *recorder = new PageRecorder;
    return *recorder;
}
