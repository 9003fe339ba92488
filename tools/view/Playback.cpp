/*
 * Keeps the loop position as an offset from the first frame, held in [0, length), and Frame() adds
 * the first frame back. Advance, Step and GoTo all wrap into that range; Key maps keys to pausing,
 * stepping, the frame-rate toggle and camera choice; Rescene swaps in a new loop while keeping the
 * scene frame.
 */
#include "tools/view/Playback.h"

#include <VeltraDX7.h>

#include <cmath>
#include <sstream>

namespace {

long LoopLength(long firstFrame, long lastFrame)
{
    // Frames 10 to 20 make a loop of 11; a last frame before the first gives a loop of one frame.
    return lastFrame >= firstFrame ? lastFrame - firstFrame + 1 : 1;
}

} // namespace

Playback::Playback(long firstFrame, long lastFrame, int cameraCount)
    : firstFrame_(firstFrame), length_(LoopLength(firstFrame, lastFrame)), cameraCount_(cameraCount)
{
}

void Playback::Advance(double frames)
{
    if (paused_)
        return;
    // fmod keeps the sign of its first operand, so a negative result is lifted by one length: with
    // length 11, a position of 0 moved by -0.5 becomes 10.5.
    position_ = std::fmod(position_ + frames, static_cast<double>(length_));
    if (position_ < 0)
        position_ += static_cast<double>(length_);
}

void Playback::Step(int frames)
{
    const long whole = static_cast<long>(std::floor(position_)) + frames;
    // The double modulo wraps negative values too: stepping back from 0 with length 11 gives ((-1
    // % 11) + 11) % 11 = 10. Any fraction of the position is dropped.
    position_ = static_cast<double>(((whole % length_) + length_) % length_);
}

bool Playback::Key(unsigned long key)
{
    if (key == VK_SPACE) {
        paused_ = !paused_;
    } else if (paused_ && (key == VK_LEFT || key == VK_RIGHT)) {
        Step(key == VK_LEFT ? -1 : 1);
    } else if (key == 'F') {
        showFrameRate_ = !showFrameRate_;
    } else if (key >= '1' && key <= '9') {
        return ChooseCamera(static_cast<int>(key - '0'));
    }
    return false;
}

void Playback::GoTo(double frame)
{
    // With first frame 10 and length 11, GoTo(25) sets the position to 15 mod 11 = 4, so Frame()
    // gives 14.
    position_ = std::fmod(frame - static_cast<double>(firstFrame_), static_cast<double>(length_));
    if (position_ < 0)
        position_ += static_cast<double>(length_);
}

bool Playback::ChooseCamera(int camera)
{
    if (camera < 1 || camera > cameraCount_ || camera == camera_)
        return false;
    camera_ = camera;
    return true;
}

void Playback::Rescene(long firstFrame, long lastFrame, int cameraCount)
{
    // The frame is read before the first frame and the length change, so GoTo places the same
    // scene frame in the new loop.
    const double frame = Frame();
    firstFrame_ = firstFrame;
    length_ = LoopLength(firstFrame, lastFrame);
    cameraCount_ = cameraCount;
    GoTo(frame);
    if (camera_ > cameraCount_)
        camera_ = 1;
}

std::string Playback::StatusLine() const
{
    std::ostringstream line;
    line << "frame " << static_cast<long>(std::floor(Frame())) << "  camera " << camera_;
    if (paused_)
        line << "  paused";
    return line.str();
}

long SceneFrame(unsigned long value)
{
    // Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int CountCameras(const std::string &sceneText)
{
    std::istringstream lines(sceneText);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
        if (line.rfind("CameraMotion", 0) == 0)
            ++count;
    return count;
}
