/*
 * Vector helpers, the mesh building methods, and LoaderLimitProblem, which checks a finished mesh
 * against the engine loader's limits. Surfaces are numbered from 1 because AddSurface returns the
 * new size, and both Append and the checks rely on that numbering.
 */
#include "tools/democontent/Mesh.h"

#include "scene/Mesh.h"
#include "scene/ObjectFile.h"

#include <cmath>

namespace democontent {

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(Vec3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}

Vec3 Normalized(Vec3 a)
{
    float length = Length(a);
    // A zero-length vector comes back unchanged instead of dividing by zero.
    return length > 0 ? a * (1.0f / length) : a;
}

int16_t Mesh::AddSurface(const SurfaceStyle &style)
{
    surfaces.push_back(style);
    // Returns the size after the push, so the first surface is 1, matching Triangle.surface.
    return static_cast<int16_t>(surfaces.size());
}

int32_t Mesh::AddPoint(Vec3 point)
{
    points.push_back(point);
    return static_cast<int32_t>(points.size() - 1);
}

void Mesh::AddFacing(int32_t a, int32_t b, int32_t c, int16_t surface, Vec3 outward)
{
    // Example: a (0,0,0), b (1,0,0), c (0,1,0) give the normal (0,0,1). With outward (0,0,-1) the
    // dot product is -1, so the triangle is stored as a, c, b. A dot product of exactly 0 keeps
    // the given order.
    Vec3 normal = Cross(points[b] - points[a], points[c] - points[a]);
    if (Dot(normal, outward) < 0)
        triangles.push_back({a, c, b, surface});
    else
        triangles.push_back({a, b, c, surface});
}

void Mesh::Append(const Mesh &other, Vec3 offset, int16_t surface)
{
    // Indices of the other mesh are shifted by the current point count. With 10 points already
    // present, triangle (0,1,2) becomes (10,11,12). The other mesh's surfaces are not copied;
    // every appended triangle gets the surface passed in.
    auto base = static_cast<int32_t>(points.size());
    for (Vec3 point : other.points)
        points.push_back(point + offset);
    for (const Triangle &t : other.triangles)
        triangles.push_back({t.a + base, t.b + base, t.c + base, surface});
}

// Checks run in order and the first failure's message is returned, so a mesh with several problems
// reports only one.
std::string LoaderLimitProblem(const Mesh &mesh)
{
    if (mesh.points.empty() || mesh.points.size() > static_cast<size_t>(kMaxObjectVertices))
        return "the object has " + std::to_string(mesh.points.size()) + " points; the engine reads 1 to " +
               std::to_string(kMaxObjectVertices);
    if (mesh.triangles.empty())
        return "the object has no triangles";
    if (mesh.surfaces.empty())
        return "the object has no surfaces";
    // Triangle counts per surface, where surface s is counted at index s - 1.
    std::vector<size_t> perSurface(mesh.surfaces.size());
    for (const Triangle &t : mesh.triangles) {
        for (int32_t index : {t.a, t.b, t.c})
            if (index < 0 || static_cast<size_t>(index) >= mesh.points.size())
                return "a triangle names point " + std::to_string(index) + ", which does not exist";
        if (t.surface < 1 || static_cast<size_t>(t.surface) > mesh.surfaces.size())
            return "a triangle names surface " + std::to_string(t.surface) + ", which does not exist";
        ++perSurface[static_cast<size_t>(t.surface - 1)];
    }
    for (size_t s = 0; s < mesh.surfaces.size(); ++s) {
        const SurfaceStyle &style = mesh.surfaces[s];
        if (perSurface[s] > static_cast<size_t>(kMaxSurfaceTriangles))
            return "surface " + style.name + " has " + std::to_string(perSurface[s]) +
                   " triangles; the engine draws at most " + std::to_string(kMaxSurfaceTriangles) + " per surface";
        if (style.name.empty() || style.name.size() > kMaxSurfaceNameLength)
            return "surface name \"" + style.name + "\" is empty or too long";
        // Only the length is checked: a name of 1 to 12 characters passes, whatever its form.
        for (const std::optional<ImageMap> &map : {style.colorMap, style.luminosityMap})
            if (map && (map->image.empty() || map->image.size() > 12))
                return "surface " + style.name + " names the image \"" + (map ? map->image : "") +
                       "\", which is not an 8.3 file name";
    }
    return {};
}

} // namespace democontent
