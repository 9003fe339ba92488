/*
 * Computes an object's axis-aligned box from its vertex positions and stores it as eight corners,
 * then can widen it over a morph target's points. IncludeMorphTarget reads corners 0 and 7 back as
 * the minimum and maximum, so ComputeBounds must have filled them first.
 */
#include "scene/MeshBounds.h"

#include "base/FatalError.h"

#include <algorithm>

namespace {

void WriteCorners(ObjectNode &object, const Vector3 &low, const Vector3 &high)
{
    for (int corner = 0; corner < 8; ++corner) {
        // Corner 0 is all-low and corner 7 all-high; corner 5 (bits 0 and 2) is (high.x, low.y,
        // high.z).
        object.boxCorners[corner] = {(corner & 1) ? high.x : low.x,
                                     (corner & 2) ? high.y : low.y,
                                     (corner & 4) ? high.z : low.z};
    }
}

} // namespace

void ComputeBounds(ObjectNode &object)
{
    if (object.vertexCount <= 0)
        FatalError("Can't Be No Vertices In A Mesh");

    // Seeding with the first vertex keeps low <= high from the start; the loop re-checking vertex
    // 0 changes nothing.
    Vector3 low = object.vertices[0].position;
    Vector3 high = low;
    for (int32_t i = 0; i < object.vertexCount; ++i) {
        const Vector3 &p = object.vertices[i].position;
        // The else is enough because low <= high always holds, so a value above high cannot also
        // be below low.
        if (p.x > high.x)
            high.x = p.x;
        else if (p.x < low.x)
            low.x = p.x;
        if (p.y > high.y)
            high.y = p.y;
        else if (p.y < low.y)
            low.y = p.y;
        if (p.z > high.z)
            high.z = p.z;
        else if (p.z < low.z)
            low.z = p.z;
    }
    WriteCorners(object, low, high);
}

void IncludeMorphTarget(ObjectNode &object)
{
    const ObjectNode *target = object.morphTarget;
    // Without morphing or without a resolved target, the box stays as ComputeBounds left it.
    if (object.morphing == 0 || target == nullptr)
        return;
    Vector3 low = object.boxCorners[0];
    Vector3 high = object.boxCorners[7];
    // Only indices both meshes share are used: with 100 object vertices and 120 target vertices,
    // target points 100 to 119 are ignored.
    const int32_t count = std::min(object.vertexCount, target->vertexCount);
    for (int32_t i = 0; i < count; ++i) {
        const Vector3 &p = target->vertices[i].position;
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    WriteCorners(object, low, high);
}
