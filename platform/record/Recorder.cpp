// The recorder: video frames through a pipe into FFmpeg's H.264 encoder,
// the sound of each frame into a file beside the output, and at the end of
// the process one more FFmpeg run that encodes the sound as AAC and puts
// both into the MP4.
#include "platform/record/ChildProcess.h"
#include "platform/record/Recording.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultFramesPerSecond = 60;
constexpr int kHighestFramesPerSecond = 240;
constexpr auto kProgressInterval = std::chrono::milliseconds(500);

struct Settings {
    std::string path;  // absolute; empty: no recording
    std::string given; // as VELTRA_RECORD names it, for messages
    int framesPerSecond = kDefaultFramesPerSecond;
};

[[noreturn]] void Stop(const std::string &text)
{
    std::fprintf(stderr, "\nRecording: %s\n", text.c_str());
    std::exit(1);
}

const Settings &RecordingSettings()
{
    static const Settings settings = [] {
        Settings read;
        const char *path = std::getenv("VELTRA_RECORD");
        if (path == nullptr || path[0] == '\0')
            return read;
        // Made absolute now, so that a host changing folders later still
        // writes where it was started.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        read.path = error ? std::string(path) : absolute.string();
        read.given = path;
        if (const char *rate = std::getenv("VELTRA_RECORD_FPS"); rate != nullptr && rate[0] != '\0') {
            char *end = nullptr;
            long value = std::strtol(rate, &end, 10);
            if (*end != '\0' || value < 1 || value > kHighestFramesPerSecond)
                Stop("VELTRA_RECORD_FPS must be a whole number of frames per second from 1 to " +
                     std::to_string(kHighestFramesPerSecond));
            read.framesPerSecond = static_cast<int>(value);
        }
        return read;
    }();
    return settings;
}

// "M:SS" into text; nothing allocated, as the progress line runs every frame.
template <size_t N>
const char *Minutes(double seconds, char (&text)[N])
{
    long whole = std::lround(seconds);
    std::snprintf(text, N, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

class Recorder;
Recorder &TheRecorder();

class Recorder {
public:
    uint64_t frames() const { return frames_; }
    void SetSound(RecordedSound *sound) { sound_ = sound; }

    void Frame(const uint8_t *rgba, int width, int height)
    {
        if (frames_ == 0 && !running_)
            Start(width, height);
        if (width != width_ || height != height_)
            Stop("the picture changed size from " + std::to_string(width_) + "x" + std::to_string(height_) +
                 " to " + std::to_string(width) + "x" + std::to_string(height));
        if (!video_.Write(rgba, static_cast<size_t>(width) * static_cast<size_t>(height) * 4))
            Stop("FFmpeg stopped taking frames");
        WriteSound();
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
    static const std::string &Path() { return RecordingSettings().path; }
    static const std::string &Shown() { return RecordingSettings().given; }
    static int Rate() { return RecordingSettings().framesPerSecond; }
    static std::string VideoPart() { return Path() + ".video-part"; }
    static std::string SoundPart() { return Path() + ".sound-part"; }
    static double Seconds(uint64_t frames) { return double(frames) / double(Rate()); }
    // The sound of frame k ends at sample (k + 1) x rate / fps, so every
    // frame gets whole samples and no rounding piles up.
    static uint64_t SoundEnd(uint64_t frame) { return (frame + 1) * kRecordingSampleRate / uint64_t(Rate()); }

    void Start(int width, int height)
    {
        width_ = width;
        height_ = height;
        std::signal(SIGPIPE, SIG_IGN); // a stopped FFmpeg is a failed write, not the end of the process
        soundFile_ = std::fopen(SoundPart().c_str(), "wb");
        if (soundFile_ == nullptr)
            Stop("cannot write " + SoundPart());
        if (!video_.Start(EncoderCommand())) {
            std::fclose(soundFile_);
            std::remove(SoundPart().c_str());
            Stop("cannot start ffmpeg (scripts/setup.sh installs it)");
        }
        soundBlock_.resize(2 * (size_t(kRecordingSampleRate / Rate()) + 1));
        running_ = true;
        started_ = std::chrono::steady_clock::now();
        lastProgress_ = started_;
        std::atexit([] { TheRecorder().Finish(); });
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

    void WriteSound()
    {
        int samples = static_cast<int>(SoundEnd(frames_) - (frames_ == 0 ? 0 : SoundEnd(frames_ - 1)));
        if (sound_ != nullptr)
            sound_->Render(soundBlock_.data(), samples);
        else
            std::fill(soundBlock_.begin(), soundBlock_.begin() + 2 * samples, int16_t{0});
        size_t bytes = static_cast<size_t>(samples) * 4;
        if (std::fwrite(soundBlock_.data(), 1, bytes, soundFile_) != bytes)
            Stop("cannot write " + SoundPart());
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
    uint64_t frames_ = 0;
    PipedProcess video_;
    FILE *soundFile_ = nullptr;
    RecordedSound *sound_ = nullptr;
    std::vector<int16_t> soundBlock_;
    std::chrono::steady_clock::time_point started_, lastProgress_;
};

Recorder &TheRecorder()
{
    static Recorder recorder;
    return recorder;
}

} // namespace

bool RecordingRequested()
{
    return !RecordingSettings().path.empty();
}

int RecordingFramesPerSecond()
{
    return RecordingSettings().framesPerSecond;
}

DWORD RecordedMilliseconds()
{
    // Whole milliseconds of the frame's start; the remainders do not pile up.
    return static_cast<DWORD>(TheRecorder().frames() * 1000u / uint64_t(RecordingFramesPerSecond()));
}

void SetRecordedSound(RecordedSound *sound)
{
    TheRecorder().SetSound(sound);
}

void RecordFrame(const uint8_t *rgba, int width, int height)
{
    TheRecorder().Frame(rgba, width, height);
}
