// Projection fitting: coordinates made by the engine's own mapping
// (scene/TextureMapping.cpp) on points of a plane, a box, a cylinder and a
// sphere are fitted back to the projection, axis, centre and size that made
// them; the writer's copy of the mapping gives the engine's coordinates.
#include "tools/import/TextureProjection.h"

#include "scene/TextureMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// 2π to float precision, used to spread 32 sample angles over one full turn in the tube test.
constexpr float kTwoPi = 6.2831853f;

// Points and the engine's coordinates for them, kept as parallel vectors: uvs[i] belongs to
// points[i], and both go to FitProjection in that form.
struct Made {
    std::vector<ImportVec3> points;
    std::vector<ImportVec2> uvs;
};

// Turns an axis into the single bit stored in mapFlags: X gives 1, Y gives 2, and anything else
// gives 4.
uint16_t AxisFlag(MapAxis axis)
{
    return axis == MapAxis::X ? 1 : axis == MapAxis::Y ? 2 : 4;
}

// Builds the engine's own map record for a kind, axis, size and centre; wrapHeight is always 1, so
// only the width repeat varies between cases.
TextureMap EngineMap(int16_t kind, MapAxis axis, Vector3 size, Vector3 center, float wrapWidth = 1)
{
    TextureMap map;
    map.kind = kind;
    map.mapFlags = AxisFlag(axis);
    map.size = size;
    map.center = center;
    map.wrapWidth = wrapWidth;
    map.wrapHeight = 1;
    return map;
}

// A failed ASSERT_TRUE returns from this helper before either push_back, so a point the engine
// refuses is dropped from both vectors and they stay the same length.
void Add(Made &made, const TextureMap &map, ImportVec3 p)
{
    TextureCoordinates uv;
    ASSERT_TRUE(MapPoint(map, {p.x, p.y, p.z}, MapStage::First, uv));
    made.points.push_back(p);
    made.uvs.push_back({uv.u, uv.v});
}

// A point at angle a around the axis, at height h along it, radius r from
// it, around the given centre.
ImportVec3 AroundAxis(MapAxis axis, Vector3 center, float a, float h, float r)
{
    // Sine and cosine are scaled by the radius; for example a=0, r=1.5 on the Y axis gives centre
    // + (0, h, 1.5).
    const float s = r * std::sin(a), c = r * std::cos(a);
    switch (axis) {
    case MapAxis::X:
        return {center.x + h, center.y + s, center.z + c};
    case MapAxis::Y:
        return {center.x + s, center.y + h, center.z + c};
    // Z and any other axis value take this case, with the height along z.
    default:
        return {center.x + s, center.y + c, center.z + h};
    }
}

// Index 0 gives x, 1 gives y, and any other index gives z; the Vector3 overload below follows the
// same rule.
float Component(const Point3 &p, int i)
{
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

float Component(const Vector3 &p, int i)
{
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

// Component index of an axis, used to skip or pick the component along the projection axis.
int Index(MapAxis axis)
{
    return axis == MapAxis::X ? 0 : axis == MapAxis::Y ? 1 : 2;
}

} // namespace

// ProjectPoint must give bit-for-bit the same coordinates as MapPoint: EXPECT_EQ allows no
// tolerance. The case count is 3 kinds × 3 axes × 2 wraps × 200 points, or 3600 points, and the
// fixed seed makes the points repeatable.
TEST(TextureProjection, WriterMappingIsTheEngines)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> any(-3, 3);
    for (int16_t kind : {kPlanarMap, kCylindricalMap, kSphericalMap})
        for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z})
            for (float wrap : {1.0f, 3.0f}) {
                const TextureMap map = EngineMap(kind, axis, {2, 3, 0.5f}, {0.5f, -1, 2}, wrap);
                ProjectionFit fit;
                // Converts the engine's kind constant to the matching MapKind.
                fit.kind = kind == kPlanarMap ? MapKind::Planar : kind == kCylindricalMap ? MapKind::Cylindrical
                                                                                         : MapKind::Spherical;
                fit.axis = axis;
                fit.size = {2, 3, 0.5f};
                fit.center = {0.5f, -1, 2};
                fit.wrapWidth = wrap;
                for (int i = 0; i < 200; ++i) {
                    const ImportVec3 p = {any(random), any(random), any(random)};
                    TextureCoordinates engine;
                    MapPoint(map, {p.x, p.y, p.z}, MapStage::First, engine);
                    const ImportVec2 mine = ProjectPoint(fit, p);
                    EXPECT_EQ(mine.u, engine.u);
                    EXPECT_EQ(mine.v, engine.v);
                }
            }
}

