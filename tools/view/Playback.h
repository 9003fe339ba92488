// What the viewer shows: the scene frame, looping from the first to the last
// frame; pausing and stepping; the camera; whether the frame rate is shown;
// and the keys that change them.
#pragma once

#include <cstdint>
#include <string>

class Playback {
public:
    Playback(long firstFrame, long lastFrame, int cameraCount);

    // Moves on by the given number of scene frames unless paused, starting
    // again at the first frame after the last one.
    void Advance(double frames);

    // Acts on a key's virtual-key code; true when it chose another camera.
    bool Key(unsigned long key);

    // Goes to a scene frame, wrapped into the loop as playing would.
    void GoTo(double frame);
    // Chooses a camera the scene has; true when it was another one.
    bool ChooseCamera(int camera);
    void SetPaused(bool paused) { paused_ = paused; }

    // The scene was loaded again, its frames and cameras perhaps changed:
    // the frame stays, wrapped into the new loop, and so do the pause, the
    // frame-rate line and the camera, unless the scene lost that camera
    // (camera 1 then).
    void Rescene(long firstFrame, long lastFrame, int cameraCount);

    double Frame() const { return firstFrame_ + position_; }
    int Camera() const { return camera_; }
    bool Paused() const { return paused_; }
    bool ShowsFrameRate() const { return showFrameRate_; }

    // "frame 12  camera 1", with "  paused" while paused.
    std::string StatusLine() const;

private:
    void Step(int frames);

    long firstFrame_;
    long length_; // frames in the loop, the last one included
    int cameraCount_;
    double position_ = 0; // from the first frame, below length_
    int camera_ = 1;
    bool paused_ = false;
    bool showFrameRate_ = false;
};

// A frame number as the engine hands it over: 32 bits in an unsigned value.
long SceneFrame(unsigned long value);

// The number of cameras a scene file's text defines ("CameraMotion" lines).
int CountCameras(const std::string &sceneText);
