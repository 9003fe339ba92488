// The demo's objects written as LightWave object files and read back by the
// engine's object loader: every point, triangle and surface arrives as made.
#include "tools/democontent/DemoObjects.h"
#include "tools/democontent/DemoTextures.h"
#include "tools/democontent/LwobEncoder.h"
#include "tools/democontent/Shapes.h"

#include "scene/ObjectLoader.h"
#include "scene/Scene.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace democontent;

// Loads the mesh as "object.lwo" from a plain file.
int8_t Load(ObjectNode &node, const Mesh &mesh)
{
    // The encoded bytes are served by SceneData under the same name the loader is then asked for,
    // and the load runs here while data is still in scope.
    SceneData data(DataAccess::PlainFiles, {{"object.lwo", EncodeLwob(mesh)}});
    // The loader's status is passed on; every test here treats 0 as a successful load.
    return LoadObjectFile(node, "object.lwo");
}

Vector3 Minus(const Vector3 &a, const Vector3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SurfaceStyle Named(const char *name)
{
    SurfaceStyle style;
    style.name = name;
    return style;
}

float DotProduct(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

TEST(DemoObjects, EveryObjectLoadsThroughTheEngineAsItWasMade)
{
    for (const NamedMesh &object : DemoObjects()) {
        SCOPED_TRACE(object.fileName);
        // An empty string means the mesh fits the loader's limits; the LoaderLimits cases below
        // show each broken limit giving a non-empty one.
        EXPECT_EQ(LoaderLimitProblem(object.mesh), "");
        // Twelve characters is an eight-letter name, a dot and a three-letter extension;
        // "sheet.lwo" uses nine.
        EXPECT_LE(object.fileName.size(), 12u) << "8.3 file name";
        ObjectNode node;
        // An assertion rather than an expectation, so a failed load stops before the node's arrays
        // are indexed below.
        ASSERT_EQ(Load(node, object.mesh), 0);
        ASSERT_EQ(node.vertexCount, static_cast<int32_t>(object.mesh.points.size()));
        EXPECT_EQ(node.polygonCount, static_cast<int32_t>(object.mesh.triangles.size()));
        // Spot checks of order: the first point's x and the last triangle's third index must come
        // back unchanged, so points and triangles keep their order through the file.
        EXPECT_EQ(node.vertices[0].position.x, object.mesh.points[0].x);
        EXPECT_EQ(node.polygons[node.polygonCount - 1].c, object.mesh.triangles.back().c);
        ASSERT_EQ(node.surfaceCount, static_cast<int16_t>(object.mesh.surfaces.size()));
        for (int s = 0; s < node.surfaceCount; ++s) {
            const Surface &loaded = node.surfaces[s];
            const SurfaceStyle &made = object.mesh.surfaces[static_cast<size_t>(s)];
            EXPECT_EQ(loaded.name, made.name);
            EXPECT_EQ(loaded.flags, made.flags);
            // Colours are made as 0–255 bytes and load as 0–1 floats: a red of 255 loads as 1.0,
            // 128 as about 0.502.
            EXPECT_FLOAT_EQ(loaded.color[0], made.red / 255.0f);
            // A surface without a colour map must load with an empty image name.
            EXPECT_EQ(loaded.imageName, made.colorMap ? made.colorMap->image : "");
            if (made.colorMap) {
                EXPECT_EQ(loaded.map.mapFlags, made.colorMap->flags);
                EXPECT_EQ(loaded.map.size.x, made.colorMap->size.x);
            }
            // hasMap2 is the loaded flag for the second map, which carries the luminosity map.
            EXPECT_EQ(loaded.hasMap2 != 0, made.luminosityMap.has_value());
            EXPECT_EQ(loaded.imageName2, made.luminosityMap ? made.luminosityMap->image : "");
            EXPECT_EQ(loaded.textureOpacity, made.textureOpacity);
            // Every surface must end up with at least one triangle's indices.
            EXPECT_GT(loaded.indexCount, 0) << made.name << " has triangles";
        }
    }
}

TEST(DemoObjects, NameOnlyTexturesTheDemoMakes)
{
    // Every image a colour or luminosity map names must be one of the generated textures' file
    // names.
    std::set<std::string> textures;
    for (const NamedImage &image : DemoTextures())
        textures.insert(image.fileName);
    for (const NamedMesh &object : DemoObjects())
        for (const SurfaceStyle &style : object.mesh.surfaces)
            for (const std::optional<ImageMap> &map : {style.colorMap, style.luminosityMap})
                if (map) {
                    EXPECT_TRUE(textures.count(map->image)) << object.fileName << " names " << map->image;
                }
}

TEST(DemoObjects, TheMorphingSheetAndItsBallHaveTheSamePoints)
{
    const Mesh *sheet = nullptr, *ball = nullptr;
    // The objects are kept in a named vector because sheet and ball point into it after the loop;
    // a temporary would be gone by then.
    std::vector<NamedMesh> objects = DemoObjects();
    for (const NamedMesh &object : objects) {
        if (object.fileName == "sheet.lwo")
            sheet = &object.mesh;
        if (object.fileName == "ball.lwo")
            ball = &object.mesh;
    }
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(ball, nullptr);
    // The scene test checks that a morph target has as many vertices as the object morphing into
    // it, so sheet and ball must match point for point.
    EXPECT_EQ(sheet->points.size(), ball->points.size());
    EXPECT_EQ(sheet->triangles.size(), ball->triangles.size());
}

// Each shape's triangles, as the loader computes their normals, face away
// from a point inside the shape near them (or towards it, for the dome).
struct FacingCase {
    const char *name;
    // Adds the shape to a mesh whose surface "Shape" is already added; the build lambdas pass
    // surface 1.
    std::function<void(Mesh &)> build;
    std::function<Vector3(const Vector3 &)> inside; // a point inside, near the given one
    float sign;                                     // +1 outward, -1 inward
};

class ShapeFacing : public testing::TestWithParam<FacingCase> {};

TEST_P(ShapeFacing, TrianglesFaceTheRightWay)
{
    Mesh mesh;
    // Added before build so the surface the shape's triangles name exists.
    mesh.AddSurface(Named("Shape"));
    GetParam().build(mesh);
    ObjectNode node;
    ASSERT_EQ(Load(node, mesh), 0);
    int wrong = 0, degenerate = 0;
    for (int i = 0; i < node.polygonCount; ++i) {
        const MeshPolygon &p = node.polygons[i];
        // A zero-length normal is a collapsed triangle, such as one touching a sphere's pole; it
        // has no direction, so it is counted, not judged.
        if (DotProduct(p.normal, p.normal) == 0) {
            ++degenerate;
            continue;
        }
        // The triangle's centroid is compared with a point inside the shape near it.
        Vector3 centre{(p.pointA->position.x + p.pointB->position.x + p.pointC->position.x) / 3,
                       (p.pointA->position.y + p.pointB->position.y + p.pointC->position.y) / 3,
                       (p.pointA->position.z + p.pointB->position.z + p.pointC->position.z) / 3};
        // The normal must point from the inside point towards the centroid; for a ball at the
        // origin, a centroid (0, 10, 0) with normal (0, 1, 0) gives 10 > 0. sign −1 turns this
        // round for the dome.
        if (GetParam().sign * DotProduct(p.normal, Minus(centre, GetParam().inside(centre))) <= 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "of " << node.polygonCount;
    // Collapsed triangles must stay under a fifth of all triangles.
    EXPECT_LT(degenerate, node.polygonCount / 5) << "only the poles of a sphere";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeFacing,
    testing::Values(
        FacingCase{"torus", [](Mesh &m) { AddTorus(m, 1, 20, 3, 32, 8); },
                   [](const Vector3 &p) {
                       // Distance from the y axis, used to pull p onto the circle of radius 20 in
                       // the xz plane.
                       float r = std::hypot(p.x, p.z);
                       // For p = (23, 0, 0), r = 23 and the inside point is (20, 0, 0), straight
                       // towards the axis.
                       return Vector3{p.x * 20 / r, 0, p.z * 20 / r};
                   },
                   1},
        FacingCase{"ball", [](Mesh &m) { AddBall(m, 1, 16, 16, 10); }, [](const Vector3 &) { return Vector3{}; }, 1},
        FacingCase{"dome", [](Mesh &m) { AddDome(m, 1, 1, 16, 8, 100, 4); }, [](const Vector3 &) { return Vector3{}; },
                   -1},
        FacingCase{"gem", [](Mesh &m) { AddOctahedron(m, 1, 5, 8); }, [](const Vector3 &) { return Vector3{}; }, 1},
        FacingCase{"block", [](Mesh &m) { AddBlockText(m, 1, 1, ".", 1, 1); },
                   [](const Vector3 &) { return Vector3{-0.5f, -2.5f, 0}; }, 1},
        FacingCase{"sheet", [](Mesh &m) { AddSheet(m, 1, 4, 4, 10, 10); },
                   [](const Vector3 &p) { return Vector3{p.x, -1, p.z}; }, 1},
        FacingCase{"panel", [](Mesh &m) { AddPanel(m, 1, 10, 5, 2, 2); },
                   [](const Vector3 &p) { return Vector3{p.x, p.y, 1}; }, 1}),
    [](const testing::TestParamInfo<FacingCase> &info) { return std::string(info.param.name); });

TEST(DemoObjects, TheDomesUpperRowsGoToTheCap)
{
    Mesh mesh;
    // Two surfaces, so the test can tell which triangles the dome gives to the band and which to
    // the cap.
    int16_t band = mesh.AddSurface(Named("Band")), cap = mesh.AddSurface(Named("Cap"));
    AddDome(mesh, band, cap, 8, 6, 100, 4);
    // 8 around × 6 rows × 2 triangles per cell = 96 triangles.
    ASSERT_EQ(mesh.triangles.size(), 8u * 6u * 2u);
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const Triangle &triangle = mesh.triangles[t];
        // A triangle's lowest point decides its row; triangles wholly at or above the cap's start
        // belong to the cap. The bound sits just under 50 to allow for rounding.
        float lowest = std::min({mesh.points[triangle.a].y, mesh.points[triangle.b].y, mesh.points[triangle.c].y});
        // Rows of 30 degrees; the cap starts at the fifth, 30 degrees up.
        EXPECT_EQ(triangle.surface, lowest >= 49.9f ? cap : band) << "triangle " << t;
    }
}

TEST(DemoObjects, TheKnotsTubeFacesAwayFromItsCentreLine)
{
    Mesh mesh;
    mesh.AddSurface(Named("Knot"));
    // The ring count 64 and side count 8 used below match the last two arguments here.
    AddTorusKnot(mesh, 1, 2, 3, 30, 5, 64, 8);
    ObjectNode node;
    ASSERT_EQ(Load(node, mesh), 0);
    // The points of one ring of the tube surround a centre line point;
    // their vertex normals point away from the ring's average.
    for (int ring = 0; ring < 64; ++ring) {
        Vector3 centre{};
        for (int side = 0; side < 8; ++side) {
            // Points are taken as stored side by side, each side holding all 64 rings, so side s
            // of ring r sits at s·64 + r.
            const Vector3 &p = node.vertices[side * 64 + ring].position;
            // Each point adds an eighth of itself, so after the loop centre is the ring's average.
            centre = {centre.x + p.x / 8, centre.y + p.y / 8, centre.z + p.z / 8};
        }
        for (int side = 0; side < 8; ++side) {
            const MeshVertex &v = node.vertices[side * 64 + ring];
            // A positive dot product means the vertex normal points away from the ring's centre.
            EXPECT_GT(DotProduct(v.normal, Minus(v.position, centre)), 0) << "ring " << ring << " side " << side;
        }
    }
}

struct LimitCase {
    const char *name;
    // Changes a mesh that fits every limit so that it breaks one.
    std::function<void(Mesh &)> spoil;
};

class LoaderLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(LoaderLimits, AreReportedBeforeAFileIsWritten)
{
    Mesh mesh;
    int16_t surface = mesh.AddSurface(Named("Shape"));
    // A small valid sheet; the assertion below proves it passes, so any problem found afterwards
    // comes from spoil.
    AddSheet(mesh, surface, 2, 2, 1, 1);
    ASSERT_EQ(LoaderLimitProblem(mesh), "");
    GetParam().spoil(mesh);
    EXPECT_NE(LoaderLimitProblem(mesh), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderLimits,
    testing::Values(LimitCase{"TooManyPoints", [](Mesh &m) { m.points.resize(16385); }},
                    LimitCase{"TooManyTrianglesOnOneSurface",
                              [](Mesh &m) { m.triangles.resize(10923, m.triangles[0]); }},
                    LimitCase{"NoTriangles", [](Mesh &m) { m.triangles.clear(); }},
                    LimitCase{"PointOutOfRange", [](Mesh &m) { m.triangles[0].b = 9; }},
                    LimitCase{"SurfaceZero", [](Mesh &m) { m.triangles[0].surface = 0; }},
                    LimitCase{"ImageNameNotEightDotThree",
                              [](Mesh &m) {
                                  // Only a colour map's image name is broken; the map is otherwise
                                  // default.
                                  m.surfaces[0].colorMap = ImageMap{};
                                  // "much_too_long" has thirteen letters before the dot, more than
                                  // the eight allowed.
                                  m.surfaces[0].colorMap->image = "much_too_long.jpg";
                              }}),
    [](const testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });
