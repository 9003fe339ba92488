/*
 * Stands in for a Direct3D 7 device: each call is written to the shared FakeGraphics log, and the
 * state set on it is kept for tests to read back. That state covers render and stage states,
 * transforms, lights, the material, the viewport, two texture stages and the render target. Each
 * successful draw stores a snapshot of the states, both texture labels and the material. Calls
 * that a test can make fail ask the graphics object's failure plan through Fails, which logs the
 * call with a FAILED suffix. The device holds references on its owner, its target and its bound
 * textures, and gives them back on destruction except during teardown.
 */
#include "support/FakeGraphics.h"

#include "platform/d3d/VertexFormat.h"
#include "support/FakeObjects.h"

#include <cstdio>

namespace {

// Returned for any transform that was never set.
const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

std::vector<uint8_t> Bytes(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

std::string Failed(HRESULT result)
{
    // The suffix needs 13 characters plus eight hex digits and a terminator, so it fits; for
    // example 0x57 prints as " -> FAILED 0x00000057".
    char code[32];
    std::snprintf(code, sizeof code, " -> FAILED 0x%08X", static_cast<unsigned>(result));
    return code;
}

} // namespace

RecordingDevice::RecordingDevice(FakeGraphics &graphics, FakeDirectDraw &owner, const FakeDevice &description,
                                 FakeSurface *target)
    : FakeGraphics::Object(graphics, static_cast<IDirect3DDevice7 *>(this), "device"), owner_(owner), driver_(owner.driver), description_(description), target_(target)
{
    // The references taken on the owner and target here are balanced by the Unreference calls in
    // the destructor.
    graphics.Register(this);
    graphics.DeviceCreated(this);
    owner_.AddRef();
    target_->AddRef();
    // The initial viewport covers the whole target with the full depth range 0 to 1.
    viewport_ = D3DVIEWPORT7{0, 0, target->width(), target->height(), 0.0f, 1.0f};
}

RecordingDevice::~RecordingDevice()
{
    graphics.DeviceDestroyed(this);
    // During teardown the held references are left untouched; only outside it are the textures,
    // target and owner unreferenced.
    if (graphics.tearingDown())
        return;
    for (FakeSurface *texture : textures_)
        if (texture != nullptr)
            texture->Unreference();
    target_->Unreference();
    owner_.Unreference();
}

IDirectDrawSurface7 *RecordingDevice::Texture(DWORD stage) const
{
    // Only stages 0 and 1 exist; any higher stage reads as no texture.
    return stage < 2 ? textures_[stage] : nullptr;
}

IDirectDrawSurface7 *RecordingDevice::Target() const
{
    return target_;
}

// Device calls log without a prefix.
bool RecordingDevice::Fails(FakeStep step, const std::string &call, HRESULT *result)
{
    // When the plan says fail, ShouldFail overwrites *result with the planned code; otherwise the
    // caller's preset value is kept and used for its own parameter checks.
    if (graphics.ShouldFail(step, &driver_, result)) {
        graphics.log.Add(call + Failed(*result));
        return true;
    }
    return false;
}

DWORD StatesAtDraw::RenderState(D3DRENDERSTATETYPE state) const
{
    // A state never set reads as 0.
    auto found = renderStates.find(state);
    return found != renderStates.end() ? found->second : 0;
}

DWORD StatesAtDraw::StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) const
{
    auto found = stageStates.find({stage, state});
    return found != stageStates.end() ? found->second : 0;
}

void RecordingDevice::RecordDraw(const std::string &call)
{
    // The state maps are copied, so later state changes do not alter draws already recorded.
    draws_.push_back({call, renderStates_, stageStates_,
                      {graphics.LabelOf(Texture(0)), graphics.LabelOf(Texture(1))}, material_});
}

DWORD RecordingDevice::RenderState(D3DRENDERSTATETYPE state) const
{
    auto found = renderStates_.find(state);
    return found != renderStates_.end() ? found->second : 0;
}

DWORD RecordingDevice::StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state) const
{
    auto found = stageStates_.find({stage, state});
    return found != stageStates_.end() ? found->second : 0;
}

const D3DMATRIX &RecordingDevice::Transform(D3DTRANSFORMSTATETYPE state) const
{
    auto found = transforms_.find(state);
    return found != transforms_.end() ? found->second : kIdentity;
}

bool RecordingDevice::LightEnabled(DWORD index) const
{
    auto found = lightEnabled_.find(index);
    // An index never passed to LightEnable reads as disabled.
    return found != lightEnabled_.end() && found->second;
}

