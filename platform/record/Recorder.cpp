// The recorder: video frames through a pipe into FFmpeg's H.264 encoder,
// the sound of each frame into a file beside the output, and at the end of
// the process one more FFmpeg run that encodes the sound as AAC and puts
// both into the MP4.
#include "platform/record/ChildProcess.h"
#include "platform/record/Recording.h"
#include "platform/record/RecordingClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(500);

// "M:SS" into text; nothing allocated, as the progress line runs every frame.
template <size_t N>
const char *Minutes(double seconds, char (&text)[N])
{
    long whole = std::lround(seconds);
    std::snprintf(text, N, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

class Recorder final : public FrameRecorder {
public:
    void Frame(const uint8_t *rgba, int width, int height) override
    {
        if (frames_ == 0 && !running_)
            Start(width, height);
        if (width != width_ || height != height_)
            StopRecording("the picture changed size from " + std::to_string(width_) + "x" +
                          std::to_string(height_) + " to " + std::to_string(width) + "x" + std::to_string(height));
        if (!video_.Write(rgba, static_cast<size_t>(width) * static_cast<size_t>(height) * 4))
            StopRecording("FFmpeg stopped taking frames");
        int samples = WriteSound();
        LogFrame(samples);
        ++frames_;
        ShowProgress(false);
    }

    // At the end of the process: the last frame is in, the video is made.
    void Finish()
    {
        if (!running_)
            return;
        running_ = false;
        bool encoded = video_.Finish();
        bool soundWritten = std::fclose(soundFile_) == 0;
        if (log_ != nullptr)
            std::fclose(log_);
        ShowProgress(true);
        std::fputc('\n', stderr);
        bool muxed = encoded && soundWritten && RunProcess(MuxCommand());
        std::remove(VideoPart().c_str());
        std::remove(SoundPart().c_str());
        double seconds = Seconds(frames_);
        if (muxed)
            std::fprintf(stderr, "Recorded %llu frames (%.2f s at %d frames per second) to %s\n",
                         static_cast<unsigned long long>(frames_), seconds, Rate(), Shown().c_str());
        else
            std::fprintf(stderr, "Recording: FFmpeg could not make %s\n", Shown().c_str());
    }

private:
    static const std::string &Path() { return TheRecordingSettings().path; }
    static const std::string &Shown() { return TheRecordingSettings().given; }
    static int Rate() { return TheRecordingSettings().framesPerSecond; }
    static std::string VideoPart() { return Path() + ".video-part"; }
    static std::string SoundPart() { return Path() + ".sound-part"; }
    static double Seconds(uint64_t frames) { return double(frames) / double(Rate()); }

    void Start(int width, int height)
    {
        width_ = width;
        height_ = height;
        std::signal(SIGPIPE, SIG_IGN); // a stopped FFmpeg is a failed write, not the end of the process
        soundFile_ = std::fopen(SoundPart().c_str(), "wb");
        if (soundFile_ == nullptr)
            StopRecording("cannot write " + SoundPart());
        if (!video_.Start(EncoderCommand())) {
            std::fclose(soundFile_);
            std::remove(SoundPart().c_str());
            StopRecording("cannot start ffmpeg (scripts/setup.sh installs it)");
        }
        soundBlock_.resize(2 * (size_t(kRecordingSampleRate / Rate()) + 1));
        if (const char *log = std::getenv("VELTRA_RECORD_LOG"); log != nullptr && log[0] != '\0') {
            log_ = std::fopen(log, "w");
            if (log_ == nullptr)
                StopRecording(std::string("cannot write ") + log);
        }
        running_ = true;
        started_ = std::chrono::steady_clock::now();
        lastProgress_ = started_;
        std::atexit([] { static_cast<Recorder &>(TheFrameRecorder()).Finish(); });
    }

    std::vector<std::string> EncoderCommand() const
    {
        return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                // raw frames on standard input
                "-f", "rawvideo", "-pix_fmt", "rgba", "-s", std::to_string(width_) + "x" + std::to_string(height_),
                "-framerate", std::to_string(Rate()), "-i", "pipe:0",
                // H.264 in the form every player reads (even sizes, 4:2:0)
                "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                "-pix_fmt", "yuv420p", "-an", "-f", "mp4", VideoPart()};
    }

    static std::vector<std::string> MuxCommand()
    {
        return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", VideoPart(), "-f", "s16le",
                "-ar", std::to_string(kRecordingSampleRate), "-ac", "2", "-i", SoundPart(), "-map", "0:v", "-map",
                "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", Path()};
    }

    // Returns the samples written.
    int WriteSound()
    {
        int samples = RecordedSoundSamples(frames_);
        if (sound_ != nullptr)
            sound_->Render(soundBlock_.data(), samples);
        else
            std::fill(soundBlock_.begin(), soundBlock_.begin() + 2 * samples, int16_t{0});
        size_t bytes = static_cast<size_t>(samples) * 4;
        if (std::fwrite(soundBlock_.data(), 1, bytes, soundFile_) != bytes)
            StopRecording("cannot write " + SoundPart());
        return samples;
    }

    // VELTRA_RECORD_LOG=FILE: one line per frame, "frame level position",
    // the sound's level and where the music is (as the host reads it), to
    // compare a recording with another build's (the web build's test).
    void LogFrame(int samples)
    {
        if (log_ == nullptr)
            return;
        DWORD position = sound_ != nullptr ? sound_->MusicPosition() : 0xFFFFFFFFu;
        std::fprintf(log_, "%llu %.0f %lu\n", static_cast<unsigned long long>(frames_),
                     RecordedSoundLevel(soundBlock_.data(), samples), static_cast<unsigned long>(position));
    }

    // One line on standard error, rewritten at most twice a second: frames
    // and seconds recorded, the speed, and the time left while music plays.
    void ShowProgress(bool last)
    {
        auto now = std::chrono::steady_clock::now();
        if (!last && now - lastProgress_ < kProgressInterval)
            return;
        lastProgress_ = now;
        double wall = std::chrono::duration<double>(now - started_).count();
        double speed = wall > 0 ? double(frames_) / wall : 0;
        char recorded[32], remaining[32], left[64] = "";
        double music = !last && sound_ != nullptr ? sound_->SecondsLeft() : 0;
        if (music > 0 && speed > 0)
            std::snprintf(left, sizeof left, ", about %s left", Minutes(music * Rate() / speed, remaining));
        std::fprintf(stderr, "\rRecording %s: %llu frames (%s), %.1f frames/s%s   ", Shown().c_str(),
                     static_cast<unsigned long long>(frames_), Minutes(Seconds(frames_), recorded), speed, left);
    }

    bool running_ = false;
    int width_ = 0, height_ = 0;
    PipedProcess video_;
    FILE *soundFile_ = nullptr;
    FILE *log_ = nullptr;
    std::vector<int16_t> soundBlock_;
    std::chrono::steady_clock::time_point started_, lastProgress_;
};

} // namespace

// Never destroyed: the sound library lets go of the recording's output
// (SetRecordedSound(nullptr)) during the process's last teardown, after the
// recorder's own end-of-process work.
FrameRecorder &TheFrameRecorder()
{
    static Recorder *recorder = new Recorder;
    return *recorder;
}
