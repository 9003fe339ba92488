// The engine's render pass through the Direct3D layer against the same frame
// drawn with direct OpenGL calls, in one run on one context, headless at
// 640x480: 200 objects of 2,000 triangles, two surfaces each; per object a
// world transform, per surface a material, a texture and an indexed draw.
// Target: ratio = layer / direct at most 1.10 (counters: GlComparison.h).
#include "GlComparison.h"

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/win/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The scene is 200 objects laid out in 20 columns, so World places them in 10 rows; 640x480 sets
// both the viewports and the aspect ratio that Projection applies.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kObjects = 200;
constexpr int kColumns = 20;
constexpr int kRings = 25, kSegments = 40; // 25 x 40 quads: 2,000 triangles
constexpr int kSurfaces = 2;

// Interleaved position, normal and texture coordinate in 32 bytes; the direct path relies on the
// normal starting at byte 12 and the texture coordinate at byte 24, in the order D3DFVF_VERTEX
// describes.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Turns any failing HRESULT into an exception named after the step, so a scene that cannot be
// built aborts the benchmark instead of timing a broken device.
void Check(HRESULT result, const char *what)
{
    if (FAILED(result))
        throw std::runtime_error(what);
}

// A sphere of radius 1: its vertices and one index list per surface (upper and lower half).
void BuildSphere(std::vector<Vertex> *vertices, std::vector<WORD> surfaces[kSurfaces])
{
    // The grid has (kRings + 1) x (kSegments + 1) = 26 x 41 = 1,066 vertices, because the seam
    // column is duplicated so u runs from 0 to 1; that stays well inside the 16-bit WORD index
    // range.
    const float pi = 3.14159265f;
    for (int ring = 0; ring <= kRings; ++ring)
        for (int segment = 0; segment <= kSegments; ++segment) {
            float theta = pi * ring / kRings, phi = 2 * pi * segment / kSegments;
            float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
            // On a unit sphere the position and the normal are the same vector, so both come from
            // nx, ny and nz.
            vertices->push_back({nx, ny, nz, nx, ny, nz, static_cast<float>(segment) / kSegments,
                                 static_cast<float>(ring) / kRings});
        }
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            // Maps a grid cell to its vertex index; for example at(1, 0) = 1 * 41 + 0 = 41.
            auto at = [](int r, int s) { return static_cast<WORD>(r * (kSegments + 1) + s); };
            // kRings / 2 is 12 in integer division, so rings 0 to 11 fill surface 0 with 2,880
            // indices and rings 12 to 24 fill surface 1 with 3,120; the two halves are not equal.
            std::vector<WORD> &list = surfaces[ring < kRings / 2 ? 0 : 1];
            list.insert(list.end(), {at(ring, segment), at(ring, segment + 1), at(ring + 1, segment),
                                     at(ring, segment + 1), at(ring + 1, segment + 1), at(ring + 1, segment)});
        }
}

// Rotates about the y axis, scales by 0.8 and translates in the row-vector layout, with the
// translation in the last row; column 0 lands at x = -20.9 and column 19 at 19 * 2.2 - 20.9 =
// 20.9, rows span y -9.9 to 9.9, all at z = 30.
D3DMATRIX World(int object, float angle)
{
    float c = std::cos(angle), s = std::sin(angle), scale = 0.8f;
    float x = static_cast<float>(object % kColumns) * 2.2f - 20.9f;
    float y = static_cast<float>(object / kColumns) * 2.2f - 9.9f;
    return D3DMATRIX{{{c * scale, 0, -s * scale, 0, 0, scale, 0, 0, s * scale, 0, c * scale, 0, x, y, 30.0f, 1}}};
}

// Left-handed perspective with a vertical field of view of 1 radian; w takes the view z through
// _34. Depth maps z = 1 to 0 and z = 100 to (10000/99 - 100/99) / 100 = 1.
D3DMATRIX Projection()
{
    float yScale = 1.0f / std::tan(0.5f), nearZ = 1.0f, farZ = 100.0f;
    D3DMATRIX m{};
    m._11 = yScale * kHeight / kWidth;
    m._22 = yScale;
    m._33 = farZ / (farZ - nearZ);
    m._34 = 1.0f;
    m._43 = -nearZ * farZ / (farZ - nearZ);
    return m;
}

// ---------------------------------------------------------------- through the layer

class LayerScene {
public:
    // Construction order matters: the environment variable is set before any layer object exists,
    // and the z-buffer is attached to the back buffer before CreateDevice uses that back buffer as
    // its render target.
    LayerScene()
    {
        setenv("VELTRA_HEADLESS", "1", 1);
        void *object = nullptr;
        Check(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx");
        directDraw_ = static_cast<IDirectDraw7 *>(object);
        // The address of the value member window_ serves as the window handle.
        Check(directDraw_->SetCooperativeLevel(&window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), "cooperative level");
        Check(directDraw_->SetDisplayMode(kWidth, kHeight, 32, 0, 0), "display mode");
        Check(directDraw_->QueryInterface(IID_IDirect3D7, &object), "Direct3D");
        direct3D_ = static_cast<IDirect3D7 *>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 2;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        Check(directDraw_->CreateSurface(&desc, &primary_, nullptr), "primary");
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        Check(primary_->GetAttachedSurface(&caps, &backBuffer_), "back buffer");
        desc = DDSURFACEDESC2{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = kWidth;
        desc.dwHeight = kHeight;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        desc.ddpfPixelFormat.dwZBufferBitDepth = 24;
        desc.ddpfPixelFormat.dwZBitMask = 0xFFFFFF;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        Check(directDraw_->CreateSurface(&desc, &zBuffer_, nullptr), "z-buffer");
        Check(backBuffer_->AddAttachedSurface(zBuffer_), "attach");
        Check(direct3D_->CreateDevice(IID_IDirect3DTnLHalDevice, backBuffer_, &device_), "device");
        D3DVIEWPORT7 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        Check(device_->SetViewport(&viewport), "viewport");

        BuildSphere(&vertices_, indices_);
        // Each object gets its own vertex buffer holding identical sphere data, so the draw loop
        // switches vertex buffers per object as a real scene would; Optimize comes after the copy
        // because an optimized buffer can no longer be locked.
        for (int i = 0; i < kObjects; ++i) {
            D3DVERTEXBUFFERDESC vb{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_VERTEX,
                                   static_cast<DWORD>(vertices_.size())};
            IDirect3DVertexBuffer7 *buffer = nullptr;
            Check(direct3D_->CreateVertexBuffer(&vb, &buffer, 0), "vertex buffer");
            void *data = nullptr;
            Check(buffer->Lock(DDLOCK_WAIT, &data, nullptr), "lock");
            std::memcpy(data, vertices_.data(), vertices_.size() * sizeof(Vertex));
            buffer->Unlock();
            buffer->Optimize(device_, 0);
            buffers_.push_back(buffer);
        }
        // i % 3 chooses which byte receives the extra bits, so textures 0 and 3 share a color.
        for (int i = 0; i < 4; ++i)
            textures_[i] = CreateTexture(0xFF808080u | (0x3Fu << (8 * (i % 3))));
        for (int i = 0; i < 4; ++i) {
            materials_[i] = D3DMATERIAL7{};
            // Ambient copies diffuse, which is why the direct path passes the diffuse color to
            // both u_diffuse and u_ambient.
            materials_[i].dcvDiffuse = {0.5f + 0.1f * i, 0.8f, 1.0f - 0.1f * i, 1.0f};
            materials_[i].dcvAmbient = materials_[i].dcvDiffuse;
        }
        D3DLIGHT7 light{};
        light.dltType = D3DLIGHT_DIRECTIONAL;
        light.dcvDiffuse = {1, 1, 1, 1};
        light.dvDirection = {0.3f, -0.5f, 1.0f};
        light.dvRange = D3DLIGHT_RANGE_MAX;
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
        // The direct shader reproduces this global ambient with its factor of 32/255 per channel.
        device_->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00202020);
        device_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        // With an identity view, world times projection is the whole transform, which is exactly
        // the product the direct path computes.
        D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        D3DMATRIX projection = Projection();
        device_->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
        device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    }

    ~LayerScene()
    {
        for (IDirect3DVertexBuffer7 *buffer : buffers_)
            buffer->Release();
        // The texture is unbound from stage 0 before the textures are released, so the device
        // holds no reference to a released surface.
        device_->SetTexture(0, nullptr);
        for (IDirectDrawSurface7 *texture : textures_)
            texture->Release();
        zBuffer_->Release();
        primary_->Release();
        device_->Release();
        direct3D_->Release();
        directDraw_->Release();
    }

    // One frame with the engine's caches: material and texture only when they change.
    void Frame(float angle)
    {
        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000040, 1.0f, 0);
        // The caches restart at -1 each frame, so the first surface always sets both. Because
        // wanted = (object + surface) % 4, object 0 uses 0 then 1, and object 1 uses 1 (cached)
        // then 2, so after the first object there is one material change and one texture change
        // per object rather than two.
        int material = -1, texture = -1;
        for (int object = 0; object < kObjects; ++object) {
            D3DMATRIX world = World(object, angle + 0.01f * object);
            device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
            for (int surface = 0; surface < kSurfaces; ++surface) {
                int wanted = (object + surface) % 4;
                if (wanted != material) {
                    device_->SetMaterial(&materials_[wanted]);
                    material = wanted;
                }
                if (wanted != texture) {
                    device_->SetTexture(0, textures_[wanted]);
                    texture = wanted;
                }
                std::vector<WORD> &list = indices_[surface];
                // The indices come from system memory and cover every vertex of the object's
                // buffer from vertex 0.
                device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffers_[object], 0,
                                                static_cast<DWORD>(vertices_.size()), list.data(),
                                                static_cast<DWORD>(list.size()), 0);
            }
        }
        device_->EndScene();
        // glFinish makes the measured time include the GPU finishing the frame, matching the
        // direct path's own glFinish.
        glFinish();
    }

    // These accessors let DirectScene build the same geometry and read the same materials, so both
    // paths draw identical work.
    const std::vector<Vertex> &vertices() const { return vertices_; }
    const std::vector<WORD> *indices() const { return indices_; }
    const D3DMATERIAL7 &material(int i) const { return materials_[i]; }

