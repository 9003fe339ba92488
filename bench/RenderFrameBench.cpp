// The engine's frame as a host draws it (bracket, clear, RenderFrame: scene
// update and render pass) against the same picture drawn with direct OpenGL,
// headless at 640x480, alternating frame by frame (GlComparison.h): a scene
// of 200 objects of 2,000 triangles and one of 2,000 objects of 8 triangles
// (draw-call bound), both with one distant and two point lights, textured
// surfaces and the point lights' flares. Target: ratio at most 1.10.
// Also the heap allocations of 1,000 frames in steady state (target: none),
// and the scene update alone for 1,000 animated nodes.
//
// The direct side is written apart from the layer: one program with per-vertex
// lighting as Direct3D computes it, static vertex and index buffers per
// object, per-object uniforms. It draws the same meshes (the vertices and
// index lists the engine loaded) with the same images (read from the
// engine's textures level by level), and takes each frame's world matrices,
// camera, lights and flare placements from the engine's nodes right after
// the engine drew that frame, so it does no scene update of its own.
// Counters beside GlComparison.h's: differing_pixels_pct, the share of
// pixels where the two pictures of one frame differ by more than 8 in a
// channel; update_cpu_ms, the processor time of the update alone per frame.
#include "AllocationCounter.h"
#include "GlComparison.h"

#include "platform/d3d/GlApi.h"
#include "render/ActiveScene.h"
#include "render/RenderPass.h"
#include "scene/Scene.h"
#include "texture/TextureManager.h"

#include "display/DisplayState.h"
#include "scene/SceneUpdate.h"
#include "support/HeadlessDevice.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/PixelScene.h"
#include "support/SceneScript.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kImages = 4;
constexpr float kCycleFrames = 60.0f; // every motion comes back to its start after this many frames
constexpr float kFrameStep = 0.5f;    // scene frames from one drawn frame to the next
constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- the scenes

std::string ImageName(int image)
{
    return "tex" + std::to_string(image % kImages) + ".jpg";
}

// A smooth surface with a planar image map along z.
Bytes TexturedSurface(const std::string &name, const std::string &image)
{
    return SurfaceChunk(name, {ColorSubChunk(255, 255, 255), WordSubChunk("FLAG", 4),
                               NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 4),
                               VectorSubChunk("TSIZ", 1, 1, 1), NameSubChunk("TIMG", image)});
}

