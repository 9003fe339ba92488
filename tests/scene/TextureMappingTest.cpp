/*
 * Checks the texture-coordinate helpers: Frac and the heading and pitch angles, then MapPoint for
 * planar, cylindrical and spherical maps built by Map and read through Apply, then
 * GenerateTextureCoordinates over an object's vertices. Expected values follow from a map of size
 * 2 centred on the origin with wrap factors of 1, where a point one unit off centre lands on a
 * texture edge. On cylindrical maps only the second stage keeps just the fractional part.
 */
#include "scene/TextureMapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr uint16_t kAxisX = 1, kAxisY = 2, kAxisZ = 4;

TextureMap Map(int16_t kind, uint16_t axis, Vector3 size = {2, 2, 2}, Vector3 center = {0, 0, 0})
{
    TextureMap map;
    map.kind = kind;
    map.mapFlags = axis;
    map.size = size;
    map.center = center;
    map.wrapWidth = 1.0f;
    map.wrapHeight = 1.0f;
    return map;
}

TextureCoordinates Apply(const TextureMap &map, Vector3 p, MapStage stage = MapStage::First)
{
    // Starts at -99 so that values MapPoint failed to write show up in the checks as well.
    TextureCoordinates uv = {-99.0f, -99.0f};
    EXPECT_TRUE(MapPoint(map, p, stage, uv));
    return uv;
}

} // namespace

TEST(TextureMapping, FracTruncatesTowardZero)
{
    EXPECT_EQ(Frac(1.25f), 0.25f);
    // Truncates toward zero, so a negative value keeps its sign: -2.75 leaves -0.75, not 0.25.
    EXPECT_EQ(Frac(-0.25f), -0.25f);
    EXPECT_EQ(Frac(1.0f), 0.0f);
    EXPECT_EQ(Frac(-2.75f), -0.75f);
}

TEST(TextureMapping, HeadingIsZeroAlongZAndTurnsClockwise)
{
    struct Case {
        float x, z, heading;
    };
    // Heading grows from +z toward -x: (-1, 0) is +pi/2 and (1, 0) is -pi/2, while points behind
    // go past pi, so (1, -1) is pi plus a quarter pi.
    for (const Case &c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{-1, 0, kHalfPi}, Case{1, 0, -kHalfPi},
                          Case{1, 1, -std::atan(1.0f)}, Case{1, -1, std::atan(1.0f) + kPi},
                          Case{0, -1, kPi}})
        EXPECT_FLOAT_EQ(Heading(c.x, c.z), c.heading) << c.x << ", " << c.z;
}

TEST(TextureMapping, PitchIsARightAngleStraightUpOrDown)
{
    EXPECT_EQ(HeadingPitch(0, 1, 0).pitch, kHalfPi);
    EXPECT_EQ(HeadingPitch(0, -1, 0).pitch, -kHalfPi);
    EXPECT_EQ(HeadingPitch(0, 0, 0).pitch, 0.0f);
    EXPECT_FLOAT_EQ(HeadingPitch(1, 1, 0).pitch, std::atan(1.0f));
    EXPECT_FLOAT_EQ(HeadingPitch(0, -1, 1).pitch, -std::atan(1.0f));
    EXPECT_FLOAT_EQ(HeadingPitch(0, -1, 1).heading, 0.0f);
    // Components whose squares vanish leave no horizontal distance.
    EXPECT_EQ(HeadingPitch(1e-30f, -1, 0).pitch, -kHalfPi);
}

