#include "tools/import/ObjectWriter.h"

#include "tools/import/ImageWriter.h"
#include "tools/import/TextureProjection.h"
#include "tools/import/WrittenNames.h"
#include "tools/obj2lwob/LwobObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace {

// Bytes a part's file may spend on each surface it uses besides the name
// (SRFS entry, SURF chunk with colour, flags and an image map).
constexpr size_t kSurfaceBytes = 192;
constexpr size_t kFileHeaderBytes = 12 + 3 * 8;
// The mean colour of the texels a surface's coordinates cover is taken on
// the image scaled to at most this many pixels a side, which bounds the
// work per triangle.
constexpr int kCoverageSide = 64;

struct SurfacePlan {
    std::string name;
    uint8_t color[3] = {200, 200, 200};
    uint16_t flags = kSmoothFlag;
    std::optional<ProjectionFit> map;
    std::string image;
};

struct Part {
    std::vector<uint32_t> points;    // the mesh's point of every part point
    std::vector<uint32_t> corners;   // three part points per triangle
    std::vector<uint32_t> surfaces;  // the mesh surface of every triangle
    std::vector<uint32_t> surfaceTriangles; // triangles per mesh surface
    size_t surfacesUsed = 0;
    size_t nameBytes = 0;
    std::unordered_map<uint64_t, uint32_t> index; // (surface, mesh point) -> part point

    size_t Bytes() const
    {
        return kFileHeaderBytes + 12 * points.size() + 10 * (corners.size() / 3) +
               surfacesUsed * kSurfaceBytes + nameBytes;
    }
};

std::string MeshLabel(const ImportMesh &mesh, size_t index)
{
    return "mesh " + (mesh.name.empty() ? "#" + std::to_string(index) : mesh.name);
}

uint8_t ColorByte(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// Unique, printable surface names; a surface for triangles whose surface
// index names none is added after the mesh's own when needed.
std::vector<SurfacePlan> PlanSurfaces(const ImportMesh &mesh, bool needDefault)
{
    std::vector<SurfacePlan> plans;
    UniqueNames names(false);
    for (size_t s = 0; s < mesh.surfaces.size(); ++s) {
        const ImportSurface &surface = mesh.surfaces[s];
        SurfacePlan plan;
        plan.name = names.Take(CleanName(surface.name, 40, "Surface"), 40);
        for (int c = 0; c < 3; ++c)
            plan.color[c] = ColorByte(surface.color[c]);
        if (surface.doubleSided)
            plan.flags |= kDoubleSidedFlag;
        if (surface.additive)
            plan.flags |= kAdditiveFlag;
        plans.push_back(plan);
    }
    if (needDefault) {
        SurfacePlan plan;
        plan.name = names.Take("Default", 40);
        plans.push_back(plan);
    }
    return plans;
}

// The points one surface's triangles use, each once, with their coordinates.
void SurfacePoints(const ImportMesh &mesh, const std::vector<uint32_t> &triangles, std::vector<ImportVec3> &points,
                   std::vector<ImportVec2> &uvs)
{
    std::vector<bool> seen(mesh.points.size(), false);
    for (uint32_t t : triangles) {
        const ImportMesh::Triangle &triangle = mesh.triangles[t];
        for (uint32_t p : {triangle.a, triangle.b, triangle.c}) {
            if (seen[p])
                continue;
            seen[p] = true;
            points.push_back(mesh.points[p]);
            if (!mesh.uvs.empty())
                uvs.push_back(mesh.uvs[p]);
        }
    }
}

// The texels a triangle covers in an image of width x height, given in
// texel units (x right, y down, the image repeating): those whose centres
// lie inside it, or the one under its centre when it covers none. A
// triangle wider or taller than the image covers its texels about evenly:
// addWhole takes the whole image, counted once per image's area the
// triangle covers.
template <typename Add, typename AddWhole>
void CoveredTexels(double x[3], double y[3], int width, int height, Add add, AddWhole addWhole)
{
    const double area = 0.5 * std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
    double left = std::min({x[0], x[1], x[2]}), right = std::max({x[0], x[1], x[2]});
    double top = std::min({y[0], y[1], y[2]}), bottom = std::max({y[0], y[1], y[2]});
    // Past 1e9 texels a double no longer tells texels apart.
    if (!std::isfinite(area) || !(std::fabs(left) < 1e9 && std::fabs(right) < 1e9 && std::fabs(top) < 1e9 &&
                                  std::fabs(bottom) < 1e9))
        return;
    if (right - left > width || bottom - top > height) {
        addWhole(area / (static_cast<double>(width) * height));
        return;
    }
    // Moved by whole repeats to start within the image.
    const double shiftX = width * std::floor(left / width), shiftY = height * std::floor(top / height);
    for (int c = 0; c < 3; ++c) {
        x[c] -= shiftX;
        y[c] -= shiftY;
    }
    left -= shiftX, right -= shiftX, top -= shiftY, bottom -= shiftY;
    auto side = [&](int a, int b, double px, double py) {
        return (x[b] - x[a]) * (py - y[a]) - (y[b] - y[a]) * (px - x[a]);
    };
    auto texel = [&](double px, double py) {
        add(std::clamp(static_cast<int>(px), 0, 2 * width - 1) % width,
            std::clamp(static_cast<int>(py), 0, 2 * height - 1) % height);
    };
    bool any = false;
    for (double py = std::floor(top) + 0.5; py <= bottom; py += 1.0)
        for (double px = std::floor(left) + 0.5; px <= right; px += 1.0) {
            const double a = side(0, 1, px, py), b = side(1, 2, px, py), c = side(2, 0, px, py);
            if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) {
                texel(px, py);
                any = true;
            }
        }
    if (!any)
        texel((x[0] + x[1] + x[2]) / 3, (y[0] + y[1] + y[2]) / 3);
}