// The triangle a, b, c in the order that faces away from the origin:
// clockwise as seen from outside, Direct3D's front face.
LwobPolygon Outward(const std::vector<LwobPoint> &points, int16_t a, int16_t b, int16_t c, int16_t surface)
{
    const LwobPoint &p = points[a], &q = points[b], &r = points[c];
    const float u[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
    const float v[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
    const float normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float outward = normal[0] * (p.x + q.x + r.x) + normal[1] * (p.y + q.y + r.y) + normal[2] * (p.z + q.z + r.z);
    if (outward >= 0)
        return {{a, b, c}, surface};
    return {{a, c, b}, surface};
}

// A sphere of radius 0.6 in kBands bands of kSegments segments: 2 x kSegments
// x (kBands - 1) triangles (26 x 40: 1,002 points and 2,000 triangles), the
// upper half on one surface and the lower half on another, each with its own
// image.
template <int kBands, int kSegments>
Bytes SphereObject(int variant)
{
    constexpr float kRadius = 0.6f;
    std::vector<LwobPoint> points = {{0, kRadius, 0}};
    for (int ring = 1; ring < kBands; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            const float theta = kPi * static_cast<float>(ring) / kBands;
            const float phi = 2 * kPi * static_cast<float>(segment) / kSegments;
            points.push_back({kRadius * std::sin(theta) * std::cos(phi), kRadius * std::cos(theta),
                              kRadius * std::sin(theta) * std::sin(phi)});
        }
    points.push_back({0, -kRadius, 0});
    const auto top = static_cast<int16_t>(0), bottom = static_cast<int16_t>(points.size() - 1);
    const auto at = [](int ring, int segment) { return static_cast<int16_t>(1 + (ring - 1) * kSegments + segment % kSegments); };
    std::vector<LwobPolygon> triangles;
    for (int band = 0; band < kBands; ++band) {
        const int16_t surface = band < kBands / 2 ? 1 : 2;
        for (int s = 0; s < kSegments; ++s) {
            if (band == 0) {
                triangles.push_back(Outward(points, top, at(1, s), at(1, s + 1), surface));
            } else if (band == kBands - 1) {
                triangles.push_back(Outward(points, at(band, s), at(band, s + 1), bottom, surface));
            } else {
                triangles.push_back(Outward(points, at(band, s), at(band, s + 1), at(band + 1, s + 1), surface));
                triangles.push_back(Outward(points, at(band, s), at(band + 1, s + 1), at(band + 1, s), surface));
            }
        }
    }
    return LwobFile({PointsChunk(points), SurfaceNamesChunk({"North", "South"}), PolygonsChunk(triangles),
                     TexturedSurface("North", ImageName(variant)), TexturedSurface("South", ImageName(variant + 1))});
}

// An octahedron of radius 0.2: 6 points, 8 triangles on one surface.
Bytes OctahedronObject(int variant)
{
    constexpr float r = 0.2f;
    const std::vector<LwobPoint> points = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    std::vector<LwobPolygon> triangles;
    for (int16_t x : {0, 1})
        for (int16_t y : {2, 3})
            for (int16_t z : {4, 5})
                triangles.push_back(Outward(points, x, y, z, 1));
    return LwobFile({PointsChunk(points), SurfaceNamesChunk({"Gem"}), PolygonsChunk(triangles),
                     TexturedSurface("Gem", ImageName(variant))});
}

std::vector<DataFile> Images()
{
    const uint8_t colours[kImages][3] = {{230, 90, 60}, {80, 200, 90}, {70, 110, 230}, {220, 200, 60}};
    std::vector<DataFile> files;
    for (int i = 0; i < kImages; ++i)
        files.push_back({ImageName(i), MakeJpeg(64, 64, JpegKind::Baseline, colours[i][0], colours[i][1],
                                                colours[i][2], true)});
    return files;
}

// The scene reader takes at most 80 characters of a line: values that are
// whole sixteenths print short enough for a key's nine channels.
float Sixteenths(float value)
{
    return std::round(value * 16.0f) / 16.0f;
}

// Objects in a grid facing the camera, each turning and swaying on a
// three-key loop of its own phase, all of them always in view.
struct Grid {
    int columns, rows;
    float spacingX, spacingY, sway;
};

std::string GridObjects(const Grid &grid, const std::string &filePrefix)
{
    std::string text;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            const int index = row * grid.columns + column;
            const float x = (static_cast<float>(column) - 0.5f * static_cast<float>(grid.columns - 1)) * grid.spacingX;
            const float y = (0.5f * static_cast<float>(grid.rows - 1) - static_cast<float>(row)) * grid.spacingY;
            const float phase = 0.37f * static_cast<float>(index);
            const float dx = Sixteenths(grid.sway * std::sin(phase)), dy = Sixteenths(grid.sway * std::cos(phase));
            const float heading = std::round(40.0f * std::sin(phase));
            std::vector<SceneKey> keys = {TurnedKey(0, Sixteenths(x) + dx, Sixteenths(y) + dy, 30, heading, 20),
                                          TurnedKey(30, Sixteenths(x) - dx, Sixteenths(y) - dy, 30, heading + 180, -20, 30),
                                          TurnedKey(60, Sixteenths(x) + dx, Sixteenths(y) + dy, 30, heading + 360, 20)};
            keys[1].values[6] = keys[1].values[7] = keys[1].values[8] = 0.875f; // uniform, so normals stay true
            text += MovedObject(filePrefix + std::to_string(index % kImages) + ".lwo", keys);
        }
    return text;
}

// A distant light turning slowly and two point lights (with their flares)
// crossing in front of the objects, an ambient light, a camera 40 units
// from the objects looking at them.
std::string LightsAndCamera()
{
    return MovedLight("Sun", {TurnedKey(0, 0, 0, 0, 20, 30), TurnedKey(60, 0, 0, 0, -20, 30)},
                      "LightColor 255 240 220\nLgtIntensity 0.8\nLightType 0\n") +
           MovedLight("Lamp1", {PoseKey(0, -8, 3, 24), PoseKey(30, 8, -3, 24), PoseKey(60, -8, 3, 24)},
                      "LightColor 255 200 120\nLgtIntensity 0.7\nLightType 1\nFlareRingSize 0.1\n") +
           MovedLight("Lamp2", {PoseKey(0, 6, -4, 26), PoseKey(30, -6, 4, 26), PoseKey(60, 6, -4, 26)},
                      "LightColor 120 160 255\nLgtIntensity 0.7\nLightType 1\nFlareRingSize 0.1\n") +
           MovedCamera({PoseKey(0, 0, 0, -10)}, "ZoomFactor 3.2\n");
}

struct SceneFiles {
    std::string text;
    std::vector<DataFile> files;
};

// A longer line would be read in pieces and the scene would not be the one meant.
void RequireShortLines(const std::string &text)
{
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        if (end - start > 80)
            throw std::runtime_error("scene line too long: " + text.substr(start, end - start));
}

SceneFiles GridScene(const Grid &grid, const std::string &filePrefix, Bytes (*object)(int))
{
    SceneFiles scene{SceneHeader() + "AmbientColor 255 255 255\nAmbIntensity 0.15\n\n" +
                         GridObjects(grid, filePrefix) + LightsAndCamera(),
                     Images()};
    for (int i = 0; i < kImages; ++i)
        scene.files.push_back({filePrefix + std::to_string(i) + ".lwo", object(i)});
    return scene;
}

// 200 spheres in 400 draws: of 2,000 triangles each, 400,000 triangles.
template <int kBands, int kSegments>
SceneFiles SphereScene()
{
    return GridScene({20, 10, 1.5f, 1.3f, 0.2f}, "ball", SphereObject<kBands, kSegments>);
}

// Octahedra of 8 triangles, one draw each, filling the same part of the view
// however many there are: 2,000 in a 50 x 40 grid.
template <int kColumns, int kRows>
SceneFiles GemScene()
{
    const float spacing = 30.0f / kColumns;
    return GridScene({kColumns, kRows, spacing, 0.9166f * spacing, 0.133f * spacing}, "gem", OctahedronObject);
}

float FrameAt(int n)
{
    return std::fmod(kFrameStep * static_cast<float>(n), kCycleFrames);
}

template <typename Node, typename Visit>
void ForEach(Scene &scene, Visit visit)
{
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        if (Node *typed = NodeAs<Node>(node))
            visit(*typed);
}

// The direct side draws every object, so the engine must cull none: every
// box corner inside the view at every frame of the loop.
void RequireEveryObjectInView(Scene &scene)
{
    for (int n = 0; static_cast<float>(n) * kFrameStep < kCycleFrames; ++n) {
        UpdateScene(scene, FrameAt(n));
        const Matrix4 viewProjection = ViewProjection(*scene.activeCamera);
        ForEach<ObjectNode>(scene, [&](ObjectNode &object) {
            IsMeshVisible(object, viewProjection);
            for (const Vector4 &c : object.clipCorners)
                if (std::fabs(c.x) > c.w || std::fabs(c.y) > c.w || c.z <= 0 || c.z > c.w)
                    throw std::runtime_error(std::string("object out of view: ") + object.name);
        });
    }
}

// The engine's frame as a host draws it, finished.
class EngineFrame {
public:
    explicit EngineFrame(const SceneFiles &files) : scene_(files.text, files.files, kWidth, kHeight)
    {
        RequireShortLines(files.text);
        if (TheDisplay.Device == nullptr || scene_.scene == nullptr || scene_.scene->activeCamera == nullptr)
            throw std::runtime_error("no headless device or scene");
        RequireEveryObjectInView(*scene_.scene);
    }
    void Draw(int n)
    {
        scene_.Draw(FrameAt(n));
        glFinish();
    }
    Scene &scene() { return *scene_.scene; }
    std::vector<uint32_t> Pixels() { return scene_.device.ReadTarget(); }

private:
    PixelScene scene_;
};

// ---------------------------------------------------------------- direct OpenGL

const char kVertexSource[] = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_texCoord;
uniform mat4 u_world;
uniform mat4 u_viewProjection;
uniform vec2 u_pixel;
uniform bool u_lit;
uniform vec4 u_unlitColor;
uniform vec3 u_baseColor;
uniform vec4 u_materialDiffuse;
uniform vec3 u_sunColor;
uniform vec3 u_towardsSun;
uniform vec3 u_lampColor[2];
uniform vec4 u_lampPosition[2];
uniform vec3 u_lampAttenuation[2];
out vec4 v_color;
out vec2 v_texCoord;

vec3 Lamp(int i, vec3 position, vec3 normal)
{
    vec3 offset = u_lampPosition[i].xyz - position;
    float d = length(offset);
    if (d > u_lampPosition[i].w)
        return vec3(0.0);
    vec3 a = u_lampAttenuation[i];
    return u_lampColor[i] * max(dot(normal, offset / d), 0.0) / (a.x + a.y * d + a.z * d * d);
}

void main()
{
    vec4 world = u_world * vec4(a_position, 1.0);
    vec4 clip = u_viewProjection * world;
    // Rows stored top first, Direct3D's pixel centres, depth 0..w.
    gl_Position = vec4(clip.x + clip.w * u_pixel.x, -clip.y + clip.w * u_pixel.y, 2.0 * clip.z - clip.w, clip.w);
    v_texCoord = a_texCoord;
    if (!u_lit) {
        v_color = u_unlitColor;
        return;
    }
    vec3 normal = normalize(mat3(u_world) * a_normal);
    vec3 diffuse = u_sunColor * max(dot(normal, u_towardsSun), 0.0) + Lamp(0, world.xyz, normal) +
                   Lamp(1, world.xyz, normal);
    v_color = clamp(vec4(u_baseColor + u_materialDiffuse.rgb * diffuse, u_materialDiffuse.a), 0.0, 1.0);
}
)";

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct DrawnSurface {
    GLsizei count;
    const void *offset;
    GLuint texture;
    const D3DMATERIAL7 *material;
};