TEST(TextureMapping, PlanarProjectsAlongTheMapAxis)
{
    const TextureMap z = Map(kPlanarMap, kAxisZ);
    // (1, 1) on a size of 2 reaches the right and top edges, u 1 and v 0; the opposite corner
    // gives u 0 and v 1, so v grows downward.
    TextureCoordinates uv = Apply(z, {1, 1, 0});
    EXPECT_EQ(uv.u, 1.0f);
    EXPECT_EQ(uv.v, 0.0f);
    uv = Apply(z, {-1, -1, 0});
    EXPECT_EQ(uv.u, 0.0f);
    EXPECT_EQ(uv.v, 1.0f);

    // Around X, u comes from z: 2 over a size of 8 is a quarter past the centre, giving 0.75.
    uv = Apply(Map(kPlanarMap, kAxisX, {4, 2, 8}), {5, 1, 2});
    EXPECT_EQ(uv.u, 0.75f);
    EXPECT_EQ(uv.v, 0.0f);
    uv = Apply(Map(kPlanarMap, kAxisY, {4, 2, 8}), {1, 5, 2});
    EXPECT_EQ(uv.u, 0.75f);
    EXPECT_EQ(uv.v, 0.25f);
    // The centre is subtracted first, leaving the offset (1, 1) of the first case; the z offset
    // does not matter along Z.
    uv = Apply(Map(kPlanarMap, kAxisZ, {2, 2, 2}, {1, 1, 5}), {2, 2, 0});
    EXPECT_EQ(uv.u, 1.0f);
    EXPECT_EQ(uv.v, 0.0f);
}

TEST(TextureMapping, AxisBitsOtherThanXOrYMeanZ)
{
    const Vector3 p = {1, 1, 0.5f};
    const TextureCoordinates expected = Apply(Map(kPlanarMap, kAxisZ), p);
    // No bits, mixed bits such as 3 or 7, and bits above the low three all act as Z.
    for (uint16_t flags : {0, 3, 5, 6, 7, 0x24}) {
        const TextureCoordinates uv = Apply(Map(kPlanarMap, flags), p);
        EXPECT_EQ(uv.u, expected.u) << flags;
        EXPECT_EQ(uv.v, expected.v) << flags;
    }
}

TEST(TextureMapping, CylindricalTakesFractionsOnlyOnTheSecondMap)
{
    const TextureMap map = Map(kCylindricalMap, kAxisY);
    // (-1, 0, 0) is a quarter turn from +z: 1.25 on the first stage, its fraction 0.25 on the
    // second; v of -0.5 is already a fraction and stays.
    EXPECT_EQ(Apply(map, {-1, 0, 0}).u, 1.25f);
    EXPECT_EQ(Apply(map, {-1, 0, 0}, MapStage::Second).u, 0.25f);
    EXPECT_EQ(Apply(map, {-1, 2, 0}).v, -0.5f);
    EXPECT_EQ(Apply(map, {-1, 2, 0}, MapStage::Second).v, -0.5f);
    EXPECT_EQ(Apply(map, {-1, 3, 0}, MapStage::Second).v, 0.0f);

    TextureMap wrapped = map;
    wrapped.wrapWidth = 2.0f;
    EXPECT_EQ(Apply(map, {1, 0, 0}).u, 0.75f);
    // A wrap width of 2 doubles 0.75 to 1.5, and the second stage keeps 0.5.
    EXPECT_EQ(Apply(wrapped, {1, 0, 0}).u, 1.5f);
    EXPECT_EQ(Apply(wrapped, {1, 0, 0}, MapStage::Second).u, 0.5f);
}

TEST(TextureMapping, CylindricalAroundXAndZ)
{
    TextureCoordinates uv = Apply(Map(kCylindricalMap, kAxisX), {1, 0, 1});
    EXPECT_EQ(uv.u, 1.25f);
    EXPECT_EQ(uv.v, 0.0f);
    uv = Apply(Map(kCylindricalMap, kAxisZ), {0, -1, -1});
    EXPECT_EQ(uv.u, 1.0f);
    EXPECT_EQ(uv.v, 1.0f);
}

TEST(TextureMapping, SphericalPointAboveTheCentre)
{
    const TextureCoordinates uv = Apply(Map(kSphericalMap, kAxisY), {0, 3, 0});
    EXPECT_EQ(uv.u, 0.0f);
    EXPECT_NEAR(uv.v, 0.0f, 1e-7f);
}