private:
    // A 64x64 32-bit RGB checkerboard: (x ^ y) & 8 flips every 8 pixels, alternating the given
    // color with white in 8x8 squares.
    IDirectDrawSurface7 *CreateTexture(uint32_t color)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = desc.dwHeight = 64;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface7 *texture = nullptr;
        Check(directDraw_->CreateSurface(&desc, &texture, nullptr), "texture");
        // Lock fills desc with lpSurface and lPitch; rows are addressed by the pitch rather than
        // by 64 * 4 bytes because the pitch may be wider than a row.
        Check(texture->Lock(nullptr, &desc, DDLOCK_WRITEONLY, nullptr), "texture lock");
        for (DWORD y = 0; y < 64; ++y)
            for (DWORD x = 0; x < 64; ++x)
                reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(desc.lpSurface) + y * desc.lPitch)[x] =
                    ((x ^ y) & 8) != 0 ? color : 0xFFFFFFFFu;
        texture->Unlock(nullptr);
        return texture;
    }

    HWND__ window_{};
    IDirectDraw7 *directDraw_ = nullptr;
    IDirect3D7 *direct3D_ = nullptr;
    IDirectDrawSurface7 *primary_ = nullptr;
    IDirectDrawSurface7 *backBuffer_ = nullptr;
    IDirectDrawSurface7 *zBuffer_ = nullptr;
    IDirect3DDevice7 *device_ = nullptr;
    std::vector<IDirect3DVertexBuffer7 *> buffers_;
    IDirectDrawSurface7 *textures_[4] = {};
    D3DMATERIAL7 materials_[4];
    std::vector<Vertex> vertices_;
    std::vector<WORD> indices_[kSurfaces];
};

// ---------------------------------------------------------------- direct OpenGL