// The mean colour of the image's texels the surface's triangles cover
// through their texture coordinates (repeats wrapped), each texel counted
// once per triangle over it; 0 to 1.
std::array<double, 3> MeanCoveredColor(const ImportImage &image, const ImportMesh &mesh,
                                       const std::vector<uint32_t> &triangles)
{
    const ImageSize size{std::min(image.width, kCoverageSide), std::min(image.height, kCoverageSide)};
    const std::vector<uint8_t> rgb = size.width == image.width && size.height == image.height
                                         ? image.rgb
                                         : ResizeImage(image.rgb, image.width, image.height, size.width, size.height);
    double whole[3] = {0, 0, 0};
    for (size_t i = 0; i < rgb.size(); ++i)
        whole[i % 3] += rgb[i];
    const double pixels = static_cast<double>(size.width) * size.height;
    double sum[3] = {0, 0, 0};
    double count = 0;
    for (uint32_t t : triangles) {
        const ImportMesh::Triangle &triangle = mesh.triangles[t];
        double x[3], y[3];
        const uint32_t corners[3] = {triangle.a, triangle.b, triangle.c};
        for (int c = 0; c < 3; ++c) {
            x[c] = mesh.uvs[corners[c]].u * size.width;
            y[c] = (1.0 - mesh.uvs[corners[c]].v) * size.height; // v = 0 is the bottom row
        }
        CoveredTexels(
            x, y, size.width, size.height,
            [&](int px, int py) {
                const size_t at = (static_cast<size_t>(py) * size.width + px) * 3;
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[at + c];
                count += 1;
            },
            [&](double times) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += whole[c] * times;
                count += pixels * times;
            });
    }
    std::array<double, 3> mean;
    for (int c = 0; c < 3; ++c)
        mean[c] = count > 0 ? sum[c] / count / 255.0 : whole[c] / pixels / 255.0;
    return mean;
}

void PlanMap(const ImportScene &scene, const ImportMesh &mesh, const std::string &label,
             const std::vector<std::string> &imageNames, const std::vector<uint32_t> &triangles, SurfacePlan &plan,
             int image, std::vector<std::string> &warnings)
{
    if (image < 0)
        return;
    if (static_cast<size_t>(image) >= scene.images.size() || static_cast<size_t>(image) >= imageNames.size() ||
        imageNames[static_cast<size_t>(image)].empty()) {
        warnings.push_back(label + ", surface " + plan.name + ": its image was not written; no texture");
        return;
    }
    plan.image = imageNames[static_cast<size_t>(image)];
    std::vector<ImportVec3> points;
    std::vector<ImportVec2> uvs;
    SurfacePoints(mesh, triangles, points, uvs);
    if (mesh.uvs.size() != mesh.points.size()) {
        plan.map = BoundingBoxProjection(points);
        warnings.push_back(label + ", surface " + plan.name +
                           ": textured without texture coordinates; planar map over its bounding box along " +
                           MapAxisName(plan.map->axis));
        return;
    }
    plan.map = FitProjection(points, uvs);
    if (plan.map->rmsError <= kProjectionWarningError)
        return;
    // The image would land on the wrong parts of the surface (black blocks,
    // a dark body): its mean colour there instead, tinted as the image was.
    const ImportImage &source = scene.images[static_cast<size_t>(image)];
    const std::array<double, 3> mean = MeanCoveredColor(source, mesh, triangles);
    std::string colour;
    for (int c = 0; c < 3; ++c) {
        plan.color[c] = ColorByte(static_cast<float>(mean[c] * plan.color[c] / 255.0));
        colour += (c == 0 ? "" : ", ") + std::to_string(plan.color[c]);
    }
    warnings.push_back(label + ", surface " + plan.name + ": no projection reproduces its texture coordinates (best " +
                       MapKindName(plan.map->kind) + " along " + MapAxisName(plan.map->axis) +
                       ", root-mean-square difference " + Number(plan.map->rmsError) + " of the image, above " +
                       Number(kProjectionWarningError) + "); instead of image " + plan.image +
                       " it takes the mean colour of the texels they cover (" + colour + ")");
    plan.map.reset();
    plan.image.clear();
}