const D3DLIGHT7 *RecordingDevice::Light(DWORD index) const
{
    auto found = lights_.find(index);
    return found != lights_.end() ? &found->second : nullptr;
}

HRESULT RecordingDevice::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    // The device offers no other interfaces; the out pointer is still cleared so the caller never
    // sees a stale value.
    return E_NOINTERFACE;
}

uint32_t RecordingDevice::Release()
{
    // The logged count is the one after the decrement, so releasing at 2 logs "-> 1".
    graphics.log.Add(label() + ".Release() -> " + std::to_string(references_ - 1));
    uint32_t count = --references_;
    // No member may be touched after this delete, which is why count is kept in a local.
    if (count == 0)
        delete this;
    return count;
}

HRESULT RecordingDevice::GetCaps(D3DDEVICEDESC7 *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add("GetCaps()");
    *desc = description_.desc;
    return D3D_OK;
}

HRESULT RecordingDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void *context)
{
    HRESULT result = D3D_OK;
    if (Fails(FakeStep::EnumTextureFormats, "EnumTextureFormats()", &result))
        return result;
    graphics.log.Add("EnumTextureFormats()");
    // Each format is copied, so the callback gets a pointer to a local copy. D3DENUMRET_CANCEL
    // stops the walk, and the call returns D3D_OK either way.
    for (DDPIXELFORMAT format : description_.textureFormats)
        if (callback(&format, context) == D3DENUMRET_CANCEL)
            break;
    return D3D_OK;
}

HRESULT RecordingDevice::BeginScene()
{
    graphics.log.Add(Call::BeginScene());
    inScene_ = true;
    return D3D_OK;
}

