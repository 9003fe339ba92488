/*
 * Implements the OpenGL driver's Direct3D 7 device. Setters check their arguments, store the value
 * and raise dirty flags that the draw path consults to decide what to resend. Clear alone goes to
 * OpenGL at once, through the display's state cache. The device holds a reference on its owner,
 * the owner's display, its render target and each bound texture until Release drops the count to
 * zero.
 */
#include "platform/d3d/GlDevice.h"

#include "platform/d3d/DriverObject.h"
#include "platform/d3d/GlDirectDraw.h"
#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlFormats.h"
#include "platform/d3d/GlSurface.h"

#include <cstring>

namespace {

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

bool ValidViewport(const D3DVIEWPORT7 &viewport, const GlSurface &target)
{
    // The sums are widened to 64 bits so they cannot wrap: dwX 0xFFFFFFF0 plus dwWidth 0x20 would
    // be 0x10 in 32 bits and pass. A NaN depth fails every comparison and is refused.
    return viewport.dwWidth > 0 && viewport.dwHeight > 0 &&
           static_cast<uint64_t>(viewport.dwX) + viewport.dwWidth <= target.width() &&
           static_cast<uint64_t>(viewport.dwY) + viewport.dwHeight <= target.height() &&
           viewport.dvMinZ >= 0.0f && viewport.dvMinZ <= viewport.dvMaxZ && viewport.dvMaxZ <= 1.0f;
}

} // namespace

