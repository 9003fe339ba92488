// The draws of the OpenGL device and the sending of its recorded states.
#include "platform/d3d/GlDevice.h"

#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlVertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr DWORD kMaxVertexCount = 0xFFFF;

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

GLenum BlendFactor(DWORD blend)
{
    static const GLenum factors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,     GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE};
    return blend >= 1 && blend <= 11 ? factors[blend - 1] : GL_ONE;
}

GLenum CompareFunction(DWORD compare)
{
    static const GLenum functions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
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
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

GLint MinifyFilter(DWORD minify, DWORD mip)
{
    bool linear = minify != D3DTFN_POINT;
    switch (mip) {
    case D3DTFP_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTFP_LINEAR:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// c = a x b for row-major matrices.
void Multiply(const D3DMATRIX &a, const D3DMATRIX &b, D3DMATRIX *c)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            c->m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                                a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
}

// Row normals go through the inverse transpose of the world's upper 3x3.
void NormalMatrix(const D3DMATRIX &world, float out[16])
{
    const auto &m = world.m;
    float cofactor[3][3] = {
        {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
         m[1][0] * m[2][1] - m[1][1] * m[2][0]},
        {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
         m[0][1] * m[2][0] - m[0][0] * m[2][1]},
        {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
         m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
    float determinant = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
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

void GlDevice::PrepareDraw(const VertexLayout &layout)
{
    GlState &state = display_->state();
    state.BindFramebuffer(target_->Framebuffer());
    state.Viewport(static_cast<GLint>(viewport_.dwX), static_cast<GLint>(viewport_.dwY),
                   static_cast<GLsizei>(viewport_.dwWidth), static_cast<GLsizei>(viewport_.dwHeight));
    state.DepthRange(viewport_.dvMinZ, viewport_.dvMaxZ);
    state.Scissor(false);
    ApplyRasterState();
    ApplyProgram(layout);
    if (display_->uniformOwner != this) {
        display_->uniformOwner = this;
        transformChanged_ = lightingChanged_ = true;
    }
    if (transformChanged_)
        UploadTransform();
    if (lightingChanged_ && renderStates_[D3DRENDERSTATE_LIGHTING] != 0 && !layout.pretransformed)
        UploadLighting();
    for (int stage = 0; stage < kStages; ++stage) {
        GlSurface *texture = textures_[stage];
        state.BindTexture(stage, texture != nullptr ? texture->texture() : display_->whiteTexture());
        if (samplerChanged_[stage])
            ApplySampler(stage);
        state.BindSampler(stage, samplers_[stage]);
    }
}

void GlDevice::ApplyRasterState()
{
    GlState &state = display_->state();
    const DWORD *rs = renderStates_;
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
    options.lighting = renderStates_[D3DRENDERSTATE_LIGHTING] != 0;
    options.vertexDiffuse = layout.diffuseOffset >= 0 && renderStates_[D3DRENDERSTATE_COLORVERTEX] != 0;
    options.flat = renderStates_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    for (int stage = 0; stage < kStages; ++stage) {
        const DWORD *states = stageStates_[stage];
        options.stages[stage] = TextureStageOps{states[D3DTSS_COLOROP],   states[D3DTSS_COLORARG1],
                                                states[D3DTSS_COLORARG2], states[D3DTSS_ALPHAOP],
                                                states[D3DTSS_ALPHAARG1], states[D3DTSS_ALPHAARG2]};
    }
    uint64_t key = ProgramKey(options);
    if (key != programKey_) {
        program_ = display_->programs().Get(options, key, display_->state());
        programKey_ = key;
    }
    display_->state().UseProgram(program_);
}

void GlDevice::UploadTransform()
{
    D3DMATRIX worldView;
    D3DMATRIX worldViewProjection;
    Multiply(world_, view_, &worldView);
    Multiply(worldView, projection_, &worldViewProjection);
    std::memcpy(transform_.worldViewProjection, &worldViewProjection, sizeof(D3DMATRIX));
    std::memcpy(transform_.world, &world_, sizeof(D3DMATRIX));
    NormalMatrix(world_, transform_.normalMatrix);
    for (int stage = 0; stage < kStages; ++stage) {
        static const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        bool transformed = stageStates_[stage][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE;
        std::memcpy(transform_.textureMatrix[stage], transformed ? &textureMatrices_[stage] : &identity,
                    sizeof(D3DMATRIX));
        // The low word picks the coordinate set; only sets 0 and 1 exist.
        transform_.options[stage] = (stageStates_[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 1 ? 1 : 0;
    }
    transform_.options[2] = renderStates_[D3DRENDERSTATE_NORMALIZENORMALS] != 0 ? 1 : 0;
    transform_.viewport[0] = static_cast<float>(viewport_.dwX);
    transform_.viewport[1] = static_cast<float>(viewport_.dwY);
    transform_.viewport[2] = static_cast<float>(viewport_.dwWidth);
    transform_.viewport[3] = static_cast<float>(viewport_.dwHeight);
    float range = viewport_.dvMaxZ - viewport_.dvMinZ;
    transform_.depthRange[0] = viewport_.dvMinZ;
    transform_.depthRange[1] = viewport_.dvMaxZ;
    transform_.depthRange[2] = range > 0.0f ? 1.0f / range : 0.0f;
    glBindBuffer(GL_UNIFORM_BUFFER, display_->transformBuffer());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof transform_, &transform_);
    transformChanged_ = false;
}

void GlDevice::UploadLighting()
{
    Color(lighting_.materialDiffuse, material_.dcvDiffuse);
    Color(lighting_.materialAmbient, material_.dcvAmbient);
    Color(lighting_.materialEmissive, material_.dcvEmissive);
    DWORD ambient = renderStates_[D3DRENDERSTATE_AMBIENT];
    lighting_.globalAmbient[0] = static_cast<float>((ambient >> 16) & 0xFF) / 255.0f;
    lighting_.globalAmbient[1] = static_cast<float>((ambient >> 8) & 0xFF) / 255.0f;
    lighting_.globalAmbient[2] = static_cast<float>(ambient & 0xFF) / 255.0f;
    lighting_.globalAmbient[3] = static_cast<float>(ambient >> 24) / 255.0f;
    int count = 0;
    for (DWORD index = 0; index < kMaxLights && count < kMaxActiveLights; ++index) {
        if (!lightEnabled_[index])
            continue;
        const D3DLIGHT7 &light = lights_[index];
        LightRecord &record = lighting_.lights[count++];
        Color(record.diffuse, light.dcvDiffuse);
        Color(record.ambient, light.dcvAmbient);
        record.position[0] = light.dvPosition.x;
        record.position[1] = light.dvPosition.y;
        record.position[2] = light.dvPosition.z;
        record.position[3] = static_cast<float>(light.dltType);
        record.direction[0] = light.dvDirection.x;
        record.direction[1] = light.dvDirection.y;
        record.direction[2] = light.dvDirection.z;
        record.direction[3] = light.dvRange;
        record.attenuation[0] = light.dvAttenuation0;
        record.attenuation[1] = light.dvAttenuation1;
        record.attenuation[2] = light.dvAttenuation2;
        record.attenuation[3] = light.dvFalloff;
        record.spot[0] = std::cos(light.dvTheta * 0.5f);
        record.spot[1] = std::cos(light.dvPhi * 0.5f);
    }
    lighting_.lightCount[0] = count;
    glBindBuffer(GL_UNIFORM_BUFFER, display_->lightingBuffer());
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof lighting_, &lighting_);
    lightingChanged_ = false;
}

void GlDevice::ApplySampler(int stage)
{
    const DWORD *states = stageStates_[stage];
    GLuint sampler = samplers_[stage];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(states[D3DTSS_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(states[D3DTSS_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        states[D3DTSS_MAGFILTER] == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        MinifyFilter(states[D3DTSS_MINFILTER], states[D3DTSS_MIPFILTER]));
    float maxAnisotropy = display_->limits().maxAnisotropy;
    if (maxAnisotropy > 1.0f) {
        bool anisotropic = states[D3DTSS_MAGFILTER] == D3DTFG_ANISOTROPIC ||
                           states[D3DTSS_MINFILTER] == D3DTFN_ANISOTROPIC;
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
    if (vertexCount == 0)
        return D3D_OK;
    if (vertices == nullptr || vertexCount > kMaxVertexCount)
        return DDERR_INVALIDPARAMS;

    display_->Use();
    PrepareDraw(layout);
    GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount) * layout.stride;
    GLintptr offset = 0;
    GlStreamBuffer &stream = display_->vertexStream();
    void *to = stream.Map(bytes, layout.stride, &offset);
    if (to == nullptr)
        return DDERR_INVALIDPARAMS;
    std::memcpy(to, vertices, static_cast<size_t>(bytes));
    stream.Unmap();
    display_->state().BindVertexArray(display_->StreamVertexArray(fvf, layout));
    glDrawArrays(mode, static_cast<GLint>(offset / static_cast<GLintptr>(layout.stride)),
                 static_cast<GLsizei>(vertexCount));
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7 *buffer,
                                         DWORD startVertex, DWORD vertexCount, WORD *indices,
                                         DWORD indexCount, DWORD)
{
    GLenum mode = 0;
    if (!PrimitiveMode(type, &mode))
        return D3DERR_INVALIDPRIMITIVETYPE;
    auto *vertexBuffer = dynamic_cast<GlVertexBuffer *>(buffer);
    if (vertexBuffer == nullptr)
        return DDERR_INVALIDPARAMS;
    if (vertexBuffer->locked())
        return D3DERR_VERTEXBUFFERLOCKED;
    if (indexCount == 0)
        return D3D_OK;
    GlStreamBuffer &stream = display_->indexStream();
    if (indices == nullptr || vertexCount == 0 ||
        static_cast<uint64_t>(startVertex) + vertexCount > vertexBuffer->vertexCount() ||
        static_cast<GLsizeiptr>(indexCount) * 2 > stream.capacity())
        return DDERR_INVALIDPARAMS;

    display_->Use();
    PrepareDraw(vertexBuffer->layout());
    display_->state().BindVertexArray(vertexBuffer->PrepareToDraw());
    GLintptr offset = 0;
    auto *to = static_cast<WORD *>(stream.Map(static_cast<GLsizeiptr>(indexCount) * 2, 2, &offset));
    if (to == nullptr)
        return DDERR_INVALIDPARAMS;
    WORD highest = 0;
    for (DWORD i = 0; i < indexCount; ++i) {
        to[i] = indices[i];
        highest = std::max(highest, indices[i]);
    }
    stream.Unmap();
    // An index past the vertices given would read outside the buffer.
    if (highest >= vertexCount)
        return DDERR_INVALIDPARAMS;
    glDrawRangeElementsBaseVertex(mode, 0, vertexCount - 1, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void *>(offset), static_cast<GLint>(startVertex));
    return D3D_OK;
}
