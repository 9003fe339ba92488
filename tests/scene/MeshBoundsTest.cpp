/*
 * Checks ComputeBounds, which fills an object's eight boxCorners from the minima and maxima of its
 * vertex positions and ends the process when there are none. It also checks IncludeMorphTarget,
 * which widens that box by the morph target's first vertexCount points.
 */
#include "scene/MeshBounds.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

void SetVertices(ObjectNode &object, std::initializer_list<Vector3> positions)
{
    object.vertexCount = static_cast<int32_t>(positions.size());
    object.vertices.reset(new MeshVertex[positions.size()]());
    int i = 0;
    for (const Vector3 &p : positions)
        object.vertices[i++].position = p;
}

} // namespace

TEST(MeshBounds, CornersTakeMaximaByTheBitsOfTheirIndex)
{
    ObjectNode object;
    SetVertices(object, {{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}, {0, 1, 1}});
    ComputeBounds(object);
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 &p = object.boxCorners[corner];
        // Bit 0 of the corner index picks x's maximum, bit 1 y's and bit 2 z's; here x runs from
        // -4 to 2.
        EXPECT_EQ(p.x, (corner & 1) ? 2.0f : -4.0f) << corner;
        EXPECT_EQ(p.y, (corner & 2) ? 5.0f : -2.0f) << corner;
        EXPECT_EQ(p.z, (corner & 4) ? 3.0f : -6.0f) << corner;
    }
}

TEST(MeshBounds, SingleVertexGivesAPointBox)
{
    ObjectNode object;
    SetVertices(object, {{1, 2, 3}});
    ComputeBounds(object);
    for (const Vector3 &p : object.boxCorners) {
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
    }
}

TEST(MeshBoundsDeathTest, ObjectWithoutVerticesEndsTheProcess)
{
    ObjectNode object;
    EXPECT_EXIT(ComputeBounds(object), testing::ExitedWithCode(1), "Error: Can't Be No Vertices In A Mesh");
}

TEST(MeshBounds, MorphingObjectsBoxHoldsItsTargetToo)
{
    ObjectNode object, target;
    SetVertices(object, {{-5, 0, 0}, {-3, 1, 0}});
    SetVertices(target, {{3, -1, 2}, {5, 0, 0}, {100, 100, 100}}); // a point past the object's count is not used
    ComputeBounds(object);
    // The flag and target are set after ComputeBounds, and IncludeMorphTarget then grows the
    // object's own box.
    object.morphing = 1;
    object.morphTarget = &target;
    IncludeMorphTarget(object);
    // Corner 0 keeps x -5 from the object and takes y -1 from the target; corner 7 takes x 5 and z
    // 2 from the target.
    EXPECT_EQ(object.boxCorners[0].x, -5.0f);
    EXPECT_EQ(object.boxCorners[0].y, -1.0f);
    EXPECT_EQ(object.boxCorners[0].z, 0.0f);
    EXPECT_EQ(object.boxCorners[7].x, 5.0f);
    EXPECT_EQ(object.boxCorners[7].y, 1.0f);
    EXPECT_EQ(object.boxCorners[7].z, 2.0f);
}
