// Scenes loaded for rendering tests: from scene text and object files, onto
// either the recording device of a fake driver (call order and caches) or
// the real OpenGL device headless (pixels, support/PixelScene.h). The engine
// record, the current directory and the texture tables are put back afterwards.
#pragma once

#include "scene/Scene.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/PixelScene.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <memory>
#include <string>
#include <vector>

// A scene on the recording device of a fake 640x480 display, current with
// its lights enabled and its first camera active; the log starts empty
// after loading.
class RecordedScene {
public:
    RecordedScene(const std::string &sceneText, std::vector<DataFile> files);
    ~RecordedScene();

    FakeGraphics graphics;
    Scene *scene = nullptr;
    RecordingDevice &device() { return *graphics.device(); }
    // The n-th node of the list (0 is the list head).
    template <typename Node>
    Node &NodeAt(int position) const
    {
        return *NodeAs<Node>(NthNode(position));
    }
    // One frame as a host draws it: the bracket around RenderFrame.
    void RenderFrameInBracket(float frame);

private:
    SceneNode *NthNode(int position) const;
    EngineStateGuard guard_;
    FakeDisplay display_{};
    std::unique_ptr<SceneData> data_;
};

// Object files for the tests, in the LightWave object layout.
// A square of side 2 centred on the origin in the XY plane, facing -z (the
// camera's side), on one surface with the given flag word and colour.
std::vector<uint8_t> SquareFacingCamera(const std::string &surface = "Default", uint16_t flags = 0,
                                        uint8_t red = 200, uint8_t green = 200, uint8_t blue = 200);

