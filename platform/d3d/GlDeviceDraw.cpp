// The draws of the OpenGL device and the sending of its recorded states.
#include "platform/d3d/GlDevice.h"

#include "platform/d3d/DriverObject.h"
#include "platform/d3d/FlatOrder.h"
#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlVertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The most vertices DrawPrimitive accepts in one call; a larger count fails with
// DDERR_INVALIDPARAMS before anything is uploaded.
constexpr DWORD kMaxVertexCount = 0xFFFF;

// Returns false for any type outside the six listed, leaving *mode untouched, and the callers turn
// that into D3DERR_INVALIDPRIMITIVETYPE.
bool PrimitiveMode(D3DPRIMITIVETYPE type, GLenum *mode)
{
    switch (type) {
    case D3DPT_POINTLIST:
        *mode = GL_POINTS;
        return true;
    case D3DPT_LINELIST:
        *mode = GL_LINES;
        return true;
    case D3DPT_LINESTRIP:
        *mode = GL_LINE_STRIP;
        return true;
    case D3DPT_TRIANGLELIST:
        *mode = GL_TRIANGLES;
        return true;
    case D3DPT_TRIANGLESTRIP:
        *mode = GL_TRIANGLE_STRIP;
        return true;
    case D3DPT_TRIANGLEFAN:
        *mode = GL_TRIANGLE_FAN;
        return true;
    }
    return false;
}

#ifdef VELTRA_GLES
// The mode of a flat-ordered list of primitives drawn in mode.
GLenum FlatListMode(GLenum mode)
{
    // Strips and fans come back as plain lists because the flat-ordered indices list every
    // primitive's vertices separately.
    switch (mode) {
    case GL_POINTS:
        return GL_POINTS;
    case GL_LINES:
    case GL_LINE_STRIP:
        return GL_LINES;
    default:
        return GL_TRIANGLES;
    }
}
#endif

GLenum BlendFactor(DWORD blend)
{
    // The table is indexed by the D3D blend value minus one, so D3DBLEND_ZERO (1) gives GL_ZERO
    // and D3DBLEND_SRCALPHA (5) gives GL_SRC_ALPHA.
    static const GLenum factors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,     GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE};
    // Values outside 1 to 11 fall back to GL_ONE.
    return blend >= 1 && blend <= 11 ? factors[blend - 1] : GL_ONE;
}

GLenum CompareFunction(DWORD compare)
{
    // Indexed by the D3D compare value minus one: D3DCMP_LESSEQUAL (4) gives functions[3],
    // GL_LEQUAL.
    static const GLenum functions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // Values outside 1 to 8 fall back to GL_LEQUAL.
    return compare >= 1 && compare <= 8 ? functions[compare - 1] : GL_LEQUAL;
}

GLint AddressMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
#ifdef VELTRA_GLES
        // OpenGL ES 3.0 has no border colour: the closest is the edge texel,
        // where desktop OpenGL gives transparent black beyond the edge.
        return GL_CLAMP_TO_EDGE;
#else
        return GL_CLAMP_TO_BORDER;
#endif
    default:
        // Wrap and any value not listed give GL_REPEAT.
        return GL_REPEAT;
    }
}