HRESULT GlDevice::Create(GlDirectDraw *owner, GlSurface *target, GlDevice **device)
{
    // Only a surface usable as a render target can back a device, and the new device starts with
    // the one reference handed back through device.
    if (target == nullptr || !target->IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    *device = new GlDevice(owner, target);
    return D3D_OK;
}

GlDevice::GlDevice(GlDirectDraw *owner, GlSurface *target)
    : owner_(owner), display_(owner->display()), target_(target)
{
    // The destructor releases these in reverse order, so all three outlive the device.
    owner_->AddRef();
    display_->AddRef();
    target_->AddRef();
    world_ = view_ = projection_ = kIdentity;
    textureMatrices_[0] = textureMatrices_[1] = kIdentity;
    viewport_ = D3DVIEWPORT7{0, 0, target->width(), target->height(), 0.0f, 1.0f};
    std::memset(lightEnabled_, 0, sizeof lightEnabled_);
    // A light enabled without SetLight shines white along +z.
    for (D3DLIGHT7 &light : lights_) {
        light = D3DLIGHT7{};
        light.dltType = D3DLIGHT_DIRECTIONAL;
        light.dcvDiffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        light.dvDirection = D3DVECTOR{0.0f, 0.0f, 1.0f};
    }
    // This needs target_ already set, because ZENABLE starts on only when the target has a depth
    // buffer.
    SetDefaultStates();
    // The display's context must be current before the per-stage samplers are generated in it.
    display_->Use();
    glGenSamplers(kStages, samplers_);
}

GlDevice::~GlDevice()
{
    // The context is made current again because the samplers are deleted through it.
    display_->Use();
    for (GLuint sampler : samplers_)
        display_->state().DeleteSampler(sampler);
    for (GlSurface *texture : textures_)
        if (texture != nullptr)
            texture->Release();
    target_->Release();
    display_->Release();
    owner_->Release();
}

uint32_t GlDevice::Release()
{
    // The local count is returned because references_ no longer exists once the device has deleted
    // itself.
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

void GlDevice::SetDefaultStates()
{
    std::memset(renderStates_, 0, sizeof renderStates_);
    renderStates_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    renderStates_[D3DRENDERSTATE_ZENABLE] = target_->zBuffer() != nullptr ? TRUE : FALSE;
    renderStates_[D3DRENDERSTATE_FILLMODE] = 3; // solid
    renderStates_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates_[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    renderStates_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRENDERSTATE_CLIPPING] = TRUE;
    renderStates_[D3DRENDERSTATE_LIGHTING] = TRUE;
    renderStates_[D3DRENDERSTATE_COLORVERTEX] = TRUE;
    renderStates_[D3DRENDERSTATE_LOCALVIEWER] = TRUE;
    for (int stage = 0; stage < kStages; ++stage) {
        DWORD *states = stageStates_[stage];
        std::memset(states, 0, sizeof stageStates_[stage]);
        // Stage 0 starts as texture times current colour, with texture alpha; stage 1 starts
        // disabled.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        states[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        states[D3DTSS_ADDRESS] = states[D3DTSS_ADDRESSU] = states[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        states[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        states[D3DTSS_MINFILTER] = D3DTFN_POINT;
        states[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        states[D3DTSS_MAXANISOTROPY] = 1;
        states[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
}

HRESULT GlDevice::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT GlDevice::GetCaps(D3DDEVICEDESC7 *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    *desc = owner_->deviceDesc();
    return D3D_OK;
}

HRESULT GlDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void *context)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    int count = 0;
    // Each callback gets a copy, so the format table cannot be altered. D3DENUMRET_CANCEL ends the
    // walk early, and the call still succeeds.
    const ColorFormat *formats = TextureFormats(&count);
    for (int i = 0; i < count; ++i) {
        DDPIXELFORMAT format = formats[i].pixelFormat;
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

// Drawing outside BeginScene and EndScene is allowed: the bracket only marks
// frames, which tell the index cache what is still drawn.
HRESULT GlDevice::BeginScene()
{
    display_->indexCache().NextFrame();
    return D3D_OK;
}

HRESULT GlDevice::EndScene()
{
    return D3D_OK;
}

HRESULT GlDevice::GetDirect3D(IDirect3D7 **direct3D)
{
    if (direct3D == nullptr)
        return DDERR_INVALIDPARAMS;
    *direct3D = owner_->direct3D();
    (*direct3D)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetRenderTarget(IDirectDrawSurface7 *target, DWORD)
{
    // DriverObject gives null for a surface of another device, so only this driver's render
    // targets are taken.
    auto *surface = DriverObject<GlSurface>(target);
    if (surface == nullptr || !surface->IsRenderTarget())
        return DDERR_INVALIDPARAMS;
    // AddRef comes before Release so that setting the current target again cannot free it in
    // between.
    surface->AddRef();
    target_->Release();
    target_ = surface;
    pipelineChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(IDirectDrawSurface7 **target)
{
    if (target == nullptr)
        return DDERR_INVALIDPARAMS;
    target_->AddRef();
    *target = target_;
    return D3D_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix)
{
    if (matrix == nullptr)
        return DDERR_INVALIDPARAMS;
    // View and projection also raise cameraChanged_, since viewProjection_ depends on them but not
    // on world.
    switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
        world_ = *matrix;
        break;
    case D3DTRANSFORMSTATE_VIEW:
        view_ = *matrix;
        cameraChanged_ = true;
        break;
    case D3DTRANSFORMSTATE_PROJECTION:
        projection_ = *matrix;
        cameraChanged_ = true;
        break;
    case D3DTRANSFORMSTATE_TEXTURE0:
    case D3DTRANSFORMSTATE_TEXTURE1:
        // The two texture states are consecutive, so the difference indexes textureMatrices_.
        // These matrices feed the settings uniforms, so the early return leaves transformChanged_
        // alone.
        textureMatrices_[state - D3DTRANSFORMSTATE_TEXTURE0] = *matrix;
        settingsChanged_ = true;
        return D3D_OK;
    default:
        return DDERR_INVALIDPARAMS;
    }
    transformChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetViewport(D3DVIEWPORT7 *viewport)
{
    // The viewport is checked against the current target; a refused viewport leaves the old one in
    // place.
    if (viewport == nullptr || !ValidViewport(*viewport, *target_))
        return DDERR_INVALIDPARAMS;
    viewport_ = *viewport;
    // The viewport feeds both what the pipeline sends and the settings uniforms.
    settingsChanged_ = pipelineChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetMaterial(D3DMATERIAL7 *material)
{
    if (material == nullptr)
        return DDERR_INVALIDPARAMS;
    material_ = *material;
    lightingChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, D3DLIGHT7 *light)
{
    if (light == nullptr || index >= kMaxLights)
        return DDERR_INVALIDPARAMS;
    // This relies on point, spot and directional being consecutive values, with point lowest and
    // directional highest.
    if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL)
        return DDERR_INVALIDPARAMS;
    // The test is negated so that a NaN range, which fails both comparisons, is refused too.
    if (!(light->dvRange >= 0.0f && light->dvRange <= D3DLIGHT_RANGE_MAX))
        return DDERR_INVALIDPARAMS;
    lights_[index] = *light;
    // A light can change which lights are packed and which program is chosen, not only the
    // lighting uniforms.
    lightingChanged_ = lightsChanged_ = pipelineChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kMaxLights)
        return DDERR_INVALIDPARAMS;
    lightEnabled_[index] = enable != FALSE;
    lightingChanged_ = lightsChanged_ = pipelineChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Any index below kRenderStates (256) is stored, whether or not the device uses that state.
    if (state >= kRenderStates)
        return DDERR_INVALIDPARAMS;
    renderStates_[state] = value;
    pipelineChanged_ = true;
    // Every state marks the pipeline. Ambient also feeds the lighting uniforms, and
    // NORMALIZENORMALS the settings uniforms.
    if (state == D3DRENDERSTATE_AMBIENT)
        lightingChanged_ = true;
    if (state == D3DRENDERSTATE_NORMALIZENORMALS)
        settingsChanged_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirectDrawSurface7 *texture)
{
    if (stage >= kStages)
        return DDERR_INVALIDPARAMS;
    GlSurface *surface = nullptr;
    if (texture != nullptr) {
        surface = DriverObject<GlSurface>(texture);
        if (surface == nullptr || !surface->IsSampleable())
            return DDERR_INVALIDPARAMS;
        // The new texture is referenced before the old one is released, so binding the same
        // texture twice cannot free it.
        surface->AddRef();
    }
    if (textures_[stage] != nullptr)
        textures_[stage]->Release();
    textures_[stage] = surface;
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (stage >= kStages || state >= kStageStates)
        return DDERR_INVALIDPARAMS;
    DWORD *states = stageStates_[stage];
    states[state] = value;
    pipelineChanged_ = true;
    // ADDRESS also sets ADDRESSU and ADDRESSV, so readers of the per-axis states see it.
    if (state == D3DTSS_ADDRESS)
        states[D3DTSS_ADDRESSU] = states[D3DTSS_ADDRESSV] = value;
    switch (state) {
    case D3DTSS_ADDRESS:
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MAXANISOTROPY:
        // Only these states mark the stage's sampler for ApplySampler.
        samplerChanged_[stage] = true;
        break;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        settingsChanged_ = true;
        break;
    default:
        break;
    }
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD rectCount, D3DRECT *rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                        DWORD stencil)
{
    if (rectCount > 0 && rects == nullptr)
        return DDERR_INVALIDPARAMS;
    GlSurface *zBuffer = target_->zBuffer();
    GLbitfield mask = 0;
    if ((flags & D3DCLEAR_TARGET) != 0)
        mask |= GL_COLOR_BUFFER_BIT;
    // Depth and stencil are cleared only when a depth buffer is present. If nothing remains to
    // clear, the call succeeds without touching OpenGL.
    if ((flags & D3DCLEAR_ZBUFFER) != 0 && zBuffer != nullptr)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) != 0 && zBuffer != nullptr)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask == 0)
        return D3D_OK;

    display_->Use();
    GlState &state = display_->state();
    state.BindFramebuffer(target_->Framebuffer());
    state.Depth(false, GL_LEQUAL, true); // clears write depth whatever ZWRITEENABLE says
    // D3DCOLOR holds A, R, G and B in 8 bits each: 0x80FF0000 clears to red 1.0, green 0, blue 0
    // and alpha 128/255, about 0.5.
    glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                 static_cast<float>(color >> 24) / 255.0f);
#ifdef VELTRA_GLES
    glClearDepthf(z);
#else
    glClearDepth(z);
#endif
    glClearStencil(static_cast<GLint>(stencil));

    // The viewport, or each rectangle inside it.
    LONG left = static_cast<LONG>(viewport_.dwX);
    LONG top = static_cast<LONG>(viewport_.dwY);
    LONG right = left + static_cast<LONG>(viewport_.dwWidth);
    LONG bottom = top + static_cast<LONG>(viewport_.dwHeight);
    D3DRECT whole{left, top, right, bottom};
    DWORD count = rectCount > 0 ? rectCount : 1;
    for (DWORD i = 0; i < count; ++i) {
        const D3DRECT &rect = rectCount > 0 ? rects[i] : whole;
        // Each rectangle is clipped to the viewport: with viewport (0, 0, 640, 480), rectangle
        // (-10, 20, 700, 40) clears (0, 20) to (640, 40), and an empty overlap is skipped.
        LONG x1 = rect.x1 > left ? rect.x1 : left;
        LONG y1 = rect.y1 > top ? rect.y1 : top;
        LONG x2 = rect.x2 < right ? rect.x2 : right;
        LONG y2 = rect.y2 < bottom ? rect.y2 : bottom;
        if (x1 >= x2 || y1 >= y2)
            continue;
        // glClear honours the scissor, which is how one rectangle at a time is cleared; the
        // scissor is switched off after the loop.
        state.Scissor(true, x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    state.Scissor(false);
    return D3D_OK;
}
