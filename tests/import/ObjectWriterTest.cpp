// The object writer through the engine's own object loader: meshes made by
// hand are written, each object file is loaded with LoadObjectFile from a
// temporary folder, and points, triangles, surfaces and the texture
// coordinates the engine makes are compared with the source.
#include "tools/import/ImageWriter.h"
#include "tools/import/ObjectWriter.h"
#include "tools/import/TextureProjection.h"
#include "tools/obj2lwob/ShortName.h"

#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/TextureMapping.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace {

// The three outputs of one WriteObjects call: the files, each mesh's part names, and the warnings.
struct Written {
    std::vector<WrittenFile> files;
    std::vector<MeshObjects> objects;
    std::vector<std::string> warnings;
};

Written Write(const ImportScene &scene)
{
    Written written;
    written.objects = WriteObjects(scene, written.files, written.warnings);
    return written;
}

// Looks a file up by its written name; a missing one fails the test and returns the first file so
// the caller can go on.
const WrittenFile &FileNamed(const Written &written, const std::string &name)
{
    for (const WrittenFile &file : written.files)
        if (file.name == name)
            return file;
    ADD_FAILURE() << "no file " << name;
    return written.files.front();
}

// The object file loaded by the engine, with the texture coordinates the
// engine makes from its maps.
std::unique_ptr<ObjectNode> Load(const WrittenFile &file)
{
    auto node = std::make_unique<ObjectNode>();
    // The in-memory file set stands as the data folder for as long as data lives, which spans the
    // load below.
    SceneData data(DataAccess::PlainFiles, {{file.name, file.data}});
    const int8_t result = LoadObjectFile(*node, file.name.c_str());
    EXPECT_EQ(result, kObjectLoaded) << file.name;
    // Coordinates are made only after a successful load.
    if (result == kObjectLoaded)
        GenerateTextureCoordinates(*node);
    return node;
}

bool Warned(const Written &written, const std::string &text)
{
    for (const std::string &warning : written.warnings)
        if (warning.find(text) != std::string::npos)
            return true;
    return false;
}

// image is an index into the scene's images; the tests pass -1 for a surface without one.
ImportSurface MakeSurface(const std::string &name, float r, float g, float b, bool doubleSided = false,
                      bool additive = false, int image = -1)
{
    ImportSurface surface;
    surface.name = name;
    surface.color[0] = r;
    surface.color[1] = g;
    surface.color[2] = b;
    surface.doubleSided = doubleSided;
    surface.additive = additive;
    surface.image = image;
    return surface;
}

// A grid of columns x rows points in the plane z = 0, spacing 1, two
// triangles per cell, all on surface 0.
ImportMesh Grid(const std::string &name, int columns, int rows)
{
    ImportMesh mesh;
    mesh.name = name;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            mesh.points.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x) {
            const uint32_t p = static_cast<uint32_t>(y * columns + x);
            const uint32_t c = static_cast<uint32_t>(columns);
            // Both triangles of a cell start at its lower left corner p and keep the same winding.
            mesh.triangles.push_back({p, p + c, p + c + 1, 0});
            mesh.triangles.push_back({p, p + c + 1, p + 1, 0});
        }
    mesh.surfaces.push_back(MakeSurface("Grid", 0.5f, 0.5f, 0.5f));
    return mesh;
}

// A 16 x 16 image, every channel 128.
ImportImage Image(const std::string &name)
{
    ImportImage image;
    image.sourceName = name;
    image.width = 16;
    image.height = 16;
    image.rgb.assign(16 * 16 * 3, 128);
    return image;
}

using Corner = std::array<float, 3>;
using TriangleCorners = std::array<Corner, 3>;

// A triangle as its corner positions, turned to start at its smallest
// corner (the winding is kept).
TriangleCorners Canonical(TriangleCorners t)
{
    // std::array compares lexicographically, so the smallest corner is found by x, then y, then z.
    const size_t first = static_cast<size_t>(std::min_element(t.begin(), t.end()) - t.begin());
    // Rotating, not sorting, keeps the winding: a triangle written from another starting corner
    // compares equal, a flipped one does not.
    std::rotate(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first), t.end());
    return t;
}

Corner At(const Vector3 &p)
{
    return {p.x, p.y, p.z};
}

Corner At(const ImportVec3 &p)
{
    return {p.x, p.y, p.z};
}

using SurfaceTriangles = std::vector<std::pair<std::string, TriangleCorners>>;

