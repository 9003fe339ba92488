/*
 * Fills the global display record from a test's device and makes the texture manager, render
 * targets, screen quads, viewport and default states in start-up's order. The three render-target
 * surfaces are kept so they can be released on destruction. The destructor empties the sprite
 * table, drops the textures and releases those surfaces, and then the guard member restores the
 * record. FakeScreenTest runs this on a fake display and gives its surfaces readable labels in the
 * log.
 */
#include "support/ScreenEngine.h"

#include "display/Display.h"
#include "display/DisplayState.h"
#include "render/DefaultStates.h"
#include "render/EffectQuads.h"
#include "scene/CurrentScene.h"
#include "sprite/SpriteSystem.h"
#include "texture/TextureManager.h"

#include <stdexcept>

ScreenEngine::ScreenEngine(const ScreenDevice &screen, const std::vector<DataFile> &files)
{
    TheDisplay.Width = static_cast<uint16_t>(screen.width);
    TheDisplay.Height = static_cast<uint16_t>(screen.height);
    TheDisplay.BitsPerPixel = 32;
    TheDisplay.Direct3D = screen.direct3D;
    TheDisplay.PrimarySurface = screen.primary;
    TheDisplay.BackBuffer = screen.backBuffer;
    TheDisplay.ZBufferFormat = screen.zBufferFormat;
    TheDisplay.ShowFps = 0;
    TheDisplay.AntialiasEnabled = 0;
    TheDisplay.InsideFrame = 0;
    TheSceneSelection.CurrentScene = nullptr;
    TheSceneSelection.ActiveSurface = nullptr;
    textures_ = std::make_unique<TextureEngine>(screen.directDraw, screen.device, DataAccess::PlainFiles, files);
    // Render targets must exist before their pointers are copied below, and before the viewport
    // and the render texture that depend on them.
    if (CreateRenderTargets() != StartupError::None)
        throw std::runtime_error("render targets not made");
    // These are copied so the destructor releases exactly the surfaces made here.
    targets_[0] = TheDisplay.RenderTargetZBuffer;
    targets_[1] = TheDisplay.RenderTarget;
    targets_[2] = TheDisplay.RenderTarget2;
    TheDisplay.RenderToTextureSupported = 1;
    SetupScreenQuads();
    if (SetScreenViewport() != StartupError::None)
        throw std::runtime_error("viewport not set");
    SetDefaultStates();
    RegisterRenderTexture();
    ClearSprites();
}

ScreenEngine::~ScreenEngine()
{
    ClearSprites();
    // The texture manager goes before the render targets are released.
    textures_.reset();
    for (IDirectDrawSurface7 *surface : targets_)
        if (surface != nullptr)
            surface->Release();
}

DDPIXELFORMAT Depth24Format()
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = 24;
    // The mask covers all 24 depth bits.
    format.dwZBitMask = 0xFFFFFF;
    return format;
}

void FakeScreenTest::SetUp()
{
    const ScreenSize size = Size();
    FakeDisplay display = graphics.StartDisplay(size.width, size.height);
    engine = std::make_unique<ScreenEngine>(ScreenDevice{display.directDraw, display.direct3D, display.device, display.backBuffer,
                                                         display.primary, size.width, size.height,
                                                         FakeDepthFormat(32)},
                                            Files());
    graphics.Label(display.backBuffer, "backbuffer");
    graphics.Label(display.primary, "primary");
    graphics.Label(TheDisplay.RenderTarget, "target");
    graphics.Label(TheDisplay.RenderTarget2, "trail");
    // Clearing after setup means a test's log holds only the calls made by the test itself.
    graphics.log.Clear();
}

ScreenDevice HeadlessScreen(const HeadlessDevice &gpu)
{
    // A headless device has no flipping chain, so the primary is null and its target serves as the
    // back buffer.
    return {gpu.directDraw, gpu.direct3D, gpu.device, gpu.target, nullptr, gpu.width, gpu.height, Depth24Format()};
}