struct DrawnObject {
    const ObjectNode *node;
    GLuint vertexArray;
    std::vector<DrawnSurface> surfaces;
};

struct Flare {
    const LightNode *light;
    GLuint vertexArray;
    float color[4];
};

void ColorOf(D3DCOLOR color, float out[4])
{
    const int shifts[4] = {16, 8, 0, 24}; // 0xAARRGGBB
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>((color >> shifts[i]) & 0xFF) / 255.0f;
}

// row x column products of two row-vector matrices.
D3DMATRIX Product(const Matrix4 &a, const Matrix4 &b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out.m[r][c] += a.m[r * 4 + k] * b.m[k * 4 + c];
    return out;
}

// One level of a texture of the engine's, as Lock shows it.
struct TextureLevel {
    GLsizei width, height;
    std::vector<uint32_t> pixels;
};

// Every level of a texture of the engine's, through the layer alone.
std::vector<TextureLevel> ReadLevels(IDirectDrawSurface7 *surface)
{
    std::vector<TextureLevel> levels;
    for (IDirectDrawSurface7 *level = surface; level != nullptr;) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        level->GetSurfaceDesc(&desc);
        levels.push_back({static_cast<GLsizei>(desc.dwWidth), static_cast<GLsizei>(desc.dwHeight),
                          ReadSurface32(level)});
        // Lower levels belong to the texture: no reference to give back.
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        if (FAILED(level->GetAttachedSurface(&caps, &level)))
            level = nullptr;
    }
    return levels;
}