// Every triangle of a loaded object with its surface's name, appended.
void AddLoadedTriangles(const ObjectNode &object, SurfaceTriangles &out)
{
    for (int t = 0; t < object.polygonCount; ++t) {
        const MeshPolygon &p = object.polygons[t];
        // Surface numbers in loaded polygons start at 1, hence the - 1.
        out.push_back({object.surfaces[p.surface - 1].name,
                       Canonical({At(object.vertices[p.a].position), At(object.vertices[p.b].position),
                                  At(object.vertices[p.c].position)})});
    }
}

// Every triangle of a source mesh with its surface's name, sorted.
SurfaceTriangles SourceTriangles(const ImportMesh &mesh)
{
    SurfaceTriangles out;
    for (const ImportMesh::Triangle &t : mesh.triangles)
        out.push_back({mesh.surfaces[t.surface].name,
                       Canonical({At(mesh.points[t.a]), At(mesh.points[t.b]), At(mesh.points[t.c])})});
    // Sorted by surface name, then corners, so two lists compare equal whatever order the
    // triangles were written in.
    std::sort(out.begin(), out.end());
    return out;
}

// The distance between two texture coordinates, ignoring whole repeats: 2.3 against 0.25 gives d =
// 2.05 and so 0.05.
double Distance(double a, double b)
{
    const double d = a - b;
    return std::fabs(d - std::round(d));
}

} // namespace

TEST(ObjectWriter, SurfacesKeepColourFlagsAndTheirTriangles)
{
    ImportScene scene;
    ImportMesh mesh = Grid("plate", 4, 4); // 18 triangles
    mesh.surfaces = {MakeSurface("Metal", 1, 0, 0, true, false), MakeSurface("MetalDark", 0, 1, 0, false, true),
                     MakeSurface("Glass", 0, 0, 1, true, true)};
    // Surfaces are dealt out in turn, so neighbouring triangles are on different surfaces and
    // points are shared across all three.
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        mesh.triangles[t].surface = static_cast<uint32_t>(t % 3);
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    ASSERT_EQ(written.objects.size(), 1u);
    ASSERT_EQ(written.objects[0].parts.size(), 1u);
    EXPECT_EQ(written.objects[0].parts[0], "plate.lwo");
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "plate.lwo"));
    ASSERT_EQ(object->surfaceCount, 3);
    ASSERT_EQ(object->polygonCount, 18);
    std::map<std::string, const ::Surface *> byName;
    for (int s = 0; s < object->surfaceCount; ++s)
        byName[object->surfaces[s].name] = &object->surfaces[s];
    ASSERT_EQ(byName.size(), 3u);
    // Every surface is expected smooth, with double-sided and additive flags exactly as
    // MakeSurface set them.
    const struct {
        const char *name;
        float r, g, b;
        uint16_t flags;
    } expected[] = {{"Metal", 1, 0, 0, kSmoothFlag | kDoubleSidedFlag},
                    {"MetalDark", 0, 1, 0, kSmoothFlag | kAdditiveFlag},
                    {"Glass", 0, 0, 1, kSmoothFlag | kDoubleSidedFlag | kAdditiveFlag}};
    for (const auto &e : expected) {
        ASSERT_EQ(byName.count(e.name), 1u) << e.name;
        const ::Surface &surface = *byName[e.name];
        EXPECT_FLOAT_EQ(surface.color[0], e.r) << e.name;
        EXPECT_FLOAT_EQ(surface.color[1], e.g) << e.name;
        EXPECT_FLOAT_EQ(surface.color[2], e.b) << e.name;
        EXPECT_EQ(surface.flags, e.flags) << e.name;
        EXPECT_EQ(surface.smooth, 1) << e.name;
        EXPECT_TRUE(surface.imageName.empty()) << e.name;
    }
    // Every triangle on the surface its source names, with its corners in
    // their order (the file groups triangles by surface).
    SurfaceTriangles loaded;
    AddLoadedTriangles(*object, loaded);
    std::sort(loaded.begin(), loaded.end());
    // The corner positions and surface names must match the source as multisets.
    EXPECT_TRUE(loaded == SourceTriangles(mesh));
    // Points on two surfaces are repeated, one for each.
    EXPECT_GT(object->vertexCount, 16);
}

