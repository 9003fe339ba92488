// A scene on the real OpenGL device, headless, as a host shows it: loaded
// from scene text and object files, textures loaded, the flare image from
// flare.jpg (a white square unless the files give one), the engine's default
// states set, current with its lights enabled and its first camera active.
// The engine record, the current directory and the texture tables are put
// back afterwards.
#pragma once

#include "scene/Scene.h"
#include "support/EngineState.h"
#include "support/HeadlessDevice.h"
#include "support/SceneFixtures.h"
#include "support/TextureEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PixelScene {
public:
    PixelScene(const std::string &sceneText, std::vector<DataFile> files, int width = 64, int height = 64);
    ~PixelScene();
    PixelScene(const PixelScene &) = delete;
    PixelScene &operator=(const PixelScene &) = delete;

    HeadlessDevice device;
    Scene *scene = nullptr;
    // Clears to black and renders the frame inside the bracket.
    void Draw(float frame);
    // Draw, then the target's pixels.
    std::vector<uint32_t> Render(float frame);
    uint32_t Pixel(const std::vector<uint32_t> &pixels, int x, int y) const { return pixels[y * device.width + x]; }

private:
    EngineStateGuard guard_;
    std::unique_ptr<TextureEngine> textures_;
};

// Loads scene.lws from the current data files and makes it current as a host
// does: lights built and their device slots enabled, the first camera active.
Scene *LoadCurrentScene();
