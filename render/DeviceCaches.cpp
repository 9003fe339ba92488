// The cached device setters: shade mode, material and stage textures are
// sent only when they differ from what the device was last given.
#include "render/DeviceCaches.h"

#include "display/DisplayState.h"
#include "texture/TextureManager.h"

// Zero at load, so StageTexture0 and StageTexture1 both start at handle 0 until ResetRenderCaches
// runs.
RenderCaches TheRenderCaches;

void ResetRenderCaches()
{
    // -1 marks the stage as unknown, so the next BindTexture with any handle of 0 or more is sent.
    // ShadeMode is not reset here.
    TheRenderCaches.StageTexture0 = -1;
    TheRenderCaches.StageTexture1 = -1;
    TheRenderCaches.CurrentMaterial = TheDisplay.Device != nullptr ? WhiteMaterial() : nullptr;
}

void ApplyShadeMode(uint8_t smooth)
{
    if (smooth == TheRenderCaches.ShadeMode)
        return;
    // Any value other than 1 selects flat shading; the cache stores the value exactly as passed.
    TheDisplay.Device->SetRenderState(D3DRENDERSTATE_SHADEMODE, smooth == 1 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    TheRenderCaches.ShadeMode = smooth;
}

void BindMaterial(D3DMATERIAL7 *material)
{
    if (material == nullptr) {
        TheDisplay.Device->SetMaterial(&TheTextureManager.materials[kDefaultMaterial].material);
        // Clearing the cache after a null makes sure the next non-null material is always sent.
        TheRenderCaches.CurrentMaterial = nullptr;
        return;
    }
    if (material == TheRenderCaches.CurrentMaterial)
        return;
    TheDisplay.Device->SetMaterial(material);
    TheRenderCaches.CurrentMaterial = material;
}

void BindTexture(uint32_t stage, int16_t handle)
{
    if (stage > 1)
        return;
    int16_t &cached = stage == 0 ? TheRenderCaches.StageTexture0 : TheRenderCaches.StageTexture1;
    if (handle == cached)
        return;
    IDirectDrawSurface7 *surface = nullptr;
    // Handles at or below 0 and past the table bind no surface, but the handle is still cached.
    if (handle > 0 && handle < kTextureEntries)
        surface = TheTextureManager.entries[handle].surface;
    TheDisplay.Device->SetTexture(stage, surface);
    cached = handle;
}
