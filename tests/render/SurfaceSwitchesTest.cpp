// The host's switches on surfaces: which surface SetActiveSurface picks,
// the texture matrix operations and blending whole meshes.
#include "RenderFixtures.h"

#include "render/SurfaceSwitches.h"
#include "scene/CurrentScene.h"
#include "support/LwobWriter.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square split into two triangles whose surface numbers 1 and 2 pick "Metal" and "MetalDark" in
// name order; both names begin with "Metal", so a prefix search for it hits both.
Bytes TwoSurfaces()
{
    return LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}),
                     SurfaceNamesChunk({"Metal", "MetalDark"}),
                     PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 2}}), SurfaceChunk("Metal", {}),
                     SurfaceChunk("MetalDark", {})});
}

// Loads a scene holding two objects built from the same two-surface square; the tests reach ship
// as node 1 and shield as node 2.
class SurfaceSwitches : public testing::Test {
protected:
    RecordedScene recorded{SceneHeader() + ObjectBlock("ship.lwo") + ObjectBlock("shield.lwo") +
                               CameraLookingForward(),
                           {{"ship.lwo", TwoSurfaces()}, {"shield.lwo", TwoSurfaces()}}};
    // Returns a reference into the recorded node's surface array, so the tests compare
    // ActiveSurface against these addresses.
    Surface &At(int node, int surface) { return recorded.NodeAt<ObjectNode>(node).surfaces[surface]; }
};

} // namespace

TEST_F(SurfaceSwitches, LastMatchInNodeAndSurfaceOrderBecomesActive)
{
    char empty[] = "";
    SetActiveSurface("ship", "Metal");
    EXPECT_EQ(TheSceneSelection.ActiveSurface, &At(1, 1)); // "MetalDark" begins with "Metal" too
    // Both objects now match, and the scan ends on shield's second surface.
    SetActiveSurface(empty, "Metal");
    EXPECT_EQ(TheSceneSelection.ActiveSurface, &At(2, 1)); // an empty object name matches every object
    // "Metal" is shorter than the asked prefix, so only ship's "MetalDark" is left.
    SetActiveSurface("ship", "MetalD");
    EXPECT_EQ(TheSceneSelection.ActiveSurface, &At(1, 1));
    SetActiveSurface("boat", "Metal");
    EXPECT_EQ(TheSceneSelection.ActiveSurface, &At(1, 1)); // no match: unchanged
}

// Each switch sets one bit on the active surface: double-sided and unlit in flags, blended and
// texture-matrix in the first map, and texture-matrix in the second. Shield's other surface and
// ship's same-named surface stay at zero.
TEST_F(SurfaceSwitches, FlagSwitchesChangeOnlyTheActiveSurface)
{
    SetActiveSurface("shield", "MetalDark");
    OffBackFaceCulling();
    OffLighting();
    OnBlending();
    UseTextureMatrixOn1stStage();
    UseTextureMatrixOn2ndStage();
    EXPECT_EQ(At(2, 1).flags, kSurfaceDoubleSided | kSurfaceUnlit);
    EXPECT_EQ(At(2, 1).map.mapFlags, kMapBlended | kMapTextureMatrix);
    EXPECT_EQ(At(2, 1).map2.mapFlags, kMapTextureMatrix);
    EXPECT_EQ(At(2, 0).flags, 0);
    EXPECT_EQ(At(1, 1).map.mapFlags, 0);
}

TEST_F(SurfaceSwitches, SwitchesWithoutActiveSurfaceDoNothing)
{
    // Cleared by hand, since a failed SetActiveSurface leaves the old selection in place.
    TheSceneSelection.ActiveSurface = nullptr;
    OffLighting();
    TextureMatrixRotate(45);
    TextureMatrixMove(1, 1);
    for (int node : {1, 2})
        for (int surface : {0, 1})
            EXPECT_EQ(At(node, surface).flags, 0);
}

TEST_F(SurfaceSwitches, RotationKeepsAnEarlierMoveAndAMoveDiscardsARotation)
{
    SetActiveSurface("ship", "Metal");
    // The switches change this matrix in place, so the reference follows every step below.
    Matrix4 &matrix = TheSceneSelection.ActiveSurface->textureMatrix;
    TextureMatrixMove(0.5f, 0);
    TextureMatrixRotate(90);
    // (u, v, 1) with the move then the turn: the offset turned with it.
    Vector3 moved = TransformPoint({0, 0, 1}, matrix);
    EXPECT_NEAR(moved.x, 0, 1e-6);
    EXPECT_NEAR(std::abs(moved.y), 0.5f, 1e-6);

    // A move loads a fresh translation: identity with the u and v offsets in m[8] and m[9], which
    // drops the earlier turn and move.
    TextureMatrixMove(0.25f, 0.75f);
    Matrix4 expected;
    MatrixLoadIdentity(expected);
    expected.m[8] = 0.25f;
    expected.m[9] = 0.75f;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m[i], expected.m[i]) << i;

    // Scale also starts from identity, so the offset in m[8] returns to zero.
    TextureMatrixScale(2, 3);
    EXPECT_EQ(matrix.m[0], 2.0f);
    EXPECT_EQ(matrix.m[5], 3.0f);
    EXPECT_EQ(matrix.m[8], 0.0f);
    TextureMatrixLoadIdentity();
    EXPECT_EQ(matrix.m[0], 1.0f);
    EXPECT_EQ(matrix.m[5], 1.0f);
}

TEST_F(SurfaceSwitches, BlendingAMeshMakesEverySurfaceBlendedAndAdditiveBothWays)
{
    VeltraDX7Interface *engine = GetVeltraDX7Interface(1);
    char ship[] = "ship";
    char shield[] = "shield";
    // Called by object name; both variants return 1, set the node's blended flag and give each of
    // its surfaces a blended first map and the additive flag.
    EXPECT_EQ(engine->BlendTheMeshNotAdditive(ship), 1);
    for (int surface : {0, 1}) {
        EXPECT_EQ(At(1, surface).map.mapFlags, kMapBlended);
        EXPECT_EQ(At(1, surface).flags, kSurfaceAdditive);
    }
    EXPECT_EQ(recorded.NodeAt<ObjectNode>(1).blended, 1);
    EXPECT_EQ(recorded.NodeAt<ObjectNode>(2).blended, 0);
    EXPECT_EQ(engine->BlendTheMeshAdditive(shield), 1);
    EXPECT_EQ(recorded.NodeAt<ObjectNode>(2).blended, 1);
    EXPECT_EQ(At(2, 0).flags, kSurfaceAdditive);
}
