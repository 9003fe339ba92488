#include "support/ScreenEngine.h"

#include "display/DefaultStates.h"
#include "display/Display.h"
#include "interface/Engine.h"
#include "sprite/SpriteSystem.h"
#include "texture/EffectQuads.h"
#include "texture/TextureManager.h"

#include <stdexcept>

ScreenEngine::ScreenEngine(const ScreenDevice &screen, const std::vector<DataFile> &files)
{
    Engine &engine = TheEngine;
    engine.Width = static_cast<uint16_t>(screen.width);
    engine.Height = static_cast<uint16_t>(screen.height);
    engine.BitsPerPixel = 32;
    engine.Direct3D = screen.direct3D;
    engine.PrimarySurface = screen.primary;
    engine.BackBuffer = screen.backBuffer;
    engine.ZBufferFormat = screen.zBufferFormat;
    engine.ShowFps = 0;
    engine.AntialiasEnabled = 0;
    engine.InsideFrame = 0;
    engine.CurrentScene = nullptr;
    engine.ActiveSurface = nullptr;
    textures_ = std::make_unique<TextureEngine>(screen.directDraw, screen.device, DataAccess::PlainFiles, files);
    if (CreateRenderTargets() != StartupError::None)
        throw std::runtime_error("render targets not made");
    targets_[0] = engine.RenderTargetZBuffer;
    targets_[1] = engine.RenderTarget;
    targets_[2] = engine.RenderTarget2;
    engine.RenderToTextureSupported = 1;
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
    graphics.Label(TheEngine.RenderTarget, "target");
    graphics.Label(TheEngine.RenderTarget2, "trail");
    graphics.log.Clear();
}

ScreenDevice HeadlessScreen(const HeadlessDevice &gpu)
{
    return {gpu.directDraw, gpu.direct3D, gpu.device, gpu.target, nullptr, gpu.width, gpu.height, Depth24Format()};
}
