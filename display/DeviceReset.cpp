#include "display/DeviceReset.h"

#include "display/DefaultStates.h"
#include "display/DeviceTable.h"
#include "interface/Engine.h"
#include "interface/FatalError.h"
#include "sprite/SpriteSystem.h"
#include "texture/EffectQuads.h"
#include "texture/TextureManager.h"

#include <cstring>

namespace {

void ReleaseSurface(IDirectDrawSurface7 *&surface)
{
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

void ReleaseRenderTargets()
{
    ReleaseSurface(TheEngine.RenderTargetZBuffer);
    ReleaseSurface(TheEngine.RenderTarget);
    ReleaseSurface(TheEngine.RenderTarget2);
}

} // namespace

void ReleaseAllTextures()
{
    ShowNotice("ReleaseAllTextures: Please, Do Not Use This Function");
    ReleaseDevice();
    ClearSprites();
    ResetTextures();
    ReportStartupError(RecreateDevice());
}

void ReleaseDevice()
{
    if (TheEngine.Device != nullptr) {
        TheEngine.Device->Release();
        TheEngine.Device = nullptr;
    }
    TheEngine.CurrentMaterial = nullptr;
    TheEngine.StageTexture0 = -1;
}

StartupError RecreateDevice()
{
    if (FAILED(TheEngine.Direct3D->CreateDevice(TheEngine.Driver->DeviceGuid, TheEngine.BackBuffer,
                                                &TheEngine.Device)))
        return StartupError::Direct3DDevice;
    std::memset(&TheEngine.TextureFormat, 0, sizeof TheEngine.TextureFormat);
    TheEngine.Device->EnumTextureFormats(MatchTextureFormat, &TheEngine.TextureFormat);
    if (TheEngine.TextureFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::TextureFormatEnumeration;
    if (TheEngine.RenderToTextureSupported == 1) {
        ReleaseRenderTargets();
        if (StartupError error = CreateRenderTargets(); error != StartupError::None)
            return error;
    }
    SetupScreenQuads();
    if (StartupError error = SetScreenViewport(); error != StartupError::None)
        return error;
    SetRecreatedDeviceStates();
    return StartupError::None;
}
