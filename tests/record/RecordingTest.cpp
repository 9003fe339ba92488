// Recording to video: a host records itself headless; the MP4 holds an
// H.264 picture and an AAC sound of the expected length, the sound is not
// silent, the engine's clock and the module followed the recorded time, and
// two recordings decode to the same frames.
#include "support/ModuleWriter.h"
#include "support/TempDir.h"
#include "support/UserDirs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Ran {
    int status = -1;
    std::string output;
};

// Runs a shell command, keeping its standard output (and error, when asked).
Ran Shell(const std::string &command)
{
    Ran run;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> chunk;
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.output.append(chunk.data(), got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool FfmpegInstalled()
{
    return Shell("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1").status == 0;
}

constexpr int kFrames = 45; // 1.5 s at 30 frames per second

// Runs the host in folder with VELTRA_RECORD=name at 30 frames per second.
Ran Record(const TempDir &folder, const std::string &name, const std::string &environment = "")
{
    return Shell("cd '" + folder.path() + "' && env -u VELTRA_HEADLESS VELTRA_RECORD=" + name +
                 " VELTRA_RECORD_FPS=30 " + environment + " '" + VELTRA_RECORDING_HOST + "' " +
                 std::to_string(kFrames) + " music.mod 2>&1");
}

// ffprobe's stream entries of the file as "codec.key" -> value, and
// "video.codec", "audio.codec" naming the codecs.
std::map<std::string, std::string> Streams(const std::string &path)
{
    Ran probe = Shell("ffprobe -v error -count_frames -show_entries "
                      "stream=codec_type,codec_name,duration,nb_read_frames,sample_rate,channels "
                      "-of default=noprint_wrappers=1 '" + path + "'");
    std::map<std::string, std::string> entries;
    std::istringstream lines(probe.output);
    std::string line, codec;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "codec_name")
            codec = value; // the codec comes first in each stream
        else if (key == "codec_type")
            entries[value + ".codec"] = codec;
        else
            entries[codec + "." + key] = value;
    }
    return entries;
}

double Number(const std::string &text)
{
    return text.empty() ? 0.0 : std::stod(text);
}

// The MD5 of every decoded video frame, in order.
std::vector<std::string> FrameDigests(const std::string &path)
{
    Ran run = Shell("ffmpeg -v error -i '" + path + "' -map 0:v -f framemd5 -");
    std::vector<std::string> digests;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '#')
            digests.push_back(line.substr(line.rfind(',') + 1));
    return digests;
}

// The root mean square of the recording's sound, as one channel.
double SoundLevel(const std::string &path)
{
    Ran pcm = Shell("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le -ac 1 -");
    double sum = 0;
    size_t samples = pcm.output.size() / 2;
    for (size_t i = 0; i < samples; ++i) {
        int16_t value = static_cast<int16_t>(static_cast<uint8_t>(pcm.output[2 * i]) |
                                             static_cast<uint8_t>(pcm.output[2 * i + 1]) << 8);
        sum += double(value) * value;
    }
    return samples > 44100 ? std::sqrt(sum / double(samples)) : 0.0;
}

} // namespace

// One test for all of it: each recording runs the engine and FFmpeg, which
// is the slow part. The host runs in a data folder as every host has one,
// with a module to play and private settings; the second run has a display
// named, which a recording must ignore.
TEST(Recording, TwoRecordingsOfAHostHoldItsPictureAndSoundAlike)
{
    if (!FfmpegInstalled())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    IsolatedUserDirs dirs;
    TempDir data;
    std::filesystem::copy_file(std::string(VELTRA_SOURCE_DIR) + "/data/flare.jpg", data.file("flare.jpg"));
    WriteFile(data.file("music.mod"), MakeTestModule(2));
    Ran first = Record(data, "first.mp4");
    Ran second = Record(data, "second.mp4", "DISPLAY=:97");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;

    // The file: H.264 and AAC of 1.5 s, and no parts left beside it.
    EXPECT_NE(first.output.find("Recorded 45 frames (1.50 s at 30 frames per second) to first.mp4"),
              std::string::npos)
        << first.output;
    EXPECT_FALSE(std::filesystem::exists(data.file("first.mp4.video-part")));
    EXPECT_FALSE(std::filesystem::exists(data.file("first.mp4.sound-part")));
    std::map<std::string, std::string> streams = Streams(data.file("first.mp4"));
    EXPECT_EQ(streams["video.codec"], "h264");
    EXPECT_EQ(streams["h264.nb_read_frames"], std::to_string(kFrames));
    EXPECT_NEAR(Number(streams["h264.duration"]), 1.5, 0.001);
    EXPECT_EQ(streams["audio.codec"], "aac");
    EXPECT_EQ(streams["aac.sample_rate"], "44100");
    EXPECT_EQ(streams["aac.channels"], "2");
    EXPECT_NEAR(Number(streams["aac.duration"]), 1.5, 0.05);

    // 45 frames at 30 per second: the clock stands at 1500 ms, and the
    // module (0.12 s a row) has played 1.5 s, into row 12; headless both
    // times.
    for (const Ran *run : {&first, &second})
        EXPECT_NE(run->output.find("headless 1 clock 1500 order 0 row 12"), std::string::npos) << run->output;

    EXPECT_GT(SoundLevel(data.file("first.mp4")), 300.0) << "the music, not silence";

    std::vector<std::string> firstFrames = FrameDigests(data.file("first.mp4"));
    EXPECT_EQ(firstFrames.size(), size_t(kFrames));
    EXPECT_EQ(firstFrames, FrameDigests(data.file("second.mp4")));
    EXPECT_GT(std::set<std::string>(firstFrames.begin(), firstFrames.end()).size(), size_t(kFrames / 2))
        << "frames change";
}

TEST(RecordingSettings, ABadFrameRateIsRefused)
{
    TempDir data;
    Ran run = Shell("cd '" + data.path() + "' && VELTRA_RECORD=bad.mp4 VELTRA_RECORD_FPS=0 '" +
                    VELTRA_RECORDING_HOST + "' 3 music.mod 2>&1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("VELTRA_RECORD_FPS must be a whole number of frames per second from 1 to 240"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(data.file("bad.mp4")));
}
