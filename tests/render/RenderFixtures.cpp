#include "RenderFixtures.h"

#include "display/DefaultStates.h"
#include "interface/Frame.h"
#include "render/SceneUpdate.h"
#include "scene/SceneLoader.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "texture/TextureManager.h"

#include <stdexcept>

namespace {

void AddDefault(std::vector<DataFile> &files, const std::string &name, std::vector<uint8_t> data)
{
    for (const DataFile &file : files)
        if (file.name == name)
            return;
    files.push_back({name, std::move(data)});
}

// Loads scene.lws and makes it current as a host does: lights built and
// their device slots enabled, the first camera active.
Scene *LoadCurrentScene()
{
    void *handle = nullptr;
    LoadScene(&handle, "scene.lws");
    auto *scene = static_cast<Scene *>(handle);
    SetActiveLD3D(scene);
    SetCamera(1);
    return scene;
}

} // namespace

RecordedScene::RecordedScene(const std::string &sceneText, std::vector<DataFile> files)
{
    display_ = graphics.StartDisplay(640, 480);
    TheEngine.DirectDraw = display_.directDraw;
    TheEngine.Direct3D = display_.direct3D;
    TheEngine.Device = display_.device;
    TheEngine.BackBuffer = display_.backBuffer;
    TheEngine.Width = 640;
    TheEngine.Height = 480;
    TheEngine.ShowFps = 0;
    TheEngine.ShadeMode = 1; // Gouraud, as the device's default states leave it
    TheEngine.StageTexture0 = TheEngine.StageTexture1 = -1;
    files.push_back(TextFile("scene.lws", sceneText));
    data_ = std::make_unique<SceneData>(DataAccess::PlainFiles, files);
    scene = LoadCurrentScene();
    graphics.log.Clear();
}

RecordedScene::~RecordedScene()
{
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
    for (int i = 0; i < position && node != nullptr; ++i)
        node = node->next;
    if (node == nullptr)
        throw std::out_of_range("no such node");
    return node;
}

PixelScene::PixelScene(const std::string &sceneText, std::vector<DataFile> files, int size) : device(size, size)
{
    TheEngine.DirectDraw = device.directDraw;
    TheEngine.Direct3D = device.direct3D;
    TheEngine.Device = device.device;
    TheEngine.BackBuffer = device.target;
    TheEngine.Width = static_cast<uint16_t>(size);
    TheEngine.Height = static_cast<uint16_t>(size);
    TheEngine.ShowFps = 0;
    files.push_back(TextFile("scene.lws", sceneText));
    AddDefault(files, "flare.jpg", MakeJpeg(16, 16, JpegKind::Baseline, 255, 255, 255));
    textures_ = std::make_unique<TextureEngine>(device.directDraw, device.device, DataAccess::PlainFiles, files);
    SetDefaultStates();
    TheEngine.FlareTexture = LoadTextureNoMipmaps("flare.jpg");
    scene = LoadCurrentScene();
    LoadTextures(scene);
}

PixelScene::~PixelScene()
{
    FreeScene(scene);
    textures_.reset();
}

std::vector<uint32_t> PixelScene::Render(float frame)
{
    BeginRendering();
    ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    RenderFrame(frame);
    EndRendering();
    return device.ReadTarget();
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

std::string MovedObject(const std::string &path, const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return "LoadObject " + path + "\n" + MotionBlock("ObjectMotion (unnamed)", keys) + extraLines + "\n";
}

std::string MovedLight(const std::string &name, const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return "AddLight\nLightName " + name + "\n" + MotionBlock("LightMotion (unnamed)", keys) + extraLines + "\n";
}

std::string MovedCamera(const std::vector<SceneKey> &keys, const std::string &extraLines)
{
    return MotionBlock("CameraMotion (unnamed)", keys) + extraLines + "\n";
}

SceneKey TurnedKey(int32_t frame, float x, float y, float z, float heading, float pitch, float bank)
{
    SceneKey key = PoseKey(frame, x, y, z);
    key.values[3] = heading;
    key.values[4] = pitch;
    key.values[5] = bank;
    return key;
}

std::string CameraLookingForward(float distance)
{
    return MovedCamera({PoseKey(0, 0, 0, -distance)}, "ZoomFactor 3.2\n");
}