GLuint UploadTexture(const std::vector<TextureLevel> &levels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, levels[i].pixels.data());
    const bool mipmapped = levels.size() > 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

class DirectFrame {
public:
    explicit DirectFrame(Scene &scene)
        : scene_(scene), target_(kWidth, kHeight), program_(LinkProgram(kVertexSource, kModulatedTextureFragment))
    {
        // The layer's OpenGL state cache must not meet a direct call it did
        // not see: it forgets after the target and program were made, the
        // images are read through the layer before any other direct call,
        // and it forgets again at the end.
        ForgetLayerState();
        std::map<int16_t, std::vector<TextureLevel>> images;
        ForEach<ObjectNode>(scene, [&](const ObjectNode &object) {
            for (int16_t i = 0; i < object.surfaceCount; ++i)
                if (images.count(object.surfaces[i].texture) == 0)
                    images[object.surfaces[i].texture] = ReadLevels(TheTextureManager.entries[object.surfaces[i].texture].surface);
        });
        images[TheBuiltInTextures.FlareTexture] = ReadLevels(TheTextureManager.entries[TheBuiltInTextures.FlareTexture].surface);
        for (const auto &image : images)
            textures_[image.first] = UploadTexture(image.second);
        FindUniforms();
        ForEach<ObjectNode>(scene, [&](const ObjectNode &object) { objects_.push_back(Upload(object)); });
        ForEach<LightNode>(scene, [&](const LightNode &light) {
            if (light.lightType == 0)
                sun_ = &light;
            else
                flares_.push_back(UploadFlare(light));
        });
        if (sun_ == nullptr || flares_.size() != 2)
            throw std::runtime_error("the direct frame draws one distant and two point lights");
        ForgetLayerState();
    }

    ~DirectFrame()
    {
        glDeleteVertexArrays(static_cast<GLsizei>(arrays_.size()), arrays_.data());
        glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
        for (const auto &texture : textures_)
            glDeleteTextures(1, &texture.second);
        glDeleteProgram(program_);
    }

    void Draw(int)
    {
        target_.BindForOpaqueDrawing();
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, 0);
        SetFrameUniforms();
        DrawObjects();
        DrawFlares();
        glFinish();
    }

    std::vector<uint32_t> Pixels() const { return target_.Pixels(); }

private:
    void FindUniforms()
    {
        const auto at = [this](const char *name) { return glGetUniformLocation(program_, name); };
        world_ = at("u_world");
        viewProjection_ = at("u_viewProjection");
        lit_ = at("u_lit");
        unlitColor_ = at("u_unlitColor");
        baseColor_ = at("u_baseColor");
        materialDiffuse_ = at("u_materialDiffuse");
        sunColor_ = at("u_sunColor");
        towardsSun_ = at("u_towardsSun");
        lampColor_ = at("u_lampColor");
        lampPosition_ = at("u_lampPosition");
        lampAttenuation_ = at("u_lampAttenuation");
        glUseProgram(program_);
        glUniform2f(at("u_pixel"), 1.0f / kWidth, 1.0f / kHeight);
    }

    GLuint NewVertexArray(const void *vertices, size_t bytes, const void *indices, size_t indexBytes)
    {
        GLuint array = 0, buffers[2] = {};
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(indices != nullptr ? 2 : 1, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STATIC_DRAW);
        if (indices != nullptr) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indices, GL_STATIC_DRAW);
        }
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(offsetof(Vertex, nx)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void *>(offsetof(Vertex, u)));
        glBindVertexArray(0);
        arrays_.push_back(array);
        buffers_.insert(buffers_.end(), buffers, buffers + (indices != nullptr ? 2 : 1));
        return array;
    }

    // The object's loaded vertices and the index lists of its surfaces, one
    // after the other in one buffer.
    DrawnObject Upload(const ObjectNode &object)
    {
        std::vector<Vertex> vertices;
        for (int32_t i = 0; i < object.vertexCount; ++i) {
            const MeshVertex &v = object.vertices[i];
            vertices.push_back({v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v});
        }
        DrawnObject drawn{&object, 0, {}};
        std::vector<uint16_t> indices;
        for (int16_t i = 0; i < object.surfaceCount; ++i) {
            const Surface &surface = object.surfaces[i];
            if (surface.material == nullptr || surface.texture == 0 || surface.hasMap2 != 0)
                throw std::runtime_error("the direct frame draws surfaces with a material and one texture");
            drawn.surfaces.push_back({surface.indexCount, reinterpret_cast<const void *>(indices.size() * 2),
                                      textures_.at(surface.texture), surface.material});
            indices.insert(indices.end(), surface.indices.get(), surface.indices.get() + surface.indexCount);
        }
        drawn.vertexArray = NewVertexArray(vertices.data(), vertices.size() * sizeof(Vertex), indices.data(),
                                           indices.size() * 2);
        return drawn;
    }

    Flare UploadFlare(const LightNode &light)
    {
        std::vector<Vertex> corners;
        for (const D3DLVERTEX &c : light.flareQuad)
            corners.push_back({c.x, c.y, c.z, 0, 0, 0, c.tu, c.tv});
        Flare flare{&light, NewVertexArray(corners.data(), corners.size() * sizeof(Vertex), nullptr, 0), {}};
        ColorOf(light.flareQuad[0].color, flare.color);
        return flare;
    }

    // Camera and lights as the engine's update left them for this frame.
    void SetFrameUniforms()
    {
        const CameraNode &camera = *scene_.activeCamera;
        const D3DMATRIX viewProjection = Product(camera.transform, camera.projection);
        glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, &viewProjection._11);
        const D3DLIGHT7 &sun = sun_->d3dLight;
        const D3DVECTOR &d = sun.dvDirection;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        glUniform3f(sunColor_, sun.dcvDiffuse.r, sun.dcvDiffuse.g, sun.dcvDiffuse.b);
        glUniform3f(towardsSun_, -d.x / length, -d.y / length, -d.z / length);
        float colors[2][3], positions[2][4], attenuations[2][3];
        for (int i = 0; i < 2; ++i) {
            const D3DLIGHT7 &lamp = flares_[i].light->d3dLight;
            const float color[3] = {lamp.dcvDiffuse.r, lamp.dcvDiffuse.g, lamp.dcvDiffuse.b};
            const float position[4] = {lamp.dvPosition.x, lamp.dvPosition.y, lamp.dvPosition.z, lamp.dvRange};
            const float attenuation[3] = {lamp.dvAttenuation0, lamp.dvAttenuation1, lamp.dvAttenuation2};
            std::memcpy(colors[i], color, sizeof color);
            std::memcpy(positions[i], position, sizeof position);
            std::memcpy(attenuations[i], attenuation, sizeof attenuation);
        }
        glUniform3fv(lampColor_, 2, colors[0]);
        glUniform4fv(lampPosition_, 2, positions[0]);
        glUniform3fv(lampAttenuation_, 2, attenuations[0]);
        glUniform1i(lit_, 1);
    }

    void SetMaterial(const D3DMATERIAL7 &material)
    {
        const uint32_t ambient = SceneAmbientColor(scene_);
        const float scene[3] = {static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(ambient & 0xFF) / 255.0f};
        glUniform3f(baseColor_, material.dcvEmissive.r + material.dcvAmbient.r * scene[0],
                    material.dcvEmissive.g + material.dcvAmbient.g * scene[1],
                    material.dcvEmissive.b + material.dcvAmbient.b * scene[2]);
        glUniform4f(materialDiffuse_, material.dcvDiffuse.r, material.dcvDiffuse.g, material.dcvDiffuse.b,
                    material.dcvDiffuse.a);
    }

    void DrawObjects()
    {
        const D3DMATERIAL7 *material = nullptr;
        GLuint texture = 0;
        for (const DrawnObject &object : objects_) {
            glUniformMatrix4fv(world_, 1, GL_FALSE, object.node->world.m);
            glBindVertexArray(object.vertexArray);
            for (const DrawnSurface &surface : object.surfaces) {
                if (surface.material != material) {
                    SetMaterial(*surface.material);
                    material = surface.material;
                }
                if (surface.texture != texture) {
                    glBindTexture(GL_TEXTURE_2D, surface.texture);
                    texture = surface.texture;
                }
                glDrawElements(GL_TRIANGLES, surface.count, GL_UNSIGNED_SHORT, surface.offset);
            }
        }
    }

    // Unlit, added to the frame, hidden by the objects without hiding anything.
    void DrawFlares()
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        glUniform1i(lit_, 0);
        glBindTexture(GL_TEXTURE_2D, textures_.at(TheBuiltInTextures.FlareTexture));
        for (const Flare &flare : flares_) {
            glUniformMatrix4fv(world_, 1, GL_FALSE, flare.light->world.m);
            glUniform4fv(unlitColor_, 1, flare.color);
            glBindVertexArray(flare.vertexArray);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    Scene &scene_;
    DirectTarget target_;
    GLuint program_;
    GLint world_ = -1, viewProjection_ = -1, lit_ = -1, unlitColor_ = -1, baseColor_ = -1, materialDiffuse_ = -1;
    GLint sunColor_ = -1, towardsSun_ = -1, lampColor_ = -1, lampPosition_ = -1, lampAttenuation_ = -1;
    std::vector<DrawnObject> objects_;
    const LightNode *sun_ = nullptr;
    std::vector<Flare> flares_;
    std::map<int16_t, GLuint> textures_;
    std::vector<GLuint> arrays_, buffers_;
};