// 300 random points in the cube from -2 to 2 on each side must give back the planar kind and axis,
// an RMS error under 1e-5, and size and centre to within 1e-3.
TEST(TextureProjection, PlanarMapOfABoxIsRecovered)
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> any(-2, 2);
    for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z}) {
        // The negative y size has to come back with its sign, because the comparison is against -3
        // itself.
        const Vector3 size = {2, -3, 4}, center = {1, -1, 0.5f};
        const TextureMap map = EngineMap(kPlanarMap, axis, size, center);
        Made made;
        for (int i = 0; i < 300; ++i)
            Add(made, map, {any(random), any(random), any(random)});
        const ProjectionFit fit = FitProjection(made.points, made.uvs);
        EXPECT_EQ(fit.kind, MapKind::Planar);
        EXPECT_EQ(fit.axis, axis);
        EXPECT_LT(fit.rmsError, 1e-5);
        for (int i = 0; i < 3; ++i) {
            // Only the two components across the projection axis are compared.
            if (i == Index(axis))
                continue;
            EXPECT_NEAR(Component(fit.size, i), Component(size, i), 1e-3);
            EXPECT_NEAR(Component(fit.center, i), Component(center, i), 1e-3);
        }
    }
}

// 6 rings of 32 points at radius 1.5, at heights -2.5 to 2.5 in steps of 1: 192 points in each
// case.
TEST(TextureProjection, CylindricalMapOfATubeIsRecovered)
{
    for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z})
        for (float wrap : {1.0f, 2.0f}) {
            const Vector3 size = {5, 5, 5}, center = {0.5f, 1, -2};
            const TextureMap map = EngineMap(kCylindricalMap, axis, size, center, wrap);
            Made made;
            for (int j = 0; j < 6; ++j)
                for (int i = 0; i < 32; ++i)
                    Add(made, map,
                        AroundAxis(axis, center, kTwoPi * (static_cast<float>(i) + 0.3f) / 32, static_cast<float>(j) - 2.5f,
                                   1.5f));
            const ProjectionFit fit = FitProjection(made.points, made.uvs);
            // The axis name and the wrap go into the failure text, so a failing case can be told
            // apart.
            EXPECT_EQ(fit.kind, MapKind::Cylindrical) << MapAxisName(axis) << wrap;
            EXPECT_EQ(fit.axis, axis);
            // The repeat count is compared exactly, so the fit has to return 1 or 2 itself and not
            // a nearby float.
            EXPECT_EQ(fit.wrapWidth, wrap);
            EXPECT_LT(fit.rmsError, 1e-3);
            // Only the size along the axis is compared, against 5; the centre is checked on all
            // three components.
            EXPECT_NEAR(Component(fit.size, Index(axis)), 5, 1e-2);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(Component(fit.center, i), Component(center, i), 1e-2) << i;
        }
}

