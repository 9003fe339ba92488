// The Direct3D device of the OpenGL driver. Every setter only records the
// state; a draw sends what changed: the render target's framebuffer, the
// viewport, depth, blending and culling through the state cache, the program
// for the current combination of shaping states, its uniforms when a
// transform, light or material changed (or the program has not had them
// yet), and the stage textures and samplers. Nothing is allocated per draw.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlPrograms.h"
#include "platform/d3d/VertexFormat.h"

class GlDirectDraw;
class GlDisplay;
class GlSurface;

class GlDevice final : public IDirect3DDevice7 {
public:
    static constexpr int kStages = 2;
    static constexpr DWORD kMaxLights = 8; // light slots: SetLight and LightEnable take indices below this

    static HRESULT Create(GlDirectDraw *owner, GlSurface *target, GlDevice **device);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    HRESULT GetCaps(D3DDEVICEDESC7 *desc) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void *context) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(IDirect3D7 **direct3D) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7 *target, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7 **target) override;
    HRESULT Clear(DWORD rectCount, D3DRECT *rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) override;
    HRESULT SetViewport(D3DVIEWPORT7 *viewport) override;
    HRESULT SetMaterial(D3DMATERIAL7 *material) override;
    HRESULT SetLight(DWORD index, D3DLIGHT7 *light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void *vertices, DWORD vertexCount,
                          DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7 *buffer,
                                   DWORD startVertex, DWORD vertexCount, WORD *indices,
                                   DWORD indexCount, DWORD flags) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7 *texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;

private:
    static constexpr DWORD kRenderStates = 256;
    static constexpr DWORD kStageStates = 32;

    GlDevice(GlDirectDraw *owner, GlSurface *target);
    ~GlDevice() override;
    void SetDefaultStates();
    void PrepareDraw(const VertexLayout &layout);
    // True when the viewport, raster states or program the last draw sent may
    // no longer be right: a state of the device changed, someone else changed
    // OpenGL's, or the vertex format or depth buffer differs.
    bool PipelineStale(const VertexLayout &layout) const;
    void ApplyPipeline(const VertexLayout &layout);
    void ApplyRasterState();
    void ApplyProgram(const VertexLayout &layout);
    void ComputeTransform();
    void ComputeSettings();
    void ComputeLighting();
    void SendTransform(GlProgram &program) const;
    void SendSettings(GlProgram &program) const;
    void SendLighting(GlProgram &program) const;
    void PackLights();
    void ApplySampler(int stage);
#ifdef VELTRA_GLES
    // Flat shading, which ES can only draw through flat-ordered lists (FlatOrder.h).
    bool DrawsFlatOrdered() const;
    // Writes the flat-ordered list of the primitives (vertex k is base +
    // indices[k], or base + k) into the index stream, which the bound vertex
    // array must hold as its index buffer, and draws it.
    HRESULT DrawFlatOrdered(D3DPRIMITIVETYPE type, const WORD *indices, DWORD count, uint32_t base);
#endif

    GlDirectDraw *owner_;
    GlDisplay *display_;
    GlSurface *target_;
    uint32_t references_ = 1;

    DWORD renderStates_[kRenderStates];
    DWORD stageStates_[kStages][kStageStates];
    GlSurface *textures_[kStages] = {nullptr, nullptr};
    D3DMATRIX world_, view_, projection_;
    D3DMATRIX viewProjection_; // view x projection, made again when either changes
    D3DMATRIX textureMatrices_[kStages];
    D3DMATERIAL7 material_{};
    D3DLIGHT7 lights_[kMaxLights];
    bool lightEnabled_[kMaxLights];
    D3DVIEWPORT7 viewport_;

    GLuint samplers_[kStages] = {0, 0};
    bool samplerChanged_[kStages] = {true, true};
    // What the last ApplyPipeline was made from.
    struct PipelineLayout {
        bool pretransformed = false;
        bool diffuse = false;
    };
    bool pipelineChanged_ = true; // render, stage or light states, viewport or target
    uint32_t pipelineStamp_ = 0;
    PipelineLayout pipelineLayout_;
    const GlSurface *pipelineDepthBuffer_ = nullptr;
    bool transformChanged_ = true; // world, view or projection
    bool cameraChanged_ = true;    // view or projection
    bool settingsChanged_ = true;  // texture matrices, viewport, normalising
    bool lightingChanged_ = true;
    // The enabled lights in index order, at most kMaxActiveLights of them.
    bool lightsChanged_ = true;
    DWORD packedLights_[kMaxActiveLights] = {};
    int packedCount_ = 0;
    uint8_t directionalMask_ = 0;
    bool spotLights_ = false;
    uint64_t programKey_ = ~0ull;
    GlProgram *program_ = nullptr;
    bool programLit_ = false;
    TransformUniforms transform_{};
    VertexSettingUniforms settings_{};
    LightingUniforms lighting_{};
    uint64_t transformVersion_ = 0;
    uint64_t settingsVersion_ = 0;
    uint64_t lightingVersion_ = 0;
};