// Triangles in surface order, each surface's in source order, packed into
// parts: a part ends before a triangle that would take it past 16,384
// points, a surface past 10,922 triangles, or the file past 524,288 bytes.
// A point used by several surfaces is repeated for each, as LightWave does,
// so that each surface's texture coordinates are its own.
std::vector<Part> Split(const ImportMesh &mesh, const std::vector<std::vector<uint32_t>> &bySurface,
                        const std::vector<SurfacePlan> &plans)
{
    std::vector<Part> parts;
    auto fresh = [&] {
        parts.emplace_back();
        parts.back().surfaceTriangles.assign(plans.size(), 0);
    };
    fresh();
    for (uint32_t s = 0; s < bySurface.size(); ++s) {
        for (uint32_t t : bySurface[s]) {
            const ImportMesh::Triangle &triangle = mesh.triangles[t];
            const uint32_t corners[3] = {triangle.a, triangle.b, triangle.c};
            auto newPoints = [&](const Part &part) {
                size_t count = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint64_t key = (static_cast<uint64_t>(s) << 32) | corners[c];
                    if (part.index.count(key) == 0)
                        ++count;
                }
                return count;
            };
            {
                const Part &part = parts.back();
                const size_t added = newPoints(part);
                const bool newSurface = part.surfaceTriangles[s] == 0;
                const size_t bytes = part.Bytes() + 12 * added + 10 +
                                     (newSurface ? kSurfaceBytes + 2 * plans[s].name.size() + 4 : 0);
                if (!part.corners.empty() && (part.points.size() + added > kObjectPointLimit ||
                                              part.surfaceTriangles[s] + 1 > kSurfaceTriangleLimit ||
                                              bytes > kObjectFileLimit))
                    fresh();
            }
            Part &part = parts.back();
            if (part.surfaceTriangles[s] == 0) {
                ++part.surfacesUsed;
                part.nameBytes += 2 * plans[s].name.size() + 4;
            }
            ++part.surfaceTriangles[s];
            for (int c = 0; c < 3; ++c) {
                const uint64_t key = (static_cast<uint64_t>(s) << 32) | corners[c];
                auto found = part.index.find(key);
                if (found == part.index.end()) {
                    found = part.index.emplace(key, static_cast<uint32_t>(part.points.size())).first;
                    part.points.push_back(corners[c]);
                }
                part.corners.push_back(found->second);
            }
            part.surfaces.push_back(s);
        }
    }
    if (parts.back().corners.empty())
        parts.pop_back();
    return parts;
}

// One part as an object file, its points taken from positions (the mesh's
// points or its morph target).
std::vector<uint8_t> PartFile(const Part &part, const std::vector<ImportVec3> &positions,
                              const std::vector<SurfacePlan> &plans)
{
    // The surfaces the part uses, in descending name order: a name that
    // begins another comes after it, so each SURF chunk finds its own
    // surface (the engine gives a description to the last surface whose
    // name begins with the described name).
    std::vector<uint32_t> used;
    for (uint32_t s = 0; s < part.surfaceTriangles.size(); ++s)
        if (part.surfaceTriangles[s] != 0)
            used.push_back(s);
    std::sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return plans[a].name > plans[b].name; });
    std::vector<uint16_t> number(plans.size(), 0);
    for (size_t i = 0; i < used.size(); ++i)
        number[used[i]] = static_cast<uint16_t>(i + 1);

    LwobObject object;
    for (uint32_t p : part.points)
        object.points.push_back({positions[p].x, positions[p].y, positions[p].z});
    for (size_t t = 0; t < part.surfaces.size(); ++t)
        object.triangles.push_back({static_cast<uint16_t>(part.corners[3 * t]),
                                    static_cast<uint16_t>(part.corners[3 * t + 1]),
                                    static_cast<uint16_t>(part.corners[3 * t + 2]), number[part.surfaces[t]]});
    for (uint32_t s : used) {
        const SurfacePlan &plan = plans[s];
        LwobSurface surface;
        surface.name = plan.name;
        std::copy(plan.color, plan.color + 3, surface.color);
        surface.smooth = true;
        surface.flags = plan.flags;
        if (plan.map) {
            ImageMap map;
            map.kind = plan.map->kind;
            map.axis = plan.map->axis;
            map.size = plan.map->size;
            map.center = plan.map->center;
            map.image = plan.image;
            map.wrapWidth = plan.map->wrapWidth;
            map.wrapHeight = plan.map->wrapHeight;
            surface.map = map;
        }
        object.surfaces.push_back(surface);
    }
    return WriteLwob(object);
}