// Normal samples scaled to a fixed length give directions spread evenly over the sphere. The size
// is left unchecked here.
TEST(TextureProjection, SphericalMapOfABallIsRecovered)
{
    std::mt19937 random(4);
    std::normal_distribution<float> normal;
    for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z}) {
        const Vector3 center = {1, 2, 3};
        const TextureMap map = EngineMap(kSphericalMap, axis, {1, 1, 1}, center);
        Made made;
        for (int i = 0; i < 400; ++i) {
            const float x = normal(random), y = normal(random), z = normal(random);
            // Dividing by half the length puts each point at distance 2 from the centre; a sample
            // of length 1 gives r=0.5 and an offset of length 2.
            const float r = std::sqrt(x * x + y * y + z * z) / 2;
            Add(made, map, {center.x + x / r, center.y + y / r, center.z + z / r});
        }
        const ProjectionFit fit = FitProjection(made.points, made.uvs);
        EXPECT_EQ(fit.kind, MapKind::Spherical) << MapAxisName(axis);
        EXPECT_EQ(fit.axis, axis);
        EXPECT_LT(fit.rmsError, 1e-3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Component(fit.center, i), Component(center, i), 1e-2) << i;
    }
}

// A 10×10 grid in the z=0 plane with u=(x+y)/10 and v=(x−y)/10 must give a fit whose error is
// above the warning threshold.
TEST(TextureProjection, CoordinatesOfNoProjectionAreFarOff)
{
    // Coordinates turned 45 degrees on a plane: no projection along an axis
    // makes them.
    Made made;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            made.points.push_back({static_cast<float>(x), static_cast<float>(y), 0});
            made.uvs.push_back({(x + y) / 10.0f, (x - y) / 10.0f});
        }
    const ProjectionFit fit = FitProjection(made.points, made.uvs);
    EXPECT_GT(fit.rmsError, kProjectionWarningError);
}

// All 50 points in the box x 2..4, y -1..1, z -2..2 share one coordinate. The fit for each given
// kind and axis must keep its centre, and its size for planar and cylindrical, within 400 of the
// points.
TEST(TextureProjection, FitsToCoordinatesThatFollowNoAxisStayNearTheSurface)
{
    // One coordinate for every point: least squares would take any size
    // without end, and a far centre gives every heading alike.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(-1, 1);
    Made made;
    for (int i = 0; i < 50; ++i) {
        made.points.push_back({3 + any(random), any(random), 2 * any(random)});
        made.uvs.push_back({0.3f, 0.7f});
    }
    // The z range is -2 to 2, a span of 4, so reach is 400.
    const float span = 4, reach = 100 * span; // the points span at most 4 along z
    for (MapKind kind : {MapKind::Planar, MapKind::Cylindrical, MapKind::Spherical})
        for (MapAxis axis : {MapAxis::X, MapAxis::Y, MapAxis::Z}) {
            // Adds the kind and axis to every failure reported in this pass.
            SCOPED_TRACE(std::string(MapKindName(kind)) + " along " + MapAxisName(axis));
            const ProjectionFit fit = FitProjection(kind, axis, made.points, made.uvs);
            EXPECT_LE(std::fabs(fit.center.x - 3), reach);
            EXPECT_LE(std::fabs(fit.center.y), reach);
            EXPECT_LE(std::fabs(fit.center.z), reach);
            if (kind != MapKind::Spherical) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_LE(std::fabs(Component(fit.size, i)), reach) << i;
            }
        }
}

// The three points extend 4 in x, 0.1 in y and 2 in z, so y is the thinnest side. The expected
// size is 4 and 2 across it, and the centre x is 2, the middle of 0..4.
TEST(TextureProjection, BoundingBoxMapLiesAlongTheThinnestSide)
{
    const std::vector<ImportVec3> points = {{0, 0, 0}, {4, 0.1f, 2}, {2, 0.05f, 1}};
    const ProjectionFit fit = BoundingBoxProjection(points);
    EXPECT_EQ(fit.kind, MapKind::Planar);
    EXPECT_EQ(fit.axis, MapAxis::Y);
    EXPECT_FLOAT_EQ(fit.size.x, 4);
    EXPECT_FLOAT_EQ(fit.size.z, 2);
    EXPECT_FLOAT_EQ(fit.center.x, 2);
    // The minimum corner is expected at u=0, v=1.
    const ImportVec2 corner = ProjectPoint(fit, {0, 0, 0});
    EXPECT_FLOAT_EQ(corner.u, 0);
    EXPECT_FLOAT_EQ(corner.v, 1);
}