// How far the two pictures of one frame are apart: the share of pixels
// with a channel more than 8 apart, in percent.
double DifferingPixelsPercent(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 8) {
                ++differing;
                break;
            }
    return 100.0 * static_cast<double>(differing) / static_cast<double>(a.size());
}

// Processor time per frame of the scene update alone, the part of the
// engine's frame that the direct side reads instead of computing.
double UpdateCpuMilliseconds(Scene &scene)
{
    constexpr int kFrames = 100;
    const double start = SideTime::ProcessSeconds();
    for (int n = 0; n < kFrames; ++n)
        UpdateScene(scene, FrameAt(n));
    return (SideTime::ProcessSeconds() - start) / kFrames * 1000.0;
}

void LayerAgainstDirect(benchmark::State &state, SceneFiles (*build)())
{
    EngineFrame engine(build());
    DirectFrame direct(engine.scene());
    engine.Draw(7);
    direct.Draw(7);
    state.counters["differing_pixels_pct"] = DifferingPixelsPercent(engine.Pixels(), direct.Pixels());
    ForgetLayerState();
    CompareFrames(state, [&](int n) { engine.Draw(n); }, [&](int n) { direct.Draw(n); });
    state.counters["update_cpu_ms"] = UpdateCpuMilliseconds(engine.scene());
}

// The aims: 200 x 2,000 triangles and 2,000 x 8 within 1.10 of direct
// OpenGL. The other sizes show how the cost grows with triangles (200
// objects of 480, 2,000 and 8,000) and with draw calls (500, 2,000 and 8,000
// objects of 8 triangles).
BENCHMARK_CAPTURE(LayerAgainstDirect, 200x2000Triangles, SphereScene<26, 40>)
    ->Name("RenderFrameAgainstDirectGL/200x2000Triangles")->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK_CAPTURE(LayerAgainstDirect, 2000x8Triangles, GemScene<50, 40>)
    ->Name("RenderFrameAgainstDirectGL/2000x8Triangles")->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK_CAPTURE(LayerAgainstDirect, 200x480Triangles, SphereScene<13, 20>)
    ->Name("RenderFrameScaling/200x480Triangles")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(LayerAgainstDirect, 200x8000Triangles, SphereScene<51, 80>)
    ->Name("RenderFrameScaling/200x8000Triangles")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(LayerAgainstDirect, 500x8Triangles, GemScene<25, 20>)
    ->Name("RenderFrameScaling/500x8Triangles")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(LayerAgainstDirect, 8000x8Triangles, GemScene<100, 80>)
    ->Name("RenderFrameScaling/8000x8Triangles")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---------------------------------------------------------------- allocations