GLint MinifyFilter(DWORD minify, DWORD mip)
{
    // Every minify filter other than point, anisotropic included, counts as linear here.
    bool linear = minify != D3DTFN_POINT;
    switch (mip) {
    case D3DTFP_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTFP_LINEAR:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // With no mip filter the texture is sampled without mipmaps.
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// c = a x b for row-major matrices.
void Multiply(const D3DMATRIX &a, const D3DMATRIX &b, D3DMATRIX *c)
{
    // c must be neither a nor b, since its elements are written while a and b are still being
    // read.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            c->m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                                a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
}

// Row normals go through the inverse transpose of the world's upper 3x3.
void NormalMatrix(const D3DMATRIX &world, float out[16])
{
    const auto &m = world.m;
    // Each entry is the cofactor of the matching element of the upper 3x3, so dividing by the
    // determinant gives the inverse transposed.
    float cofactor[3][3] = {
        {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
         m[1][0] * m[2][1] - m[1][1] * m[2][0]},
        {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
         m[0][1] * m[2][0] - m[0][0] * m[2][1]},
        {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
         m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    float determinant = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
    // Only the upper 3x3 is filled; the fourth row and column stay zero apart from out[15], which
    // is 1.
    std::memset(out, 0, 16 * sizeof(float));
    out[15] = 1.0f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out[row * 4 + column] = determinant != 0.0f ? cofactor[row][column] / determinant
                                                        : m[row][column];
}

void Color(float out[4], const D3DCOLORVALUE &color)
{
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

} // namespace

// Prepares all GL state one draw needs, in order: the target's framebuffer, then the pipeline
// (which may switch program_), then the transform, settings and lighting uniforms, then textures
// and samplers.
void GlDevice::PrepareDraw(const VertexLayout &layout)
{
    GlState &state = display_->state();
    state.BindFramebuffer(target_->Framebuffer());
    // The pipeline comes first because ApplyPipeline can pick a different program_, and the
    // version checks below must run against the program that will draw.
    if (PipelineStale(layout))
        ApplyPipeline(layout);
    if (transformChanged_)
        ComputeTransform();
    if (settingsChanged_)
        ComputeSettings();
    // Each program remembers the version it last received, so a program that was switched back to
    // receives the uniforms again only when they changed since then.
    if (program_->transformVersion != transformVersion_) {
        SendTransform(*program_);
        program_->transformVersion = transformVersion_;
    }
    if (program_->settingsVersion != settingsVersion_) {
        SendSettings(*program_);
        program_->settingsVersion = settingsVersion_;
    }
    // Lighting is computed and sent only to programs built with lighting for untransformed
    // vertices.
    if (programLit_) {
        if (lightingChanged_)
            ComputeLighting();
        if (program_->lightingVersion != lightingVersion_) {
            SendLighting(*program_);
            program_->lightingVersion = lightingVersion_;
        }
    }
    for (int stage = 0; stage < kStages; ++stage) {
        GlSurface *texture = textures_[stage];
        // A stage with no texture samples the display's white texture instead.
        state.BindTexture(stage, texture != nullptr ? texture->texture() : display_->whiteTexture());
        if (samplerChanged_[stage])
            ApplySampler(stage);
        state.BindSampler(stage, samplers_[stage]);
    }
}

bool GlDevice::PipelineStale(const VertexLayout &layout) const
{
    // A stamp that differs from pipelineStamp_ means the shared GlState's pipeline has changed
    // since this device last applied it.
    return pipelineChanged_ || display_->state().pipelineChanges() != pipelineStamp_ ||
           layout.pretransformed != pipelineLayout_.pretransformed ||
           (layout.diffuseOffset >= 0) != pipelineLayout_.diffuse || target_->zBuffer() != pipelineDepthBuffer_;
}

void GlDevice::ApplyPipeline(const VertexLayout &layout)
{
    GlState &state = display_->state();
    state.Viewport(static_cast<GLint>(viewport_.dwX), static_cast<GLint>(viewport_.dwY),
                   static_cast<GLsizei>(viewport_.dwWidth), static_cast<GLsizei>(viewport_.dwHeight));
    state.DepthRange(viewport_.dvMinZ, viewport_.dvMaxZ);
    state.Scissor(false);
    ApplyRasterState();
    // Lights are packed before the program is chosen because the program options read
    // packedCount_, directionalMask_ and spotLights_.
    if (lightsChanged_)
        PackLights();
    ApplyProgram(layout);
    pipelineChanged_ = false;
    // These record what the pipeline was built for, so PipelineStale can compare the next draw
    // against them.
    pipelineStamp_ = state.pipelineChanges();
    pipelineLayout_ = {layout.pretransformed, layout.diffuseOffset >= 0};
    pipelineDepthBuffer_ = target_->zBuffer();
}

void GlDevice::ApplyRasterState()
{
    GlState &state = display_->state();
    const DWORD *rs = renderStates_;
    // The depth test needs a depth buffer on the target, and depth writes happen only while the
    // test is on.
    bool depthTest = rs[D3DRENDERSTATE_ZENABLE] != 0 && target_->zBuffer() != nullptr;
    state.Depth(depthTest, CompareFunction(rs[D3DRENDERSTATE_ZFUNC]),
                depthTest && rs[D3DRENDERSTATE_ZWRITEENABLE] != 0);
    state.Blend(rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0, BlendFactor(rs[D3DRENDERSTATE_SRCBLEND]),
                BlendFactor(rs[D3DRENDERSTATE_DESTBLEND]));
    // Rows are stored top first, which turns every triangle over: what runs
    // clockwise on screen runs counter-clockwise for OpenGL.
    switch (rs[D3DRENDERSTATE_CULLMODE]) {
    case D3DCULL_CW:
        state.Cull(true, GL_FRONT);
        break;
    case D3DCULL_CCW:
        state.Cull(true, GL_BACK);
        break;
    default:
        state.Cull(false, GL_BACK);
        break;
    }
    state.Dither(rs[D3DRENDERSTATE_DITHERENABLE] != 0);
    state.Multisample(rs[D3DRENDERSTATE_ANTIALIAS] != D3DANTIALIAS_NONE);
}

void GlDevice::ApplyProgram(const VertexLayout &layout)
{
    ProgramOptions options{};
    options.pretransformed = layout.pretransformed;
    // Each option below goes into the program key, so changing any of them selects another
    // program.
    options.lighting = renderStates_[D3DRENDERSTATE_LIGHTING] != 0;
    options.vertexDiffuse = layout.diffuseOffset >= 0 && renderStates_[D3DRENDERSTATE_COLORVERTEX] != 0;
    options.flat = renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    options.lightCount = packedCount_;
    options.directionalMask = directionalMask_;
    options.spotLights = spotLights_;
    for (int stage = 0; stage < kStages; ++stage) {
        const DWORD *states = stageStates_[stage];
        options.textureTransform[stage] = states[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE;
        // The low word picks the coordinate set; only sets 0 and 1 exist.
        options.coordinateSet[stage] = (states[D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 1 ? 1 : 0;
        options.stages[stage] = TextureStageOps{states[D3DTSS_COLOROP],   states[D3DTSS_COLORARG1],
                                                states[D3DTSS_COLORARG2], states[D3DTSS_ALPHAOP],
                                                states[D3DTSS_ALPHAARG1], states[D3DTSS_ALPHAARG2]};
    }
    uint64_t key = ProgramKey(options);
    // The program cache is searched only when the key changes; UseProgram still runs every time
    // since the shared state may have bound another program.
    if (key != programKey_) {
        program_ = &display_->programs().Get(options, key, display_->state());
        programKey_ = key;
        // A program counts as lit only with lighting on and untransformed vertices, matching the
        // check in PrepareDraw.
        programLit_ = options.lighting && !options.pretransformed;
    }
    display_->state().UseProgram(program_->name);
}

void GlDevice::ComputeTransform()
{
    // Objects change the world matrix, scenes seldom the camera: one product per object.
    if (cameraChanged_) {
        // Row vectors are used, so the product reads world, then view, then projection.
        Multiply(view_, projection_, &viewProjection_);
        cameraChanged_ = false;
    }
    D3DMATRIX worldViewProjection;
    Multiply(world_, viewProjection_, &worldViewProjection);
    std::memcpy(transform_.matrices[kWorldViewProjection], &worldViewProjection, sizeof(D3DMATRIX));
    std::memcpy(transform_.matrices[kWorld], &world_, sizeof(D3DMATRIX));
    NormalMatrix(world_, transform_.matrices[kNormalMatrix]);
    // The version comes from a counter shared through the programs, so each program that stored an
    // older value will resend.
    transformVersion_ = display_->programs().NextVersion();
    transformChanged_ = false;
}

void GlDevice::ComputeSettings()
{
    VertexSettingUniforms &s = settings_;
    for (int stage = 0; stage < kStages; ++stage) {
        static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        bool transformed = stageStates_[stage][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE;
        // Stages without texture transform get the identity, so the program can always multiply by
        // the stage matrix.
        std::memcpy(s.textureMatrix[stage], transformed ? &textureMatrices_[stage] : &identity, sizeof(D3DMATRIX));
    }
    // Only options[2] is written here.
    s.options[2] = renderStates_[D3DRENDERSTATE_NORMALIZENORMALS] != 0 ? 1 : 0;
    s.viewport[0] = static_cast<float>(viewport_.dwX);
    s.viewport[1] = static_cast<float>(viewport_.dwY);
    s.viewport[2] = static_cast<float>(viewport_.dwWidth);
    s.viewport[3] = static_cast<float>(viewport_.dwHeight);
    float range = viewport_.dvMaxZ - viewport_.dvMinZ;
    s.depthRange[0] = viewport_.dvMinZ;
    s.depthRange[1] = viewport_.dvMaxZ;
    // The reciprocal of the depth span: minZ 0 and maxZ 1 give 1; an empty or reversed span gives
    // 0 instead of dividing by zero.
    s.depthRange[2] = range > 0.0f ? 1.0f / range : 0.0f;
    settingsVersion_ = display_->programs().NextVersion();
    settingsChanged_ = false;
}

void GlDevice::SendTransform(GlProgram &program) const
{
    // Elements a program does not read are dropped by OpenGL.
    glUniformMatrix4fv(program.transforms, kTransformCount, GL_FALSE, transform_.matrices[0]);
}

void GlDevice::SendSettings(GlProgram &program) const
{
    const VertexSettingUniforms &t = settings_;
    // A negative location means the program has no such uniform, so the upload is skipped.
    if (program.textureMatrix >= 0)
        glUniformMatrix4fv(program.textureMatrix, 2, GL_FALSE, t.textureMatrix[0]);
    if (program.viewport >= 0)
        glUniform4fv(program.viewport, 1, t.viewport);
    if (program.depthRange >= 0)
        glUniform4fv(program.depthRange, 1, t.depthRange);
    if (program.options >= 0)
        glUniform4iv(program.options, 1, t.options);
}

void GlDevice::SendLighting(GlProgram &program) const
{
    const LightingUniforms &l = lighting_;
    glUniform4fv(program.materialDiffuse, 1, l.materialDiffuse);
    glUniform4fv(program.materialAmbient, 1, l.materialAmbient);
    glUniform4fv(program.baseColor, 1, l.baseColor);
    if (program.lightData >= 0)
        glUniform4fv(program.lightData, packedCount_ * kLightVectors, l.lightData[0]);
}

void GlDevice::PackLights()
{
    // Walks the light slots in index order and keeps the enabled ones, up to kMaxActiveLights.
    packedCount_ = 0;
    directionalMask_ = 0;
    spotLights_ = false;
    for (DWORD index = 0; index < kMaxLights && packedCount_ < kMaxActiveLights; ++index) {
        if (!lightEnabled_[index])
            continue;
        if (lights_[index].dltType == D3DLIGHT_DIRECTIONAL)
            directionalMask_ |= static_cast<uint8_t>(1u << packedCount_);
        spotLights_ = spotLights_ || lights_[index].dltType == D3DLIGHT_SPOT;
        packedLights_[packedCount_++] = index;
    }
    lightsChanged_ = false;
}

void GlDevice::ComputeLighting()
{
    Color(lighting_.materialDiffuse, material_.dcvDiffuse);
    Color(lighting_.materialAmbient, material_.dcvAmbient);
    // The ambient render state holds 8-bit red, green and blue in bits 16, 8 and 0; for example,
    // 0x00404040 gives 64/255, about 0.251, for each channel.
    DWORD ambient = renderStates_[D3DRENDERSTATE_AMBIENT];
    float ambientSum[3] = {static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(ambient & 0xFF) / 255.0f};
    for (int i = 0; i < packedCount_; ++i) {
        const D3DLIGHT7 &light = lights_[packedLights_[i]];
        // Each packed light takes kLightVectors vec4 in this order: diffuse, ambient, position
        // with range, direction with spot flag, attenuation with falloff, then the cosines of the
        // half cone angles.
        float(*vectors)[4] = &lighting_.lightData[i * kLightVectors];
        Color(vectors[0], light.dcvDiffuse);
        Color(vectors[1], light.dcvAmbient);
        vectors[2][0] = light.dvPosition.x;
        vectors[2][1] = light.dvPosition.y;
        vectors[2][2] = light.dvPosition.z;
        vectors[2][3] = light.dvRange;
        float length = std::sqrt(light.dvDirection.x * light.dvDirection.x + light.dvDirection.y * light.dvDirection.y +
                                 light.dvDirection.z * light.dvDirection.z);
        // A zero-length direction gives scale 0, so the stored direction is the zero vector
        // instead of a division by zero.
        float scale = length > 0.0f ? 1.0f / length : 0.0f;
        if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            // Towards the light; its ambient does not depend on the vertex.
            scale = -scale;
            ambientSum[0] += light.dcvAmbient.r;
            ambientSum[1] += light.dcvAmbient.g;
            ambientSum[2] += light.dcvAmbient.b;
        }
        vectors[3][0] = light.dvDirection.x * scale;
        vectors[3][1] = light.dvDirection.y * scale;
        vectors[3][2] = light.dvDirection.z * scale;
        // The w of the direction vector is 1 for spot lights and 0 otherwise.
        vectors[3][3] = light.dltType == D3DLIGHT_SPOT ? 1.0f : 0.0f;
        vectors[4][0] = light.dvAttenuation0;
        vectors[4][1] = light.dvAttenuation1;
        vectors[4][2] = light.dvAttenuation2;
        vectors[4][3] = light.dvFalloff;
        // Halving theta and phi gives the cosines of the inner and outer half-angles of the cone.
        vectors[5][0] = std::cos(light.dvTheta * 0.5f);
        vectors[5][1] = std::cos(light.dvPhi * 0.5f);
        vectors[5][2] = vectors[5][3] = 0.0f;
    }
    // Emissive plus material ambient times the summed ambient of the scene and the directional
    // lights; the ambient of the other lights travels in their own vectors.
    lighting_.baseColor[0] = material_.dcvEmissive.r + material_.dcvAmbient.r * ambientSum[0];
    lighting_.baseColor[1] = material_.dcvEmissive.g + material_.dcvAmbient.g * ambientSum[1];
    lighting_.baseColor[2] = material_.dcvEmissive.b + material_.dcvAmbient.b * ambientSum[2];
    lighting_.baseColor[3] = 0.0f;
    lightingVersion_ = display_->programs().NextVersion();
    lightingChanged_ = false;
}

void GlDevice::ApplySampler(int stage)
{
    const DWORD *states = stageStates_[stage];
    GLuint sampler = samplers_[stage];
    // Sampler objects carry the stage states, so changing the texture bound to a stage keeps its
    // filtering and wrap.
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(states[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(states[D3DTSS_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        states[D3DTSS_MAGFILTER] == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        MinifyFilter(states[D3DTSS_MINFILTER], states[D3DTSS_MIPFILTER]));
    float maxAnisotropy = display_->limits().maxAnisotropy;
    // Anisotropy is set only where the limits report more than 1.
    if (maxAnisotropy > 1.0f) {
        bool anisotropic = states[D3DTSS_MAGFILTER] == D3DTFG_ANISOTROPIC ||
                           states[D3DTSS_MINFILTER] == D3DTFN_ANISOTROPIC;
        // Stages that are not anisotropic are set back to 1, and others are clamped to the limit:
        // a MAXANISOTROPY of 16 with a limit of 8 gives 8.
        float degree = anisotropic ? std::clamp(static_cast<float>(states[D3DTSS_MAXANISOTROPY]), 1.0f,
                                                maxAnisotropy)
                                   : 1.0f;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, degree);
    }
    samplerChanged_[stage] = false;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void *vertices, DWORD vertexCount, DWORD)
{
    GLenum mode = 0;
    if (!PrimitiveMode(type, &mode))
        return D3DERR_INVALIDPRIMITIVETYPE;
    VertexLayout layout{};
    if (!DescribeVertexFormat(fvf, &layout))
        return D3DERR_INVALIDVERTEXFORMAT;
    // An empty draw succeeds before the vertex pointer is checked.
    if (vertexCount == 0)
        return D3D_OK;
    if (vertices == nullptr || vertexCount > kMaxVertexCount)
        return DDERR_INVALIDPARAMS;

    display_->Use();
    PrepareDraw(layout);
    GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount) * layout.stride;
    GLintptr offset = 0;
    GlStreamBuffer &stream = display_->vertexStream();
    // The vertices are copied into the shared vertex stream, and offset is where they landed in
    // bytes.
    void *to = stream.Map(bytes, layout.stride, &offset);
    if (to == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memcpy(to, vertices, static_cast<size_t>(bytes));
    stream.Unmap();
    display_->state().BindVertexArray(display_->StreamVertexArray(fvf, layout));
    // The offset counted in whole vertices: an offset of 960 with stride 32 gives first 30.
    GLint first = static_cast<GLint>(offset / static_cast<GLintptr>(layout.stride));
#ifdef VELTRA_GLES
    if (DrawsFlatOrdered()) {
        // DrawFlatOrdered writes its indices into the index stream, so that buffer is bound as the
        // element array first; the vertices are then reached through base = first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, display_->indexStream().name());
        return DrawFlatOrdered(type, nullptr, vertexCount, static_cast<uint32_t>(first));
    }
#endif
    glDrawArrays(mode, first, static_cast<GLsizei>(vertexCount));
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7 *buffer,
                                         DWORD startVertex, DWORD vertexCount, WORD *indices,
                                         DWORD indexCount, DWORD)
{
    GLenum mode = 0;
    if (!PrimitiveMode(type, &mode))
        return D3DERR_INVALIDPRIMITIVETYPE;
    auto *vertexBuffer = DriverObject<GlVertexBuffer>(buffer);
    if (vertexBuffer == nullptr)
        return DDERR_INVALIDPARAMS;
    if (vertexBuffer->locked())
        return D3DERR_VERTEXBUFFERLOCKED;
    if (indexCount == 0)
        return D3D_OK;
    GlStreamBuffer &stream = display_->indexStream();
    // The 64-bit sum keeps startVertex + vertexCount from wrapping, and indexCount * 2 is the byte
    // size of the 16-bit indices, which must fit in the index stream.
    if (indices == nullptr || vertexCount == 0 ||
        static_cast<uint64_t>(startVertex) + vertexCount > vertexBuffer->vertexCount() ||
        static_cast<GLsizeiptr>(indexCount) * 2 > stream.capacity())
        return DDERR_INVALIDPARAMS;

    display_->Use();
    PrepareDraw(vertexBuffer->layout());
    display_->state().BindVertexArray(vertexBuffer->PrepareToDraw(startVertex));
#ifdef VELTRA_GLES
    if (DrawsFlatOrdered()) {
        WORD lowest = 0;
        WORD highest = 0;
        IndexRange(indices, indexCount, &lowest, &highest);
        // Indices count from the vertices given, so an index of vertexCount or more fails the
        // call.
        if (highest >= vertexCount)
            return DDERR_INVALIDPARAMS;
        vertexBuffer->BindIndices(stream.name());
        return DrawFlatOrdered(type, indices, indexCount, 0);
    }
#endif
    WORD lowest = 0;
    WORD highest = 0;
    GLintptr offset = 0;
    // A cached list brings its own buffer and its precomputed lowest and highest index; offset
    // stays 0 because that buffer holds only this list.
    if (const GlIndexCache::List *list = display_->indexCache().Find(indices, indexCount)) {
        lowest = list->lowest;
        highest = list->highest;
        vertexBuffer->BindIndices(list->buffer);
    } else {
        GLsizeiptr bytes = static_cast<GLsizeiptr>(indexCount) * sizeof(WORD);
        void *to = stream.Map(bytes, sizeof(WORD), &offset);
        if (to == nullptr)
            return DDERR_INVALIDPARAMS;
        std::memcpy(to, indices, static_cast<size_t>(bytes));
        stream.Unmap();
        // Uncached indices are copied into the index stream and scanned for their range.
        IndexRange(indices, indexCount, &lowest, &highest);
        vertexBuffer->BindIndices(stream.name());
    }
    // An index past the vertices given would read outside the buffer.
    if (highest >= vertexCount)
        return DDERR_INVALIDPARAMS;
    // The range the indices use: only those vertices are transformed.
    glDrawRangeElements(mode, lowest, highest, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void *>(offset));
    return D3D_OK;
}

#ifdef VELTRA_GLES
bool GlDevice::DrawsFlatOrdered() const
{
    // Flat shading on OpenGL ES takes the reordered path.
    return renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
}

HRESULT GlDevice::DrawFlatOrdered(D3DPRIMITIVETYPE type, const WORD *indices, DWORD count, uint32_t base)
{
    // FlatOrderCount gives the number of list indices the primitives expand to; zero means nothing
    // to draw.
    DWORD listCount = FlatOrderCount(type, count);
    if (listCount == 0)
        return D3D_OK;
    GlStreamBuffer &stream = display_->indexStream();
    GLintptr offset = 0;
    // The expanded indices are 32-bit and are written straight into the index stream.
    void *to = stream.Map(static_cast<GLsizeiptr>(listCount) * sizeof(uint32_t), sizeof(uint32_t), &offset);
    if (to == nullptr)
        return DDERR_INVALIDPARAMS;
    FlatOrderIndices(type, indices, count, base, static_cast<uint32_t *>(to));
    stream.Unmap();
    GLenum mode = 0;
    // The result is not checked because each caller has already validated type.
    PrimitiveMode(type, &mode);
    glDrawElements(FlatListMode(mode), static_cast<GLsizei>(listCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void *>(offset));
    return D3D_OK;
}
#endif
