/*
 * Brings a freshly made device to a fixed set of render and texture-stage states. SetDefaultStates
 * writes the common render states first. StartStates then selects how stage 0 alpha and the
 * texture filters are set, choosing between display creation and device re-creation. All writes go
 * straight to the device and bypass the draw-state cache, so SetDefaultStates ends by telling that
 * cache it no longer knows the device's state.
 */
#include "render/DefaultStates.h"

#include "display/DisplayState.h"
#include "display/DriverRecord.h"
#include "render/DrawStates.h"

namespace {

// Both helpers dereference TheDisplay.Device, so SetDefaultStates needs a device.
void Render(D3DRENDERSTATETYPE state, DWORD value)
{
    TheDisplay.Device->SetRenderState(state, value);
}

void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    TheDisplay.Device->SetTextureStageState(stage, state, value);
}

void ColourStages()
{
    Stage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Stage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Stage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Stage(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Stage(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
}

void Filters(DWORD magnification, DWORD minification)
{
    // Stages 0 and 1 always get the same filters.
    for (DWORD stage = 0; stage < 2; ++stage) {
        Stage(stage, D3DTSS_MAGFILTER, magnification);
        Stage(stage, D3DTSS_MINFILTER, minification);
    }
}

void MipFilters()
{
    for (DWORD stage = 0; stage < 2; ++stage)
        Stage(stage, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
}

void TextureCoordinateIndices()
{
    Stage(1, D3DTSS_TEXCOORDINDEX, 1);
    Stage(0, D3DTSS_TEXCOORDINDEX, 0);
}

void FiltersForTexturing()
{
    // Texturing 0 is linear with mipmaps, 1 is linear only, 2 is point, and 3 is anisotropic with
    // mipmaps; any other value sets no filter.
    switch (TheDisplay.Texturing) {
    case 0:
        Filters(D3DTFG_LINEAR, D3DTFN_LINEAR);
        MipFilters();
        break;
    case 1:
        Filters(D3DTFG_LINEAR, D3DTFN_LINEAR);
        break;
    case 2:
        Filters(D3DTFG_POINT, D3DTFN_POINT);
        break;
    case 3:
        Filters(D3DTFG_ANISOTROPIC, D3DTFN_ANISOTROPIC);
        for (DWORD stage = 0; stage < 2; ++stage)
            Stage(stage, D3DTSS_MAXANISOTROPY, TheDisplay.Driver->DeviceDesc.dwMaxAnisotropy);
        MipFilters();
        break;
    default:
        break;
    }
}

// Linear or point only, mipmaps for method 0.
void LinearOrPointFilters()
{
    // Unlike FiltersForTexturing, 3 and unknown values fall to point filtering here.
    const bool linear = TheDisplay.Texturing == 0 || TheDisplay.Texturing == 1;
    if (linear)
        Filters(D3DTFG_LINEAR, D3DTFN_LINEAR);
    else
        Filters(D3DTFG_POINT, D3DTFN_POINT);
    if (TheDisplay.Texturing == 0)
        MipFilters();
}

void Stage0Alpha(bool blendDiffuseAlpha)
{
    if (blendDiffuseAlpha) {
        Stage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        Stage(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA);
    } else {
        Stage(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        Stage(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    }
    Stage(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

} // namespace

const StartStates kNewDisplay = {true, false, true};
const StartStates kRecreatedDevice = {false, true, false};

void SetDefaultStates(const StartStates &start)
{
    // Only an AntialiasEnabled of exactly 1 turns antialiasing on, and only for kNewDisplay.
    const bool antialias = start.userAntialias && TheDisplay.AntialiasEnabled == 1;
    Render(D3DRENDERSTATE_AMBIENT, 0);
    Render(D3DRENDERSTATE_SPECULARENABLE, FALSE);
    Render(D3DRENDERSTATE_LOCALVIEWER, FALSE);
    Render(D3DRENDERSTATE_LIGHTING, TRUE);
    Render(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    Render(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    Render(D3DRENDERSTATE_ZENABLE, TRUE);
    Render(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    Render(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    Render(D3DRENDERSTATE_CLIPPING, TRUE);
    Render(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
    Render(D3DRENDERSTATE_SUBPIXEL, 1);
    Render(D3DRENDERSTATE_DITHERENABLE, TRUE);
    Render(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
    Render(D3DRENDERSTATE_ANTIALIAS, antialias ? D3DANTIALIAS_SORTINDEPENDENT : D3DANTIALIAS_NONE);
    Render(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    Render(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    Render(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    Render(D3DRENDERSTATE_FOGENABLE, FALSE);
    Render(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF);

    Stage0Alpha(start.blendDiffuseAlpha);
    ColourStages();
    if (start.everyTexturingMethod)
        FiltersForTexturing();
    else
        LinearOrPointFilters();
    TextureCoordinateIndices();
    // Must come last: the states above went to the device directly, so the next ApplyDrawState has
    // to send every field again.
    ForgetDrawState();
}