TEST(ObjectWriter, LargeMeshSplitsWithinTheEngineLimitsAndKeepsEveryTriangle)
{
    // 130 x 130 points, 33,282 triangles: too many points for one object
    // and too many triangles for one surface; a second surface shares
    // points with the first.
    ImportScene scene;
    // 130 x 130 = 16,900 points, more than the 16,384 one object holds; 129 x 129 x 2 = 33,282
    // triangles.
    ImportMesh mesh = Grid("terrain", 130, 130);
    mesh.surfaces.push_back(MakeSurface("Rock", 0.3f, 0.3f, 0.3f));
    // Every seventh triangle, 4,755 in all, goes to Rock, leaving 28,527 on Grid; at 10,922 a
    // surface that is three parts.
    for (size_t t = 0; t < mesh.triangles.size(); t += 7)
        mesh.triangles[t].surface = 1;
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    ASSERT_EQ(written.objects.size(), 1u);
    const std::vector<std::string> &parts = written.objects[0].parts;
    EXPECT_GE(parts.size(), 3u); // 28,527 triangles on one surface need three
    EXPECT_TRUE(Warned(written, "split into"));

    SurfaceTriangles loaded;
    for (const std::string &name : parts) {
        EXPECT_TRUE(IsShortFileName(name)) << name;
        const WrittenFile &file = FileNamed(written, name);
        // Each part must also fit the engine's object file size limit.
        EXPECT_LE(file.data.size(), kObjectFileLimit);
        const std::unique_ptr<ObjectNode> object = Load(file);
        EXPECT_LE(object->vertexCount, 16384);
        for (int s = 0; s < object->surfaceCount; ++s)
            EXPECT_LE(object->surfaces[s].indexCount / 3, 10922);
        AddLoadedTriangles(*object, loaded);
    }
    std::sort(loaded.begin(), loaded.end());
    // No triangle may be lost or repeated across the parts.
    EXPECT_EQ(loaded.size(), mesh.triangles.size());
    EXPECT_TRUE(loaded == SourceTriangles(mesh));
}

TEST(ObjectWriter, PlanarCoordinatesComeBackFromTheEngine)
{
    ImportScene scene;
    scene.images.push_back(Image("textures/Wood Planks.png"));
    ImportMesh mesh = Grid("floor", 9, 5);
    mesh.surfaces[0].image = 0;
    for (const ImportVec3 &p : mesh.points)
        mesh.uvs.push_back({p.x / 8 * 2.0f + 0.25f, 1.0f - p.y / 4});
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    // The streamed message is evaluated only when the check fails, so front() is reached only when
    // there is a warning.
    EXPECT_TRUE(written.warnings.empty()) << written.warnings.front();
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, written.objects[0].parts[0]));
    ASSERT_EQ(object->surfaceCount, 1);
    // The folder is dropped, the stem lowercased, its blank turned to an underscore, cut to eight
    // characters and given .jpg.
    EXPECT_EQ(object->surfaces[0].imageName, "wood_pla.jpg");
    EXPECT_EQ(object->surfaces[0].map.kind, kPlanarMap);
    for (int i = 0; i < object->vertexCount; ++i) {
        const MeshVertex &v = object->vertices[i];
        // The source coordinates are recomputed from each loaded vertex's position, since the
        // loaded vertices need not be in the source order.
        const float u = v.position.x / 8 * 2.0f + 0.25f, vv = 1.0f - v.position.y / 4;
        EXPECT_NEAR(v.u, u, 1e-4) << i;
        EXPECT_NEAR(v.v, vv, 1e-4) << i;
    }
}

