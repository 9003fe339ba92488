// The demo's objects before they become LightWave object files: points,
// triangles and the surfaces that describe how each part is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace democontent {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalized(Vec3 a);

// Surface flag bits the engine acts on, plus LightWave's smoothing bit
// (any non-zero flag word gives smooth shading).
constexpr uint16_t kSmooth = 0x0004;
constexpr uint16_t kNoLighting = 0x0080;
constexpr uint16_t kDoubleSided = 0x0100;
constexpr uint16_t kAdditive = 0x0200;

// Texture flag bits: the projection axis, and drawing in the blended pass.
constexpr uint16_t kAxisX = 0x0001;
constexpr uint16_t kAxisY = 0x0002;
constexpr uint16_t kAxisZ = 0x0004;
constexpr uint16_t kBlended = 0x0020;

enum class Projection { Planar, Cylindrical, Spherical };

struct ImageMap {
    Projection projection = Projection::Planar;
    uint16_t flags = kAxisZ;
    Vec3 size{1, 1, 1};
    Vec3 center{};
    float wrapWidth = 1.0f;
    float wrapHeight = 1.0f;
    std::string image; // 8.3 file name
};

struct SurfaceStyle {
    std::string name;
    uint8_t red = 200, green = 200, blue = 200;
    uint16_t flags = kSmooth;
    std::optional<ImageMap> colorMap;      // texture stage 0
    std::optional<ImageMap> luminosityMap; // texture stage 1, added
    float textureOpacity = 1.0f;           // below 1: see-through when blended
};

struct Triangle {
    int32_t a, b, c;
    int16_t surface; // 1-based
};

struct Mesh {
    std::vector<Vec3> points;
    std::vector<Triangle> triangles;
    std::vector<SurfaceStyle> surfaces;

    // The 1-based number of a new surface.
    int16_t AddSurface(const SurfaceStyle &style);
    int32_t AddPoint(Vec3 point);
    // A triangle that faces outward: turned round when its normal points
    // against outward (LightWave's front faces run clockwise seen from the
    // front). Degenerate triangles keep their order.
    void AddFacing(int32_t a, int32_t b, int32_t c, int16_t surface, Vec3 outward);
    // Another mesh's points and triangles, moved by offset, on one surface.
    void Append(const Mesh &other, Vec3 offset, int16_t surface);
};

// What keeps the engine's object loader from reading the mesh, or empty:
// too many points, no triangles, a surface with too many triangles, bad
// indices or surface numbers, names that do not fit.
std::string LoaderLimitProblem(const Mesh &mesh);

} // namespace democontent
