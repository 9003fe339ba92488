/*
 * Brackets drawing in a Direct3D scene, clears the buffers, flips with recovery of lost surfaces,
 * and releases the DirectDraw objects kept in TheEngine. BeginRendering and EndRendering set
 * InsideFrame, and FlipScreen reads it to skip the flip while a scene is open.
 */
#include "interface/Frame.h"

#include "interface/Engine.h"

namespace {

template <typename Object>
void ReleaseAndForget(Object *&object)
{
    // Setting the pointer to null after Release lets a second release run without touching a freed
    // object.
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
    if (TheEngine.Device != nullptr)
        TheEngine.Device->BeginScene();
    TheEngine.InsideFrame = 1;
}

void EndRendering()
{
    if (TheEngine.Device != nullptr)
        TheEngine.Device->EndScene();
    TheEngine.InsideFrame = 0;
}

HRESULT ClearBuffers(uint32_t flags)
{
    if (TheEngine.Device == nullptr)
        return DDERR_INVALIDOBJECT;
    // Clears the target to black with zero alpha, depth to 1.0 and stencil to 0; the flags choose
    // which of these are cleared.
    return TheEngine.Device->Clear(0, nullptr, flags, 0x00000000, 1.0f, 0);
}

HRESULT FlipScreen(uint32_t flags)
{
    if (TheEngine.InsideFrame != 0)
        return DD_OK;
    if (TheEngine.PrimarySurface == nullptr)
        return DDERR_INVALIDOBJECT;
    HRESULT result = TheEngine.PrimarySurface->Flip(nullptr, flags);
    if (result == DDERR_SURFACELOST) {
        RestoreSurfaces();
        // 1 is neither DD_OK nor the lost-surface error, so callers that test for 0 see this frame
        // as not shown.
        return 1;
    }
    return result;
}

void RestoreSurfaces()
{
    RestoreIfLost(TheEngine.PrimarySurface);
    RestoreIfLost(TheEngine.BackBuffer);
    RestoreIfLost(TheEngine.ZBuffer);
}

void ReleaseDisplay()
{
    ReleaseAndForget(TheEngine.ZBuffer);
    ReleaseAndForget(TheEngine.PrimarySurface);
    TheEngine.BackBuffer = nullptr; // it went with the primary chain
    ReleaseAndForget(TheEngine.Device);
    ReleaseAndForget(TheEngine.Direct3D);
    ReleaseAndForget(TheEngine.DirectDraw);
}
