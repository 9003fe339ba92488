/*
 * Turns vertex positions into texture coordinates. MapPoint shifts a point by the map's center,
 * takes an axis from the low three flag bits and dispatches on the map's kind to a planar,
 * cylindrical or spherical projection. GenerateTextureCoordinates runs MapPoint for each vertex
 * against the surface that the vertex names. Heading and HeadingPitch supply the angles for the
 * two curved projections, and Frac wraps their results.
 */
#include "scene/TextureMapping.h"

#include <cmath>


namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kInversePi = 0.31830987f;

enum class Axis { X, Y, Z };

Axis MapAxis(const TextureMap &map)
{
    switch (map.mapFlags & kMapAxisMask) {
    case 1:
        return Axis::X;
    case 2:
        return Axis::Y;
    default:
        return Axis::Z;
    }
}

// A texture size of 0 along an axis spreads nothing: the quotient is 0, so
// coordinates stay finite.
float Over(float value, float size)
{
    return size == 0.0f ? 0.0f : value / size;
}

TextureCoordinates Planar(const TextureMap &map, Axis axis, float x, float y, float z)
{
    const Vector3 &size = map.size;
    // The image is centred on the map's center: along Z, x = size.x / 2 gives u = 1.0, and v grows
    // downward, so y = size.y / 2 gives v = 0.
    switch (axis) {
    case Axis::X:
        return {Over(z, size.z) + 0.5f, 0.5f - Over(y, size.y)};
    case Axis::Y:
        return {Over(x, size.x) + 0.5f, 0.5f - Over(z, size.z)};
    case Axis::Z:
    default:
        return {Over(x, size.x) + 0.5f, 0.5f - Over(y, size.y)};
    }
}

TextureCoordinates Cylindrical(const TextureMap &map, Axis axis, MapStage stage, float x, float y, float z)
{
    float heading;
    float t;
    switch (axis) {
    case Axis::X:
        heading = Heading(z, -y);
        t = 0.5f - Over(x, map.size.x);
        break;
    case Axis::Y:
        heading = Heading(-x, z);
        t = 0.5f - Over(y, map.size.y);
        break;
    case Axis::Z:
    default:
        heading = Heading(-x, -y);
        t = 0.5f - Over(z, map.size.z);
        break;
    }
    // The heading in radians becomes a fraction of a turn: heading 0 gives u = 1, and heading pi
    // gives u = 0.5.
    float u = 1.0f - heading * kInverseTwoPi;
    // Only a repeat count other than 1 wraps u before scaling it: a count of 2 turns u = 0.75 into
    // 1.5.
    if (map.wrapWidth != 1.0f)
        u = Frac(u) * map.wrapWidth;
    // Only the second stage wraps its cylindrical result into (-1, 1); the first stage may leave u
    // and t outside [0, 1].
    if (stage == MapStage::Second)
        return {Frac(u), Frac(t)};
    return {u, t};
}

TextureCoordinates Spherical(const TextureMap &map, Axis axis, float x, float y, float z)
{
    HeadingAndPitch angles;
    switch (axis) {
    case Axis::X:
        angles = HeadingPitch(z, x, -y);
        break;
    case Axis::Y:
        angles = HeadingPitch(-x, y, z);
        break;
    case Axis::Z:
    default:
        angles = HeadingPitch(-x, z, -y);
        break;
    }
    float u = 1.0f - angles.heading * kInverseTwoPi;
    float v = 0.5f - angles.pitch * kInversePi;
    if (map.wrapWidth != 1.0f)
        u = Frac(u) * map.wrapWidth;
    if (map.wrapHeight != 1.0f)
        v = Frac(v) * map.wrapHeight;
    // Unlike the cylindrical projection, the spherical one takes fractions for both stages.
    return {Frac(u), Frac(v)};
}

} // namespace

float Heading(float x, float z)
{
    // On the z axis, atan(x / z) would divide by zero, so the origin and the two side directions
    // are handled apart: x = -1, z = 0 gives pi/2.
    if (z == 0.0f) {
        if (x == 0.0f)
            return 0.0f;
        return x < 0.0f ? kHalfPi : -kHalfPi;
    }
    const float angle = -std::atan(x / z);
    // atan covers only half a turn, and adding pi for z < 0 reaches the back half, so headings run
    // from -pi/2 up to just under 3pi/2.
    return z < 0.0f ? angle + kPi : angle;
}

HeadingAndPitch HeadingPitch(float x, float y, float z)
{
    const float heading = Heading(x, z);
    const float signedRightAngle = y < 0.0f ? -kHalfPi : kHalfPi;
    // Straight up or down has no horizontal length, so the pitch is a signed right angle there, or
    // 0 at the origin.
    if (x == 0.0f && z == 0.0f)
        return {heading, y == 0.0f ? 0.0f : signedRightAngle};
    const float r = std::sqrt(x * x + z * z);
    // The squares of tiny x and z can underflow to r = 0 even when they are not both zero; this
    // guard keeps y / r from dividing by zero.
    if (r == 0.0f)
        return {heading, signedRightAngle};
    return {heading, std::atan(y / r)};
}

float Frac(float t)
{
    // trunc keeps the sign, so Frac(-0.25) is -0.25, not 0.75.
    return t - std::trunc(t);
}

bool MapPoint(const TextureMap &map, const Vector3 &position, MapStage stage, TextureCoordinates &out)
{
    const float x = position.x - map.center.x;
    const float y = position.y - map.center.y;
    const float z = position.z - map.center.z;
    const Axis axis = MapAxis(map);
    switch (map.kind) {
    case kPlanarMap:
        out = Planar(map, axis, x, y, z);
        return true;
    case kCylindricalMap:
        out = Cylindrical(map, axis, stage, x, y, z);
        return true;
    case kSphericalMap:
        out = Spherical(map, axis, x, y, z);
        return true;
    default:
        return false;
    }
}

void GenerateTextureCoordinates(ObjectNode &object)
{
    // Each vertex takes its coordinates from its own surface only, so one
    // walk over the vertices does what a walk per surface would.
    for (int32_t i = 0; i < object.vertexCount; ++i) {
        MeshVertex &vertex = object.vertices[i];
        // Surface numbers are 1-based; 0 or a number above surfaceCount leaves the vertex's
        // coordinates as they were.
        if (vertex.surface < 1 || vertex.surface > object.surfaceCount)
            continue;
        const Surface &surface = object.surfaces[vertex.surface - 1];
        TextureCoordinates coordinates;
        if (MapPoint(surface.map, vertex.position, MapStage::First, coordinates)) {
            vertex.u = coordinates.u;
            vertex.v = coordinates.v;
        }
        // Stage 1 is applied only to surfaces whose reader saw an LTEX block.
        if (surface.hasMap2 && MapPoint(surface.map2, vertex.position, MapStage::Second, coordinates)) {
            vertex.u2 = coordinates.u;
            vertex.v2 = coordinates.v;
        }
    }
}
