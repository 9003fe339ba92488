// The cached device setters: shade mode, material and stage textures are
// sent only when they differ from what the device was last given.
#include "render/RenderPass.h"

#include "interface/Engine.h"
#include "texture/TextureManager.h"

void ApplyShadeMode(uint8_t smooth)
{
    if (smooth == TheEngine.ShadeMode)
        return;
    TheEngine.Device->SetRenderState(D3DRENDERSTATE_SHADEMODE, smooth == 1 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    TheEngine.ShadeMode = smooth;
}

void BindMaterial(D3DMATERIAL7 *material)
{
    if (material == nullptr) {
        TheEngine.Device->SetMaterial(&TheTextureManager.materials[kDefaultMaterial].material);
        TheEngine.CurrentMaterial = nullptr;
        return;
    }
    if (material == TheEngine.CurrentMaterial)
        return;
    TheEngine.Device->SetMaterial(material);
    TheEngine.CurrentMaterial = material;
}

void BindTexture(uint32_t stage, int16_t handle)
{
    if (stage > 1)
        return;
    int16_t &cached = stage == 0 ? TheEngine.StageTexture0 : TheEngine.StageTexture1;
    if (handle == cached)
        return;
    IDirectDrawSurface7 *surface = nullptr;
    if (handle > 0 && handle < kTextureEntries)
        surface = TheTextureManager.entries[handle].surface;
    TheEngine.Device->SetTexture(stage, surface);
    cached = handle;
}
