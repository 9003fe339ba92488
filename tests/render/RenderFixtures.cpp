/*
 * Builds and tears down the recording-device scene that the render tests share. The constructor
 * installs a fake 640x480 display in the global display record, adds the scene text to the given
 * object files, loads the scene, and then empties the call log and draw list, so tests see only
 * what happens afterwards. NthNode walks the scene's node list for NodeAt, and SquareFacingCamera
 * writes a one-surface object file.
 */
#include "RenderFixtures.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/ActiveScene.h"
#include "support/LwobWriter.h"

#include <stdexcept>

RecordedScene::RecordedScene(const std::string &sceneText, std::vector<DataFile> files)
{
    // The fake display is made 640x480 so that it matches the Width and Height written to
    // TheDisplay below.
    display_ = graphics.StartDisplay(640, 480);
    TheDisplay.DirectDraw = display_.directDraw;
    TheDisplay.Direct3D = display_.direct3D;
    TheDisplay.Device = display_.device;
    TheDisplay.BackBuffer = display_.backBuffer;
    TheDisplay.Width = 640;
    TheDisplay.Height = 480;
    // With ShowFps off, no frame-rate text reaches the log unless a test turns it on.
    TheDisplay.ShowFps = 0;
    // The scene text goes in as scene.lws, beside the object files it names.
    files.push_back(TextFile("scene.lws", sceneText));
    data_ = std::make_unique<SceneData>(DataAccess::PlainFiles, files);
    scene = LoadCurrentScene();
    // The calls and draws made while loading are cleared here, so a test's counts cover only its
    // own frames.
    graphics.log.Clear();
    device().ClearDraws();
}

RecordedScene::~RecordedScene()
{
    // The scene is freed while its data files still exist. Members are destroyed in reverse order
    // after the body, so guard_ puts the engine state back before graphics is destroyed.
    FreeScene(scene);
    data_.reset();
}

void RecordedScene::RenderFrameInBracket(float frame)
{
    BeginRendering();
    RenderFrame(frame);
    EndRendering();
}

SceneNode *RecordedScene::NthNode(int position) const
{
    SceneNode *node = scene->firstNode;
    // The walk stops early at a null link. Position 0, or any negative position, returns the list
    // head, and a position past the end throws (for example, 3 on a three-node list).
    for (int i = 0; i < position && node != nullptr; ++i)
        node = node->next;
    if (node == nullptr)
        throw std::out_of_range("no such node");
    return node;
}

std::vector<uint8_t> SquareFacingCamera(const std::string &surface, uint16_t flags, uint8_t red, uint8_t green,
                                        uint8_t blue)
{
    // Seen from -z, clockwise on screen: Direct3D's front face.
    return LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}),
                     SurfaceNamesChunk({surface}),
                     PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk(surface, {ColorSubChunk(red, green, blue), WordSubChunk("FLAG", flags)})});
}