std::string FallbackName(const ImportScene &scene, size_t meshIndex)
{
    const ImportMesh &mesh = scene.meshes[meshIndex];
    if (!mesh.name.empty())
        return mesh.name;
    for (const ImportNode &node : scene.nodes)
        if (node.kind == ImportNodeKind::Mesh && node.mesh == static_cast<int>(meshIndex) && !node.name.empty())
            return node.name;
    return "mesh";
}

} // namespace

std::vector<MeshObjects> WriteObjects(const ImportScene &scene, std::vector<WrittenFile> &files,
                                      std::vector<std::string> &warnings)
{
    return WriteObjects(scene, ImageFileNames(scene), files, warnings);
}

std::vector<MeshObjects> WriteObjects(const ImportScene &scene, const std::vector<std::string> &imageNames,
                                      std::vector<WrittenFile> &files, std::vector<std::string> &warnings)
{
    std::vector<MeshObjects> result(scene.meshes.size());
    UniqueNames fileNames(true);
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ImportMesh &mesh = scene.meshes[m];
        const std::string label = MeshLabel(mesh, m);

        // Triangles by surface; those naming no surface go to an added one.
        const size_t surfaceCount = mesh.surfaces.size();
        std::vector<std::vector<uint32_t>> bySurface(surfaceCount + 1);
        // A triangle with a corner twice has no area and is dropped
        // unannounced; one naming a point the mesh lacks is a loss.
        size_t outside = 0;
        for (uint32_t t = 0; t < mesh.triangles.size(); ++t) {
            const ImportMesh::Triangle &triangle = mesh.triangles[t];
            const size_t count = mesh.points.size();
            if (triangle.a >= count || triangle.b >= count || triangle.c >= count) {
                ++outside;
                continue;
            }
            if (triangle.a == triangle.b || triangle.b == triangle.c || triangle.a == triangle.c)
                continue;
            bySurface[triangle.surface < surfaceCount ? triangle.surface : surfaceCount].push_back(t);
        }
        if (outside != 0)
            warnings.push_back(label + ": " + std::to_string(outside) + (outside == 1 ? " triangle" : " triangles") +
                               " dropped (a point index beyond its points)");
        const bool needDefault = !bySurface[surfaceCount].empty();
        if (!needDefault)
            bySurface.pop_back();
        else if (surfaceCount != 0)
            warnings.push_back(label + ": " + std::to_string(bySurface[surfaceCount].size()) +
                               " triangles name no surface; they get a grey one");

        std::vector<SurfacePlan> plans = PlanSurfaces(mesh, needDefault);
        for (size_t s = 0; s < surfaceCount; ++s)
            if (!bySurface[s].empty())
                PlanMap(scene, mesh, label, imageNames, bySurface[s], plans[s], mesh.surfaces[s].image, warnings);

        const std::vector<Part> parts = Split(mesh, bySurface, plans);
        if (parts.empty()) {
            warnings.push_back(label + ": no triangles; its nodes become nulls");
            continue;
        }
        if (parts.size() > 1)
            warnings.push_back(label + ": split into " + std::to_string(parts.size()) +
                               " objects (at most 16,384 points, 10,922 triangles per surface and 524,288 bytes each)");
        bool morphs = !mesh.morphTarget.empty();
        if (morphs && mesh.morphTarget.size() != mesh.points.size()) {
            warnings.push_back(label + ": morph target has " + std::to_string(mesh.morphTarget.size()) +
                               " points, the mesh " + std::to_string(mesh.points.size()) + "; morph dropped");
            morphs = false;
        }
        const std::string stem = ShortStem(FallbackName(scene, m), "mesh");
        for (const Part &part : parts) {
            const std::string name = fileNames.TakeFile(stem, "lwo");
            files.push_back({name, PartFile(part, mesh.points, plans)});
            result[m].parts.push_back(name);
        }
        if (morphs) {
            for (const Part &part : parts) {
                const std::string name = fileNames.TakeFile(stem, "lwo");
                files.push_back({name, PartFile(part, mesh.morphTarget, plans)});
                result[m].morphTargets.push_back(name);
            }
        }
    }
    return result;
}