HRESULT RecordingDevice::EndScene()
{
    graphics.log.Add(Call::EndScene());
    inScene_ = false;
    return D3D_OK;
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D7 **direct3D)
{
    if (direct3D == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add("GetDirect3D()");
    *direct3D = owner_.direct3D();
    owner_.AddRef();
    return D3D_OK;
}

HRESULT RecordingDevice::SetRenderTarget(IDirectDrawSurface7 *target, DWORD flags)
{
    std::string call = Call::SetRenderTarget(graphics.LabelOf(target), flags);
    auto *surface = dynamic_cast<FakeSurface *>(target);
    // This preset is the error returned when the surface checks fail and no planned failure
    // replaced it.
    HRESULT result = DDERR_INVALIDPARAMS;
    if (Fails(FakeStep::SetRenderTarget, call, &result))
        return result;
    if (surface == nullptr || !surface->renderable()) {
        graphics.log.Add(call + Failed(result));
        return result;
    }
    graphics.log.Add(call);
    // The new target gets its reference before the old one is dropped, so setting the current
    // target again cannot let its count reach zero in between.
    surface->AddRef();
    target_->Unreference();
    target_ = surface;
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderTarget(IDirectDrawSurface7 **target)
{
    if (target == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add("GetRenderTarget()");
    target_->AddRef();
    *target = target_;
    return D3D_OK;
}

HRESULT RecordingDevice::Clear(DWORD rectCount, D3DRECT *rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                               DWORD stencil)
{
    std::string call = Call::Clear(rectCount, flags, color, z, stencil);
    HRESULT result = DDERR_INVALIDPARAMS;
    if (Fails(FakeStep::Clear, call, &result))
        return result;
    if (rectCount > 0 && rects == nullptr) {
        graphics.log.Add(call + Failed(result));
        return result;
    }
    graphics.log.Add(call);
    return D3D_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix)
{
    if (matrix == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add(Call::SetTransform(state, *matrix));
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT RecordingDevice::SetViewport(D3DVIEWPORT7 *viewport)
{
    if (viewport == nullptr)
        return DDERR_INVALIDPARAMS;
    std::string call = Call::SetViewport(*viewport);
    HRESULT result = DDERR_INVALIDPARAMS;
    if (Fails(FakeStep::SetViewport, call, &result))
        return result;
    // The sums are done in 64 bits so a large dwX plus dwWidth cannot wrap. On a 640-wide target,
    // x 600 with width 40 passes and width 41 fails, and the depths need 0 <= min <= max <= 1.
    bool inside = viewport->dwWidth > 0 && viewport->dwHeight > 0 &&
                  static_cast<uint64_t>(viewport->dwX) + viewport->dwWidth <= target_->width() &&
                  static_cast<uint64_t>(viewport->dwY) + viewport->dwHeight <= target_->height() &&
                  viewport->dvMinZ >= 0.0f && viewport->dvMinZ <= viewport->dvMaxZ && viewport->dvMaxZ <= 1.0f;
    if (!inside) {
        graphics.log.Add(call + Failed(result));
        return result;
    }
    graphics.log.Add(call);
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT RecordingDevice::SetMaterial(D3DMATERIAL7 *material)
{
    if (material == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add(Call::SetMaterial(*material));
    material_ = *material;
    return D3D_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, D3DLIGHT7 *light)
{
    if (light == nullptr)
        return DDERR_INVALIDPARAMS;
    graphics.log.Add(Call::SetLight(index, *light));
    lights_[index] = *light;
    return D3D_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable)
{
    graphics.log.Add(Call::LightEnable(index, enable));
    // Any nonzero BOOL counts as enabled.
    lightEnabled_[index] = enable != FALSE;
    return D3D_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    graphics.log.Add(Call::SetRenderState(state, value));
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void *vertices, DWORD vertexCount,
                                       DWORD flags)
{
    std::string call = Call::DrawPrimitive(type, fvf, vertexCount, flags);
    VertexLayout layout{};
    // The vertex format gives the stride; an unknown format is rejected before the vertices are
    // touched.
    if (!DescribeVertexFormat(fvf, &layout)) {
        graphics.log.Add(call + Failed(D3DERR_INVALIDVERTEXFORMAT));
        return D3DERR_INVALIDVERTEXFORMAT;
    }
    if (vertices == nullptr && vertexCount > 0) {
        graphics.log.Add(call + Failed(DDERR_INVALIDPARAMS));
        return DDERR_INVALIDPARAMS;
    }
    // The logged bytes are vertexCount times the stride, so three vertices with a 32-byte stride
    // log 96 bytes.
    graphics.log.Add(call, vertexCount > 0 ? Bytes(vertices, static_cast<size_t>(vertexCount) * layout.stride)
                                           : std::vector<uint8_t>{});
    RecordDraw(call);
    return D3D_OK;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7 *buffer,
                                                DWORD startVertex, DWORD vertexCount, WORD *indices,
                                                DWORD indexCount, DWORD flags)
{
    std::string call = Call::DrawIndexedPrimitiveVB(type, graphics.LabelOf(buffer), startVertex, vertexCount,
                                                    indexCount, flags);
    auto *vertexBuffer = dynamic_cast<FakeVertexBuffer *>(buffer);
    HRESULT result = D3D_OK;
    // A null buffer ends the test before vertexCount() is called. The range uses 64 bits: in a
    // 100-vertex buffer, start 90 with count 10 passes and count 11 fails. A lock is only reported
    // when the parameters are valid.
    if (vertexBuffer == nullptr || (indices == nullptr && indexCount > 0) ||
        static_cast<uint64_t>(startVertex) + vertexCount > vertexBuffer->vertexCount())
        result = DDERR_INVALIDPARAMS;
    else if (vertexBuffer->locked())
        result = D3DERR_VERTEXBUFFERLOCKED;
    if (FAILED(result)) {
        graphics.log.Add(call + Failed(result));
        return result;
    }
    // The index bytes, not the vertices, go into the log.
    graphics.log.Add(call, Bytes(indices, static_cast<size_t>(indexCount) * sizeof(WORD)));
    RecordDraw(call);
    return D3D_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirectDrawSurface7 *texture)
{
    std::string call = Call::SetTexture(stage, graphics.LabelOf(texture));
    auto *surface = dynamic_cast<FakeSurface *>(texture);
    // A null texture is accepted and unbinds the stage; a non-null one must be a FakeSurface.
    if (stage >= 2 || (texture != nullptr && surface == nullptr)) {
        graphics.log.Add(call + Failed(DDERR_INVALIDPARAMS));
        return DDERR_INVALIDPARAMS;
    }
    graphics.log.Add(call);
    // The reference on the new texture is taken before the old one is released, for the same
    // reason as SetRenderTarget.
    if (surface != nullptr)
        surface->AddRef();
    if (textures_[stage] != nullptr)
        textures_[stage]->Unreference();
    textures_[stage] = surface;
    return D3D_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    std::string call = Call::SetTextureStageState(stage, state, value);
    if (stage >= 2) {
        graphics.log.Add(call + Failed(DDERR_INVALIDPARAMS));
        return DDERR_INVALIDPARAMS;
    }
    graphics.log.Add(call);
    // Stage states are keyed by the pair of stage and state, so each stage keeps its own values.
    stageStates_[{stage, state}] = value;
    return D3D_OK;
}