TEST(TextureMapping, SphericalWrapsBothDirections)
{
    TextureMap map = Map(kSphericalMap, kAxisY);
    const TextureCoordinates plain = Apply(map, {1, 0, 0});
    EXPECT_EQ(plain.u, 0.75f);
    EXPECT_EQ(plain.v, 0.5f);
    // Scaling 0.75 by 2 and 0.5 by 3 gives 1.5 each, and both come back as 0.5, so spherical maps
    // keep only the fraction on the first stage too.
    map.wrapWidth = 2.0f;
    map.wrapHeight = 3.0f;
    const TextureCoordinates wrapped = Apply(map, {1, 0, 0});
    EXPECT_EQ(wrapped.u, 0.5f);
    EXPECT_EQ(wrapped.v, 0.5f);
}

TEST(TextureMapping, UnknownKindWritesNothing)
{
    // Kind 3 is none of the three map kinds, so MapPoint returns false and writes nothing.
    TextureMap map = Map(3, kAxisZ);
    TextureCoordinates uv = {7.0f, 8.0f};
    EXPECT_FALSE(MapPoint(map, {1, 1, 1}, MapStage::First, uv));
    EXPECT_EQ(uv.u, 7.0f);
    EXPECT_EQ(uv.v, 8.0f);
}

TEST(TextureMapping, ZeroSizeGivesFiniteCoordinates)
{
    // A surface without any texture block: planar, no axis bits, size 0.
    const TextureMap unmapped;
    TextureCoordinates uv;
    // Even a size of zero yields the texture centre, 0.5, rather than a non-finite value.
    ASSERT_TRUE(MapPoint(unmapped, {3, -4, 5}, MapStage::First, uv));
    EXPECT_EQ(uv.u, 0.5f);
    EXPECT_EQ(uv.v, 0.5f);
    ASSERT_TRUE(MapPoint(Map(kCylindricalMap, kAxisY, {0, 0, 0}), {3, -4, 5}, MapStage::First, uv));
    EXPECT_TRUE(std::isfinite(uv.u));
    EXPECT_EQ(uv.v, 0.5f);
}

TEST(TextureMapping, VerticesTakeCoordinatesFromTheirOwnSurface)
{
    ObjectNode object;
    object.surfaceCount = 2;
    object.surfaces.reset(new Surface[2]());
    object.surfaces[0].map = Map(kPlanarMap, kAxisZ);
    object.surfaces[1].map = Map(kPlanarMap, kAxisZ, {4, 4, 4});
    object.surfaces[1].map2 = Map(kCylindricalMap, kAxisY);
    object.surfaces[1].hasMap2 = 1;
    object.vertexCount = 4;
    object.vertices.reset(new MeshVertex[4]());
    // Surface numbers count from 1: 1 and 2 pick the two surfaces, while 0 and 3 are out of range
    // and leave their vertices at zero.
    const int16_t surfaces[] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i) {
        object.vertices[i].position = {-1, 0, 0};
        object.vertices[i].surface = surfaces[i];
    }

    // Vertex 1 takes the size-4 planar map, so x = -1 gives u 0.25 and v 0.5, and its cylindrical
    // second map gives 0.25 as in the cylindrical test.
    GenerateTextureCoordinates(object);
    EXPECT_EQ(object.vertices[0].u, 0.0f);
    EXPECT_EQ(object.vertices[0].u2, 0.0f);
    EXPECT_EQ(object.vertices[1].u, 0.25f);
    EXPECT_EQ(object.vertices[1].v, 0.5f);
    EXPECT_EQ(object.vertices[1].u2, 0.25f);
    EXPECT_EQ(object.vertices[1].v2, 0.5f);
    for (int unused : {2, 3}) {
        const MeshVertex &v = object.vertices[unused];
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
        EXPECT_EQ(v.u2, 0.0f);
        EXPECT_EQ(v.v2, 0.0f);
    }
}