TEST(ObjectWriter, CylindricalMapGetsRepeatCountsSoTheEngineWrapsIt)
{
    // A tube around the y axis, its coordinates made by the engine's own
    // cylindrical mapping: written and loaded, the engine makes them again.
    TextureMap map;
    map.kind = kCylindricalMap;
    // Axis flag 2 selects the y axis, the tube's axis here.
    map.mapFlags = 2;
    map.size = {1, 4, 1};
    map.center = {1, 2, 3};
    map.wrapWidth = 1;
    map.wrapHeight = 1;
    ImportScene scene;
    scene.images.push_back(Image("label.jpg"));
    ImportMesh mesh;
    mesh.name = "can";
    const int around = 24, along = 5;
    for (int j = 0; j < along; ++j)
        for (int i = 0; i < around; ++i) {
            // Points sit half a step from angle zero, 24 around and 5 along.
            const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f) / around;
            const ImportVec3 p = {1 + 1.5f * std::sin(angle), static_cast<float>(j), 3 + 1.5f * std::cos(angle)};
            mesh.points.push_back(p);
            TextureCoordinates uv;
            MapPoint(map, {p.x, p.y, p.z}, MapStage::First, uv);
            mesh.uvs.push_back({uv.u, uv.v});
        }
    for (int j = 0; j + 1 < along; ++j)
        for (int i = 0; i < around; ++i) {
            // The modulo joins the last column to the first, closing the tube.
            const uint32_t a = static_cast<uint32_t>(j * around + i), b = static_cast<uint32_t>(j * around + (i + 1) % around);
            mesh.triangles.push_back({a, a + around, b + around, 0});
            mesh.triangles.push_back({a, b + around, b, 0});
        }
    mesh.surfaces.push_back(MakeSurface("Label", 1, 1, 1, false, false, 0));
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    EXPECT_TRUE(written.warnings.empty()) << written.warnings.front();
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "can.lwo"));
    ASSERT_EQ(object->surfaceCount, 1);
    EXPECT_EQ(object->surfaces[0].map.kind, kCylindricalMap);
    EXPECT_EQ(object->surfaces[0].map.mapFlags & 7, 2);
    EXPECT_EQ(object->surfaces[0].map.wrapWidth, 1.0f);
    for (int i = 0; i < object->vertexCount; ++i) {
        const MeshVertex &v = object->vertices[i];
        TextureCoordinates expected;
        MapPoint(map, v.position, MapStage::First, expected);
        // Whole repeats are ignored, so a coordinate made one turn round the cylinder still
        // matches.
        EXPECT_LT(Distance(v.u, expected.u), 1e-3) << i;
        EXPECT_LT(Distance(v.v, expected.v), 1e-3) << i;
    }
}

// A cube of side 2 about the origin whose every face carries the whole
// image: 24 points, each face's four seen from outside with (0, 0) at its
// lower left and (1, 1) at its upper right, as a modeller unwraps it.
ImportMesh CubeWithAnImageOnEveryFace()
{
    struct Face {
        ImportVec3 normal, right, up;
    };
    // Each face gives its outward normal and the right and up directions seen from outside, so u
    // grows to the right and v upward on every face.
    const Face faces[] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                          {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    ImportMesh mesh;
    mesh.name = "crate";
    for (const Face &f : faces) {
        const uint32_t first = static_cast<uint32_t>(mesh.points.size());
        for (const ImportVec2 uv : {ImportVec2{0, 0}, ImportVec2{1, 0}, ImportVec2{1, 1}, ImportVec2{0, 1}}) {
            // Maps u and v from 0 to 1 onto -1 to 1 across the face.
            const float r = 2 * uv.u - 1, u = 2 * uv.v - 1;
            mesh.points.push_back({f.normal.x + r * f.right.x + u * f.up.x, f.normal.y + r * f.right.y + u * f.up.y,
                                   f.normal.z + r * f.right.z + u * f.up.z});
            mesh.uvs.push_back(uv);
        }
        // Both triangles start at the face's (0, 0) corner.
        mesh.triangles.push_back({first, first + 1, first + 2, 0});
        mesh.triangles.push_back({first, first + 2, first + 3, 0});
    }
    mesh.surfaces.push_back(MakeSurface("Crate", 1, 1, 1, false, false, 0));
    return mesh;
}

// Root-mean-square distance, each taken to the nearest whole repeat,
// between the coordinates the engine makes with the map and the mesh's own.
double MapError(const TextureMap &map, const ImportMesh &mesh)
{
    double sum = 0;
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        const ImportVec3 &p = mesh.points[i];
        TextureCoordinates made;
        MapPoint(map, {p.x, p.y, p.z}, MapStage::First, made);
        // Each axis is measured with Distance, so coordinates a whole repeat apart count as equal.
        sum += std::pow(Distance(made.u, mesh.uvs[i].u), 2) + std::pow(Distance(made.v, mesh.uvs[i].v), 2);
    }
    return std::sqrt(sum / static_cast<double>(mesh.points.size()));
}