const char kVertexSource[] = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_texCoord;
uniform mat4 u_worldViewProjection;
uniform mat4 u_world;
uniform vec4 u_diffuse;
uniform vec4 u_ambient;
out vec4 v_color;
out vec2 v_texCoord;
void main()
{
    vec4 clip = u_worldViewProjection * vec4(a_position, 1.0);
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
    vec3 normal = normalize(mat3(u_world) * a_normal);
    vec3 toLight = -normalize(vec3(0.3, -0.5, 1.0));
    vec3 lit = u_ambient.rgb * vec3(32.0 / 255.0) + u_diffuse.rgb * max(dot(normal, toLight), 0.0);
    v_color = clamp(vec4(lit, u_diffuse.a), 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

// Holds a reference to the LayerScene, so the layer must outlive it; it reuses the layer's
// vertices, index lists and materials.
class DirectScene {
public:
    explicit DirectScene(const LayerScene &layer)
        : layer_(layer), target_(kWidth, kHeight), program_(LinkProgram(kVertexSource, kModulatedTextureFragment))
    {
        worldViewProjection_ = glGetUniformLocation(program_, "u_worldViewProjection");
        world_ = glGetUniformLocation(program_, "u_world");
        diffuse_ = glGetUniformLocation(program_, "u_diffuse");
        ambient_ = glGetUniformLocation(program_, "u_ambient");

        const std::vector<Vertex> &vertices = layer.vertices();
        // Both index lists go into one element buffer, with surface 1 following surface 0, so each
        // surface is drawn by offset into the same buffer.
        std::vector<WORD> all = layer.indices()[0];
        all.insert(all.end(), layer.indices()[1].begin(), layer.indices()[1].end());
        // Per object, one vertex array object and two buffers mirror the layer's per-object vertex
        // buffers; buffers_ stores them in pairs.
        for (int i = 0; i < kObjects; ++i) {
            GLuint array = 0, buffers[2] = {};
            glGenVertexArrays(1, &array);
            glBindVertexArray(array);
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            // The multiplication by 2 is the byte size of a 16-bit index.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * 2), all.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(24));
            arrays_.push_back(array);
            buffers_.insert(buffers_.end(), buffers, buffers + 2);
        }
        glBindVertexArray(0);
        for (int i = 0; i < 4; ++i) {
            // Same color formula and checker pattern as CreateTexture, so both paths sample
            // identical images.
            uint32_t color = 0xFF808080u | (0x3Fu << (8 * (i % 3)));
            std::vector<uint32_t> pixels(64 * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    pixels[y * 64 + x] = ((x ^ y) & 8) != 0 ? color : 0xFFFFFFFFu;
            glGenTextures(1, &textures_[i]);
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            // GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV reads each uint32_t with red in bits 16 to
            // 23, matching the layer's masks; GL_RGB8 discards alpha.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // No mipmaps are uploaded, so the maximum level is 0 to keep the texture complete
            // under linear filtering.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
    }

    ~DirectScene()
    {
        glDeleteVertexArrays(static_cast<GLsizei>(arrays_.size()), arrays_.data());
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
        glDeleteTextures(4, textures_);
        glDeleteProgram(program_);
    }

    void Frame(float angle)
    {
        target_.BindForOpaqueDrawing();
        glClearColor(0, 0, 0.25f, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        // Unbinding any sampler from unit 0 makes the texture's own filter parameters apply.
        glBindSampler(0, 0);
        D3DMATRIX projection = Projection();
        size_t firstCount = layer_.indices()[0].size();
        GLsizei counts[kSurfaces] = {static_cast<GLsizei>(firstCount),
                                     static_cast<GLsizei>(layer_.indices()[1].size())};
        // Surface 1 starts 2,880 indices in, at byte offset 2,880 * 2 = 5,760.
        const void *offsets[kSurfaces] = {nullptr, reinterpret_cast<const void *>(firstCount * 2)};
        int bound = -1;
        for (int object = 0; object < kObjects; ++object) {
            D3DMATRIX world = World(object, angle + 0.01f * object);
            D3DMATRIX product{};
            // Row-major world times projection. Uploaded with GL_FALSE, GL reads the 16 floats
            // column-major, so the shader holds the transpose, and M-transposed times v equals the
            // layer's v times M.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 4; ++k)
                        product.m[r][c] += world.m[r][k] * projection.m[k][c];
            glUniformMatrix4fv(worldViewProjection_, 1, GL_FALSE, &product._11);
            glUniformMatrix4fv(world_, 1, GL_FALSE, &world._11);
            glBindVertexArray(arrays_[object]);
            for (int surface = 0; surface < kSurfaces; ++surface) {
                int wanted = (object + surface) % 4;
                // Unlike the layer, material uniforms are set for every surface without a cache;
                // only the texture binding is cached.
                const D3DCOLORVALUE &diffuse = layer_.material(wanted).dcvDiffuse;
                glUniform4f(diffuse_, diffuse.r, diffuse.g, diffuse.b, diffuse.a);
                glUniform4f(ambient_, diffuse.r, diffuse.g, diffuse.b, diffuse.a);
                if (wanted != bound) {
                    glBindTexture(GL_TEXTURE_2D, textures_[wanted]);
                    bound = wanted;
                }
                glDrawElements(GL_TRIANGLES, counts[surface], GL_UNSIGNED_SHORT, offsets[surface]);
            }
        }
        glFinish();
    }

private:
    const LayerScene &layer_;
    DirectTarget target_;
    GLuint program_ = 0;
    // The locations start at -1, the value glGetUniformLocation returns for a name it cannot find.
    GLint worldViewProjection_ = -1, world_ = -1, diffuse_ = -1, ambient_ = -1;
    std::vector<GLuint> arrays_;
    std::vector<GLuint> buffers_;
    GLuint textures_[4] = {};
};

} // namespace

// The layer is built first because DirectScene copies from it and keeps a reference to it; the
// destructors run in reverse, so direct is destroyed before layer. Both closures turn frame number
// n into the same angle of 0.02n, so both paths render the same frame.
static void BM_RenderPassLayerAgainstDirectGL(benchmark::State &state)
{
    LayerScene layer;
    DirectScene direct(layer);
    CompareFrames(
        state, [&](int n) { layer.Frame(0.02f * static_cast<float>(n)); },
        [&](int n) { direct.Frame(0.02f * static_cast<float>(n)); });
}
// Runs for at least 5 seconds and reports in milliseconds.
BENCHMARK(BM_RenderPassLayerAgainstDirectGL)->Unit(benchmark::kMillisecond)->MinTime(5.0);
