/*
 * Puts the headless device into the engine's display record and adds the scene text and a default
 * flare to the data files. It then builds the texture engine on those files, sets default states,
 * and loads and activates the scene with its textures. Draw wraps one frame in the begin/end
 * bracket, and Render also reads back the target.
 */
#include "support/PixelScene.h"

#include "display/DisplayState.h"
#include "display/Frame.h"
#include "render/ActiveScene.h"
#include "render/DefaultStates.h"
#include "render/MeshBuffer.h"
#include "scene/SceneLoader.h"
#include "support/JpegWriter.h"
#include "texture/TextureManager.h"

namespace {

void AddDefault(std::vector<DataFile> &files, const std::string &name, std::vector<uint8_t> data)
{
    // A file the caller supplies under the same name wins, and the default is not added.
    for (const DataFile &file : files)
        if (file.name == name)
            return;
    files.push_back({name, std::move(data)});
}

} // namespace

Scene *LoadCurrentScene()
{
    void *handle = nullptr;
    LoadSceneForDrawing(&handle, "scene.lws");
    auto *scene = static_cast<Scene *>(handle);
    SetActiveLD3D(scene);
    SetCamera(1);
    return scene;
}

PixelScene::PixelScene(const std::string &sceneText, std::vector<DataFile> files, int width, int height)
    : device(width, height)
{
    // The engine draws through TheDisplay, so it is pointed at the headless device's objects and
    // render target.
    TheDisplay.DirectDraw = device.directDraw;
    TheDisplay.Direct3D = device.direct3D;
    TheDisplay.Device = device.device;
    TheDisplay.BackBuffer = device.target;
    TheDisplay.Width = static_cast<uint16_t>(width);
    TheDisplay.Height = static_cast<uint16_t>(height);
    TheDisplay.ShowFps = 0;
    // The text is stored under scene.lws because LoadCurrentScene loads that name.
    files.push_back(TextFile("scene.lws", sceneText));
    AddDefault(files, "flare.jpg", MakeJpeg(16, 16, JpegKind::Baseline, 255, 255, 255));
    // The texture engine must exist before the flare and the scene's textures are loaded below.
    textures_ = std::make_unique<TextureEngine>(device.directDraw, device.device, DataAccess::PlainFiles, files);
    SetDefaultStates();
    TheBuiltInTextures.FlareTexture = LoadTextureNoMipmaps("flare.jpg");
    scene = LoadCurrentScene();
    LoadTextures(scene);
}

PixelScene::~PixelScene()
{
    // The scene is freed while the texture engine still exists, and the engine is released
    // afterwards.
    FreeScene(scene);
    textures_.reset();
}

void PixelScene::Draw(float frame)
{
    BeginRendering();
    // Both colour and depth are cleared, so no earlier frame's depth can hide this frame's pixels.
    ClearBuffers(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    RenderFrame(frame);
    EndRendering();
}

std::vector<uint32_t> PixelScene::Render(float frame)
{
    Draw(frame);
    return device.ReadTarget();
}
