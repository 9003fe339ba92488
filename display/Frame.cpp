/*
 * Drives the Engine's device and surfaces for each frame. BeginRendering and EndRendering bracket
 * the scene and keep InsideFrame up to date, and FlipScreen reads that flag so it never presents
 * mid-scene. Lost surfaces are restored in place, and ReleaseDisplay tears all the objects down.
 */
#include "display/Frame.h"
#include "display/DisplayState.h"


namespace {

// Nulling the pointer makes a second release of the same object do nothing.
template <typename Object>
void ReleaseAndForget(Object *&object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

void RestoreIfLost(IDirectDrawSurface7 *surface)
{
    if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST)
        surface->Restore();
}

} // namespace

void BeginRendering()
{
    if (TheDisplay.Device != nullptr)
        TheDisplay.Device->BeginScene();
    TheDisplay.InsideFrame = 1;
}

void EndRendering()
{
    if (TheDisplay.Device != nullptr)
        TheDisplay.Device->EndScene();
    TheDisplay.InsideFrame = 0;
}

HRESULT ClearBuffers(uint32_t flags)
{
    if (TheDisplay.Device == nullptr)
        return DDERR_INVALIDOBJECT;
    return TheDisplay.Device->Clear(0, nullptr, flags, 0x00000000, 1.0f, 0);
}

HRESULT FlipScreen(uint32_t flags)
{
    if (TheDisplay.InsideFrame != 0)
        return DD_OK;
    if (TheDisplay.PrimarySurface == nullptr)
        return DDERR_INVALIDOBJECT;
    HRESULT result = TheDisplay.PrimarySurface->Flip(nullptr, flags);
    if (result == DDERR_SURFACELOST) {
        RestoreSurfaces();
        // A result of 1 tells the caller that this frame was not presented but that the surfaces
        // have been restored.
        return 1;
    }
    return result;
}

void RestoreSurfaces()
{
    RestoreIfLost(TheDisplay.PrimarySurface);
    RestoreIfLost(TheDisplay.BackBuffer);
    RestoreIfLost(TheDisplay.ZBuffer);
}

// The surfaces and the device go first, then Direct3D and DirectDraw, the objects they were made
// from.
void ReleaseDisplay()
{
    ReleaseAndForget(TheDisplay.ZBuffer);
    ReleaseAndForget(TheDisplay.PrimarySurface);
    TheDisplay.BackBuffer = nullptr; // it went with the primary chain
    ReleaseAndForget(TheDisplay.Device);
    ReleaseAndForget(TheDisplay.Direct3D);
    ReleaseAndForget(TheDisplay.DirectDraw);
}