TEST(ObjectWriter, ACubeWithTheWholeImageOnEveryFaceGetsAMapOfItsOwnSize)
{
    ImportScene scene;
    scene.images.push_back(Image("crate.png"));
    const ImportMesh mesh = CubeWithAnImageOnEveryFace();
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "crate.lwo"));
    ASSERT_EQ(object->surfaceCount, 1);
    const TextureMap &map = object->surfaces[0].map;
    // The cube spans -1 to 1: a map far larger than it, or centred far
    // from it, smears one texel over every face.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float center[] = {map.center.x, map.center.y, map.center.z};
        const float size[] = {map.size.x, map.size.y, map.size.z};
        EXPECT_LE(std::fabs(center[i]), 1.0f);
        EXPECT_LE(std::fabs(size[i]), 20.0f);
    }
    // No projection lays the image on every face, but the one written comes
    // as close at the corners as the best of any kind fitted within the cube.
    double best = MapError(EngineTextureMap(BoundingBoxProjection(mesh.points)), mesh);
    for (MapKind kind : {MapKind::Planar, MapKind::Cylindrical, MapKind::Spherical})
        for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z}) {
            const ProjectionFit fit = FitProjection(kind, axis, mesh.points, mesh.uvs);
            // Sizes are divided by 20 so one comparison with 1 applies both bounds the test above
            // holds the written map to.
            const float largest = std::max({std::fabs(fit.center.x), std::fabs(fit.center.y), std::fabs(fit.center.z),
                                            std::fabs(fit.size.x) / 20, std::fabs(fit.size.y) / 20,
                                            std::fabs(fit.size.z) / 20});
            // Only fits within those bounds compete, as the written map must meet them too.
            if (largest <= 1.0f)
                best = std::min(best, MapError(EngineTextureMap(fit), mesh));
        }
    // 1e-4 allows for the rounding of the map's values through the file.
    EXPECT_LE(MapError(map, mesh), best + 1e-4);
}

TEST(ObjectWriter, CoordinatesNoProjectionReproducesTakeTheMeanColourOfTheirTexels)
{
    // Red on the image's left half, blue on its right; the grid's
    // scattered coordinates all fall within the red half.
    ImportScene scene;
    ImportImage image = Image("halves.png");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Texels are stored row by row, three bytes each, at (y * 16 + x) * 3.
            uint8_t *texel = &image.rgb[(y * 16 + x) * 3];
            texel[0] = x < 8 ? 255 : 0;
            texel[1] = 0;
            texel[2] = x < 8 ? 0 : 255;
        }
    scene.images.push_back(image);
    ImportMesh mesh = Grid("noisy", 6, 6);
    // The surface's own colour is yellowish, so a red result can only come from the texels.
    mesh.surfaces[0] = MakeSurface("Grid", 1.0f, 1.0f, 0.5f, false, false, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> left(0.02f, 0.45f), unit(0.0f, 1.0f);
    for (size_t i = 0; i < mesh.points.size(); ++i)
        mesh.uvs.push_back({left(random) - 2, unit(random)}); // two repeats to the left
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    EXPECT_TRUE(Warned(written, "mesh noisy, surface Grid: no projection reproduces its texture coordinates"));
    EXPECT_TRUE(Warned(written, "instead of image halves.jpg it takes the mean colour of the texels they cover "
                                "(255, 0, 0)"))
        << (written.warnings.empty() ? "" : written.warnings[0]);
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "noisy.lwo"));
    EXPECT_TRUE(object->surfaces[0].imageName.empty());
    EXPECT_NEAR(object->surfaces[0].color[0], 1.0f, 1e-6);
    EXPECT_NEAR(object->surfaces[0].color[1], 0.0f, 1e-6);
    EXPECT_NEAR(object->surfaces[0].color[2], 0.0f, 1e-6);

    // Coordinates a projection reproduces keep the image.
    ImportScene fitting;
    fitting.images.push_back(image);
    ImportMesh wall = Grid("wall", 3, 3);
    wall.surfaces[0].image = 0;
    // u = x / 2 and v = y / 2 over a grid of 0 to 2, a planar fit.
    for (const ImportVec3 &p : wall.points)
        wall.uvs.push_back({p.x / 2, p.y / 2});
    fitting.meshes.push_back(wall);
    const Written kept = Write(fitting);
    EXPECT_FALSE(Warned(kept, "mean colour"));
    EXPECT_EQ(Load(FileNamed(kept, "wall.lwo"))->surfaces[0].imageName, "halves.jpg");
}

TEST(ObjectWriter, TexturedSurfaceWithoutCoordinatesGetsABoundingBoxMap)
{
    ImportScene scene;
    scene.images.push_back(Image("paint.png"));
    ImportMesh mesh = Grid("wall", 3, 3);
    mesh.surfaces[0].image = 0;
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    EXPECT_TRUE(Warned(written, "without texture coordinates"));
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "wall.lwo"));
    EXPECT_EQ(object->surfaces[0].map.kind, kPlanarMap);
    // The grid has no extent in z, so the map is laid along z.
    EXPECT_EQ(object->surfaces[0].map.mapFlags & 7, 4); // z: the grid is flat in z
}

