/*
 * Tears down and remakes the Direct3D device on the existing back buffer, reusing the format
 * search and render target creation from display start-up. ReleaseDevice comes first, because
 * RecreateDevice writes TheDisplay.Device without releasing what it held.
 */
#include "display/DeviceReset.h"

#include "display/DeviceTable.h"
#include "display/DisplayState.h"

#include <cstring>

namespace {

void ReleaseSurface(IDirectDrawSurface7 *&surface)
{
    // Nulling the pointer makes a second release of the same slot do nothing.
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

void ReleaseRenderTargets()
{
    ReleaseSurface(TheDisplay.RenderTargetZBuffer);
    ReleaseSurface(TheDisplay.RenderTarget);
    ReleaseSurface(TheDisplay.RenderTarget2);
}

} // namespace

void ReleaseDevice()
{
    if (TheDisplay.Device != nullptr) {
        TheDisplay.Device->Release();
        TheDisplay.Device = nullptr;
    }
}

StartupError RecreateDevice()
{
    if (FAILED(TheDisplay.Direct3D->CreateDevice(TheDisplay.Driver->DeviceGuid, TheDisplay.BackBuffer,
                                                &TheDisplay.Device)))
        return StartupError::Direct3DDevice;
    // Zeroing leaves dwSize at 0 unless MatchTextureFormat copies in a match, and the check below
    // relies on that.
    std::memset(&TheDisplay.TextureFormat, 0, sizeof TheDisplay.TextureFormat);
    TheDisplay.Device->EnumTextureFormats(MatchTextureFormat, &TheDisplay.TextureFormat);
    if (TheDisplay.TextureFormat.dwSize != sizeof(DDPIXELFORMAT))
        return StartupError::TextureFormatEnumeration;
    if (TheDisplay.RenderToTextureSupported == 1) {
        ReleaseRenderTargets();
        if (StartupError error = CreateRenderTargets(); error != StartupError::None)
            return error;
    }
    return SetScreenViewport();
}
