// The device states a draw needs, as one record, and the one cache of what
// the device was last given.
#include "render/DrawStates.h"

#include "display/DisplayState.h"
#include "texture/TextureManager.h"

// The base state that each preset copies: no blending, depth tested with LESSEQUAL and written,
// lit, CCW culling, Gouraud shading, wrapped stage-0 addressing, no textures, stage 1 colour
// disabled, no texture transforms and no material.
const DrawState kOpaqueDraw = {
    false, D3DBLEND_SRCALPHA, D3DBLEND_ONE, // blend
    true, true, D3DCMP_LESSEQUAL,           // depth
    true, D3DCULL_CCW, D3DSHADE_GOURAUD,    // lighting, culling, shading
    D3DTADDRESS_WRAP, nullptr, nullptr,     // stage addressing, textures
    D3DTOP_DISABLE, D3DTTFF_DISABLE, D3DTTFF_DISABLE,
    nullptr,
};

namespace {

DrawState Blended()
{
    DrawState state = kOpaqueDraw;
    // Blending with SRCALPHA over ONE, still depth-tested but not depth-written, so later blended
    // draws are not hidden by it.
    state.blend = true;
    state.zWrite = false;
    return state;
}

DrawState Flare()
{
    DrawState state = Blended();
    // ONE over ONE is purely additive, and the draw is unlit.
    state.srcBlend = D3DBLEND_ONE;
    state.lighting = false;
    return state;
}

DrawState Sprite()
{
    DrawState state = kOpaqueDraw;
    state.zWrite = false;
    // Ignores depth entirely and clamps stage 0 addressing; blending stays off.
    state.zFunc = D3DCMP_ALWAYS;
    state.stage0Address = D3DTADDRESS_CLAMP;
    return state;
}

DrawState ScreenEffect()
{
    DrawState state = kOpaqueDraw;
    // Drawn regardless of depth but still writes depth.
    state.zFunc = D3DCMP_ALWAYS;
    return state;
}

// What the device was last given; meaningless while not known.
struct DeviceStates {
    DrawState sent;
    bool known;
};
// Not known at load, so the first ApplyDrawState sends every state.
DeviceStates Cache = {kOpaqueDraw, false};

IDirect3DDevice7 &D3DDevice()
{
    return *TheDisplay.Device;
}

// Sends value through send when it differs from the cached one or nothing
// is known, and caches it.
template <typename Value, typename Send>
void Update(Value &cached, Value wanted, Send send)
{
    // While nothing is known, every field is sent even if it equals the stale cached value.
    if (Cache.known && cached == wanted)
        return;
    send(wanted);
    cached = wanted;
}

void RenderState(DWORD &cached, DWORD wanted, D3DRENDERSTATETYPE state)
{
    Update(cached, wanted, [state](DWORD value) { D3DDevice().SetRenderState(state, value); });
}

void Switch(bool &cached, bool wanted, D3DRENDERSTATETYPE state)
{
    Update(cached, wanted, [state](bool on) { D3DDevice().SetRenderState(state, on ? TRUE : FALSE); });
}

void StageState(DWORD &cached, DWORD wanted, DWORD stage, D3DTEXTURESTAGESTATETYPE state)
{
    Update(cached, wanted, [stage, state](DWORD value) { D3DDevice().SetTextureStageState(stage, state, value); });
}

void Texture(IDirectDrawSurface7 *&cached, IDirectDrawSurface7 *wanted, DWORD stage)
{
    Update(cached, wanted, [stage](IDirectDrawSurface7 *texture) { D3DDevice().SetTexture(stage, texture); });
}

void Addressing(DWORD &cached, DWORD wanted)
{
    // Stage 0 only; V and U always get the same mode.
    Update(cached, wanted, [](DWORD mode) {
        D3DDevice().SetTextureStageState(0, D3DTSS_ADDRESSV, mode);
        D3DDevice().SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
    });
}

// A draw that is not lit leaves the device's material as it is.
void Material(D3DMATERIAL7 *&cached, D3DMATERIAL7 *wanted)
{
    if (wanted != nullptr)
        Update(cached, wanted, [](D3DMATERIAL7 *material) { D3DDevice().SetMaterial(material); });
}

} // namespace

const DrawState kBlendedDraw = Blended();
const DrawState kFlareDraw = Flare();
const DrawState kSpriteDraw = Sprite();
const DrawState kScreenEffectDraw = ScreenEffect();

void ApplyDrawState(const DrawState &state)
{
    DrawState &sent = Cache.sent;
    Switch(sent.blend, state.blend, D3DRENDERSTATE_ALPHABLENDENABLE);
    RenderState(sent.srcBlend, state.srcBlend, D3DRENDERSTATE_SRCBLEND);
    RenderState(sent.destBlend, state.destBlend, D3DRENDERSTATE_DESTBLEND);
    Switch(sent.zEnable, state.zEnable, D3DRENDERSTATE_ZENABLE);
    Switch(sent.zWrite, state.zWrite, D3DRENDERSTATE_ZWRITEENABLE);
    RenderState(sent.zFunc, state.zFunc, D3DRENDERSTATE_ZFUNC);
    Switch(sent.lighting, state.lighting, D3DRENDERSTATE_LIGHTING);
    RenderState(sent.cullMode, state.cullMode, D3DRENDERSTATE_CULLMODE);
    RenderState(sent.shadeMode, state.shadeMode, D3DRENDERSTATE_SHADEMODE);
    Addressing(sent.stage0Address, state.stage0Address);
    Texture(sent.texture0, state.texture0, 0);
    Texture(sent.texture1, state.texture1, 1);
    StageState(sent.stage1ColourOp, state.stage1ColourOp, 1, D3DTSS_COLOROP);
    StageState(sent.textureTransform0, state.textureTransform0, 0, D3DTSS_TEXTURETRANSFORMFLAGS);
    StageState(sent.textureTransform1, state.textureTransform1, 1, D3DTSS_TEXTURETRANSFORMFLAGS);
    Material(sent.material, state.material);
    // A material not sent stays unknown until a lit draw sends one.
    if (!Cache.known && state.material == nullptr)
        sent.material = nullptr;
    Cache.known = true;
}

void ForgetDrawState()
{
    // Call after anything writes device states directly, as SetDefaultStates does.
    Cache.known = false;
}

const DrawState &LastDrawState()
{
    // Only meaningful while DrawStateKnown is true.
    return Cache.sent;
}

bool DrawStateKnown()
{
    return Cache.known;
}

IDirectDrawSurface7 *TextureSurface(int16_t handle)
{
    // Handle 0, negative handles and handles past the table give no surface.
    if (handle <= 0 || handle >= kTextureEntries)
        return nullptr;
    return TheTextureManager.entries[handle].surface;
}

D3DMATERIAL7 *SurfaceMaterial(D3DMATERIAL7 *material)
{
    // A null material falls back to the texture manager's default material.
    return material != nullptr ? material : &TheTextureManager.materials[kDefaultMaterial].material;
}
