// The engine record as start-up leaves it for drawing, on a device the test
// brings (a fake driver's recording device or the headless OpenGL one): the
// display objects, the back buffer the device draws into, the primary
// surface when there is one,
// the screen size and viewport, the default device states, the texture
// manager with image files as plain files in its current directory, the two
// render targets made as start-up makes them with "Render" registered, and
// the screen quads. On destruction the sprite table is emptied, the render
// targets and textures are released and the record is put back.
#pragma once

#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/HeadlessDevice.h"
#include "support/TextureEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct ScreenDevice {
    IDirectDraw7 *directDraw;
    IDirect3D7 *direct3D; // makes the vertex buffers of scenes
    IDirect3DDevice7 *device;
    IDirectDrawSurface7 *backBuffer;
    IDirectDrawSurface7 *primary; // null when the test has no flipping chain
    int width;
    int height;
    DDPIXELFORMAT zBufferFormat;  // of the render target's z-buffer
};

class ScreenEngine {
public:
    explicit ScreenEngine(const ScreenDevice &screen, const std::vector<DataFile> &files = {});
    ~ScreenEngine();
    ScreenEngine(const ScreenEngine &) = delete;
    ScreenEngine &operator=(const ScreenEngine &) = delete;

    const TempDir &folder() const { return textures_->folder(); }

private:
    EngineStateGuard state_;
    std::unique_ptr<TextureEngine> textures_;
    IDirectDrawSurface7 *targets_[3] = {}; // the render targets and their z-buffer
};

// A 24-bit z-buffer format, as the headless driver offers it.
DDPIXELFORMAT Depth24Format();

// The headless device as the screen: its target is the back buffer.
ScreenDevice HeadlessScreen(const HeadlessDevice &gpu);

// The engine on a fake display (640x480 unless a fixture asks for another
// size), its device recording: the back
// buffer, primary and render targets appear in the log as "backbuffer",
// "primary", "target" and "trail". The log starts empty.
class FakeScreenTest : public testing::Test {
protected:
    struct ScreenSize {
        int width, height;
    };
    virtual ScreenSize Size() const { return {640, 480}; }
    // The image files the texture manager finds.
    virtual std::vector<DataFile> Files() const { return {}; }

    void SetUp() override;
    void TearDown() override { engine.reset(); }

    FakeGraphics graphics;
    std::unique_ptr<ScreenEngine> engine;
};