TEST(ObjectWriter, BadTrianglesAndEmptyMeshesAreDroppedWithWarnings)
{
    ImportScene scene;
    ImportMesh mesh = Grid("quad", 2, 2);
    // This triangle has no area and is dropped without a warning.
    mesh.triangles.push_back({0, 0, 1, 0});  // repeated point
    mesh.triangles.push_back({0, 1, 99, 0}); // no such point
    mesh.triangles.push_back({0, 1, 3, 5});  // no such surface
    scene.meshes.push_back(mesh);
    ImportMesh empty;
    empty.name = "empty";
    scene.meshes.push_back(empty);
    const Written written = Write(scene);
    EXPECT_TRUE(Warned(written, "1 triangle dropped (a point index beyond its points)"));
    // The three warnings are the point index, the missing surface and the empty mesh.
    EXPECT_EQ(written.warnings.size(), 3u); // the triangle without area goes unannounced
    EXPECT_TRUE(Warned(written, "name no surface"));
    EXPECT_TRUE(Warned(written, "mesh empty: no triangles"));
    ASSERT_EQ(written.objects.size(), 2u);
    // The empty mesh keeps its entry, with no parts, so objects stays indexed like the scene's
    // meshes.
    EXPECT_TRUE(written.objects[1].parts.empty());
    const std::unique_ptr<ObjectNode> object = Load(FileNamed(written, "quad.lwo"));
    // The triangle naming surface 5 is kept, on a second surface: two grid triangles plus it, and
    // two surfaces.
    EXPECT_EQ(object->polygonCount, 3);
    EXPECT_EQ(object->surfaceCount, 2);
}

TEST(ObjectWriter, MorphTargetsMirrorEveryPart)
{
    ImportScene scene;
    // 130 x 100 points fit one object, but 129 x 99 x 2 = 25,542 triangles on one surface do not,
    // so the mesh splits.
    ImportMesh mesh = Grid("wave", 130, 100);
    for (const ImportVec3 &p : mesh.points)
        mesh.morphTarget.push_back({p.x, p.y, std::sin(p.x / 5)});
    mesh.morphWeight = {0, 1};
    scene.meshes.push_back(mesh);
    const Written written = Write(scene);
    const MeshObjects &objects = written.objects[0];
    ASSERT_GE(objects.parts.size(), 2u);
    ASSERT_EQ(objects.morphTargets.size(), objects.parts.size());
    for (size_t p = 0; p < objects.parts.size(); ++p) {
        const std::unique_ptr<ObjectNode> part = Load(FileNamed(written, objects.parts[p]));
        const std::unique_ptr<ObjectNode> target = Load(FileNamed(written, objects.morphTargets[p]));
        // Each target part must have its part's vertices in the same order, so vertex i of each is
        // the same source point.
        ASSERT_EQ(part->vertexCount, target->vertexCount);
        for (int i = 0; i < part->vertexCount; ++i) {
            const Vector3 &a = part->vertices[i].position, &b = target->vertices[i].position;
            // x and y are unchanged by the morph, so they must be exactly equal.
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_FLOAT_EQ(b.z, std::sin(a.x / 5));
        }
    }
}

TEST(ObjectWriter, FileNamesAreShortAndUniqueWithoutRegardToCase)
{
    ImportScene scene;
    // The first three differ only in case and punctuation; the empty name, ".." and the non-ASCII
    // one test fallbacks.
    for (const char *name : {"Spaceship Hull", "spaceship hull", "SPACESHIP-HULL", "", "..", "Ünïcode"})
        scene.meshes.push_back(Grid(name, 2, 2));
    const Written written = Write(scene);
    std::vector<std::string> lower;
    for (const MeshObjects &objects : written.objects) {
        ASSERT_EQ(objects.parts.size(), 1u);
        EXPECT_TRUE(IsShortFileName(objects.parts[0])) << objects.parts[0];
        std::string name = objects.parts[0];
        // Names are compared in lowercase because they must differ regardless of case.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        lower.push_back(name);
    }
    std::sort(lower.begin(), lower.end());
    // After sorting, std::unique returns end only if no two names are equal.
    EXPECT_EQ(std::unique(lower.begin(), lower.end()), lower.end());
}