// 1,000 frames of the sphere scene after a few that warm every cache: the
// allocations of the whole program, and apart from them those the OpenGL
// driver made inside the draw calls (AllocationCounter.h). The engine's own
// (own_allocs_per_iter) must be none.
void BM_RenderFrameHeapAllocations(benchmark::State &state)
{
    EngineFrame engine(SphereScene<26, 40>());
    WatchOpenGlDriver();
    int n = 0;
    for (; n < 3; ++n)
        engine.Draw(n);
    const uint64_t before = HeapAllocations(), driverBefore = DriverHeapAllocations();
    for (auto _ : state)
        engine.Draw(n++);
    ReportAllocationsBesideDriver(state, before, driverBefore);
}
BENCHMARK(BM_RenderFrameHeapAllocations)->Unit(benchmark::kMillisecond)->Iterations(1000);

// ---------------------------------------------------------------- the update alone

// nulls - 5 nulls on five-key spline loops, every third one parented to an
// earlier one; two distant and two point lights, one of them parented; a
// camera aiming at a null.
SceneFiles NodeScene(int nodes)
{
    std::string text = SceneHeader();
    for (int i = 0; i < nodes - 5; ++i) {
        std::vector<SceneKey> keys;
        for (int k = 0; k < 5; ++k) {
            const float a = 0.7f * static_cast<float>(i + k);
            SceneKey key = TurnedKey(30 * k, Sixteenths(std::sin(a)), Sixteenths(std::cos(a)), 0.125f * k, 90.0f * k,
                                     std::round(10.0f * std::sin(a)), 5.0f * k);
            key.values[6] = key.values[7] = key.values[8] = Sixteenths(1.0f + 0.25f * std::cos(a));
            key.tension = 0.25f * static_cast<float>(k % 3) - 0.25f;
            key.continuity = 0.125f * static_cast<float>(k % 2);
            key.bias = 0.25f * static_cast<float>(k % 4) - 0.5f;
            keys.push_back(key);
        }
        keys.back().values = keys.front().values;
        const std::string parent = i % 3 == 2 ? "ParentObject " + std::to_string(i / 2 + 1) + "\n" : "";
        text += MovedNull("N" + std::to_string(i), keys, parent);
    }
    for (int i = 0; i < 2; ++i) {
        text += MovedLight("Sun" + std::to_string(i), {TurnedKey(0, 0, 0, 0, 0, 20), TurnedKey(120, 0, 0, 0, 360, 20)},
                           "LightColor 255 255 255\nLgtIntensity 0.5\nLightType 0\n");
        text += MovedLight("Lamp" + std::to_string(i), {PoseKey(0, -5, 0, 5), PoseKey(60, 5, 0, 5), PoseKey(120, -5, 0, 5)},
                           "LightColor 255 200 100\nLgtIntensity 1\nLightType 1\n" +
                               std::string(i == 1 ? "ParentObject 10\n" : ""));
    }
    text += MovedCamera({PoseKey(0, 0, 2, -20), PoseKey(60, 5, 2, -18), PoseKey(120, 0, 2, -20)},
                        "TargetObject 1\nZoomFactor 3.2\n");
    return {text, {}};
}

// EvaluateMotions and UpdateHierarchy: the aim is 1,000 nodes; 250 and
// 4,000 show how the cost grows with the nodes.
void BM_SceneUpdate(benchmark::State &state)
{
    const SceneFiles files = NodeScene(static_cast<int>(state.range(0)));
    RequireShortLines(files.text);
    PixelScene loaded(files.text, files.files);
    Scene &scene = *loaded.scene;
    int nodes = 0;
    for (SceneNode *node = scene.firstNode->next; node != nullptr; node = node->next)
        ++nodes;
    float frame = 0;
    const uint64_t before = HeapAllocations();
    for (auto _ : state) {
        UpdateScene(scene, frame);
        frame = std::fmod(frame + 0.37f, 120.0f);
    }
    ReportAllocations(state, before);
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_SceneUpdate)->ArgName("nodes")->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

} // namespace
