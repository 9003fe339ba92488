// A scene written the way LightWave 5 writes it, loaded in every access mode
// with both line endings: objects with pivots and parents, a null, lights of
// all three types with envelopes, a targeted camera with an enveloped zoom
// and a morphing object.
#include "scene/SceneLoader.h"

#include "render/MeshBuffer.h"
#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <tuple>

namespace {

// Nodes follow the file: Base, Arm, the null Pivot, Blob, BlobT, the lights Sun, Lamp and Spot,
// then the camera, at list positions 1 to 9. ParentObject, TargetObject and MorphTarget count
// object and null entries from 1, so Arm hangs from Base, Pivot from Arm and Lamp from Pivot; Spot
// aims at Base, the camera at Pivot, and Blob morphs into BlobT. Each motion block gives its
// channel count and key count, then per key a line of values and a line of frame, linear flag,
// tension, continuity and bias.
const char *const kScene = R"(LWSC
1

FirstFrame 1
LastFrame 60
FrameStep 1
PreviewFirstFrame 0
PreviewLastFrame 60
PreviewFrameStep 1
FramesPerSecond 30

LoadObject Objects\Base.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  2
  0 0 0 0 0 0 1 1 1
  0 0 0 0 0
  10 0 5 90 0 0 1 1 1
  60 0 0.5 0 -0.25
EndBehavior 1
PivotPoint 0 0.5 0
ShadowOptions 7

LoadObject Objects\Arm.lwo
ShowObject 6 7
PivotPoint 9 9 9
ObjectMotion (unnamed)
  9
  1
  1 0 0 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
ParentObject 1
ShadowOptions 7

AddNullObject Pivot
ShowObject 6 7
ObjectMotion (unnamed)
  9
  3
  0 2 0 0 0 0 1 1 1
  0 0 0 0 0
  0 2 0 180 0 0 1 1 1
  30 1 0 0 0
  0 2 0 360 0 0 1 1 1
  60 0 0 0 0
EndBehavior 2
ParentObject 2

LoadObject Objects\Blob.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  1
  -3 0 0 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
Metamorph (envelope)
  1
  2
  0
  0 0 0 0 0
  1
  30 0 0 0 0
EndBehavior 2
MorphTarget 5
ShadowOptions 7

LoadObject Objects\BlobT.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  1
  -3 0 0 0 0 0 0 0 0
  0 0 0 0 0
EndBehavior 1

AmbientColor 255 255 255
AmbIntensity 0.25

AddLight
LightName Sun
ShowLight 0 7
LightMotion (unnamed)
  9
  1
  0 10 0 45 60 0 1 1 1
  0 0 0 0 0
EndBehavior 1
LightColor 255 240 200
LgtIntensity 1
LightType 0
ShadowCasting 1

AddLight
LightName Lamp
ShowLight 0 7
LightMotion (unnamed)
  9
  1
  0 1 0 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
ParentObject 3
LightColor 255 128 0
LgtIntensity (envelope)
  1
  2
  0
  0 0 0 0 0
  1.5
  60 0 0 0 0
EndBehavior 2
LightType 1
LightRange 25
LensFlare 1
FlareIntensity 0.5
FlareRingSize 2.5

AddLight
LightName Spot
ShowLight 0 7
LightMotion (unnamed)
  9
  1
  5 5 -5 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
TargetObject 1
LightColor 200 200 255
LgtIntensity 0.8
LightType 2
LightRange (envelope)
  1
  1
  100
  0 0 0 0 0
EndBehavior 2
ConeAngle 30
EdgeAngle 5

ShowCamera 1 2
CameraMotion (unnamed)
  9
  1
  0 2 -10 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
TargetObject 3
ZoomFactor (envelope)
  1
  2
  3.2
  0 0 0 0 0
  1.6
  60 1 0 0 0
EndBehavior 1
Resolution 1
PixelAspectRatio 0

SolidBackdrop 1
BackdropColor 0 0 0
FogType 0
RenderMode 2
)";

// A 2 by 1 square in the XY plane, with x from -1 to 1 and y from 0 to 1.
const LwobPoint kQuadPoints[] = {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}};

// One grey surface with a planar colour map; the tests expect its image name without the
// directory, and texture coordinates computed after the pivot shifts the points down.
Bytes Base()
{
    return LwobFile({PointsChunk({kQuadPoints[0], kQuadPoints[1], kQuadPoints[2], kQuadPoints[3]}),
                     SurfaceNamesChunk({"Stone"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk("Stone", {ColorSubChunk(128, 128, 128), WordSubChunk("FLAG", 4),
                                            NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 4),
                                            VectorSubChunk("TSIZ", 2, 1, 1), VectorSubChunk("TCTR", 0, 0.5f, 0),
                                            NameSubChunk("TIMG", "Images\\stone.jpg")})});
}

// Only Glow has a surface chunk, and its single texture is a luminosity map, which the tests
// expect to load as the surface's second map and to mark the object as using two texture sets.
Bytes Arm()
{
    return LwobFile({PointsChunk({{0, 0, 0}, {2, 0, 0}, {2, 0.5f, 0}, {0, 0.5f, 0}}),
                     SurfaceNamesChunk({"Metal", "Glow"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 2}}),
                     SurfaceChunk("Glow", {NameSubChunk("LTEX", "Cylindrical Image Map"), WordSubChunk("TFLG", 2),
                                           VectorSubChunk("TSIZ", 1, 1, 1), FloatSubChunk("TFP0", 1),
                                           NameSubChunk("TIMG", "glow.jpg")})});
}

// The same square scaled in x and y, so Blob(2) makes a morph target whose corners lie twice as
// far out.
Bytes Blob(float scale)
{
    std::vector<LwobPoint> points;
    for (const LwobPoint &p : kQuadPoints)
        points.push_back({p.x * scale, p.y * scale, p.z});
    return LwobFile({PointsChunk(points), SurfaceNamesChunk({"Jelly"}), PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk("Jelly", {NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 0x24)})});
}

// Puts a carriage return before every line feed when crlf is set; otherwise it returns an
// unchanged copy.
std::string WithLineEnds(const std::string &text, bool crlf)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n' && crlf)
            converted += '\r';
        converted += c;
    }
    return converted;
}

using Variant = std::tuple<DataAccess, Packing, bool>;

// Each parameter set rebuilds the data in one access mode and packing, loads the scene for drawing
// and records the node list in order for At.
class FullScene : public testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        const auto [access, packing, crlf] = GetParam();
        // The scene names Objects\Base.lwo and the like while the data holds bare names such as
        // Base.lwo; every test here expects those loads to succeed.
        data_ = std::make_unique<SceneData>(
            access,
            std::vector<DataFile>{TextFile("scene.lws", WithLineEnds(kScene, crlf)), {"Base.lwo", Base()},
                                  {"Arm.lwo", Arm()}, {"Blob.lwo", Blob(1)}, {"BlobT.lwo", Blob(2)}},
            packing);
        LoadSceneForDrawing(&handle_, "scene.lws");
        scene_ = static_cast<Scene *>(handle_);
        for (SceneNode *node = scene_->firstNode; node != nullptr; node = node->next)
            nodes_.push_back(node);
    }

    void TearDown() override
    {
        FreeScene(scene_);
        data_.reset();
    }

    template <typename Node>
    Node &At(size_t position)
    {
        // Looks the node up by list position and checks its kind through NodeAs, whose result the
        // test expects to be non-null.
        Node *node = NodeAs<Node>(nodes_.at(position));
        EXPECT_NE(node, nullptr) << "node " << position;
        return *node;
    }

    std::unique_ptr<SceneData> data_;
    void *handle_ = nullptr;
    Scene *scene_ = nullptr;
    std::vector<SceneNode *> nodes_;
};

} // namespace

TEST_P(FullScene, SceneWideValues)
{
    EXPECT_EQ(scene_->firstFrame, 0);
    EXPECT_EQ(scene_->lastFrame, 60);
    EXPECT_EQ(scene_->frameStep, 1);
    EXPECT_EQ(scene_->framesPerSecond, 30.0f);
    EXPECT_EQ(scene_->ambientColor[0], 255);
    EXPECT_EQ(scene_->ambientIntensity, 0.25f);
    // Three lights, and no camera made active by loading alone.
    EXPECT_EQ(scene_->lightCount, 3);
    EXPECT_EQ(scene_->activeCamera, nullptr);
    EXPECT_EQ(scene_->errorCode, 0);
    EXPECT_EQ(scene_->objectErrorCode, 0);
    // Ten nodes: the nine listed in the scene plus the one at position 0.
    ASSERT_EQ(nodes_.size(), 10u);
    EXPECT_EQ(scene_->lastNode, nodes_.back());
}

TEST_P(FullScene, FilesAreClosedAfterLoading)
{
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
    EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 0u);
}

TEST_P(FullScene, ObjectsWithPivotsAndParents)
{
    ObjectNode &base = At<ObjectNode>(1);
    EXPECT_STREQ(base.name, "Base.lwo");
    EXPECT_EQ(base.pivot.y, 0.5f);
    EXPECT_EQ(base.vertices[2].position.y, 0.5f);
    // Corner 0 holds the minima and corner 7 the maxima; the lowest y, 0, becomes -0.5 after the
    // pivot shift.
    EXPECT_EQ(base.boxCorners[0].y, -0.5f);
    EXPECT_EQ(base.boxCorners[7].x, 1.0f);
    ASSERT_EQ(base.motion.keyCount, 2);
    EXPECT_EQ(base.motion.keys[1].value[3], 90.0f);
    EXPECT_EQ(base.motion.keys[1].frame, 60);
    EXPECT_EQ(base.motion.keys[1].tension, 0.5f);
    EXPECT_EQ(base.motion.keys[1].bias, -0.25f);
    EXPECT_EQ(base.motion.endBehavior, 1);
    EXPECT_EQ(base.parent, nullptr);
    EXPECT_EQ(base.blended, 0);
    EXPECT_EQ(base.twoTextureSets, 0);

    const Surface &stone = base.surfaces[0];
    EXPECT_EQ(stone.imageName, "stone.jpg");
    // Byte 128 scaled into 0..1.
    EXPECT_EQ(stone.color[0], 0.50196081f);
    EXPECT_EQ(stone.smooth, 1);
    // Planar along Z, 2 wide and 1 high around (0, 0.5, 0), after the pivot
    // moved the vertices down by 0.5.
    EXPECT_EQ(base.vertices[0].u, 0.0f);
    // With the unshifted centre the numbers fit u = x/2 + 0.5 and v = 0.5 - (y - 0.5): vertex 0 at
    // (-1, -0.5) gives 0 and 1.5, and vertex 2 at (1, 0.5) gives 1 and 0.5.
    EXPECT_EQ(base.vertices[0].v, 1.5f);
    EXPECT_EQ(base.vertices[2].u, 1.0f);
    EXPECT_EQ(base.vertices[2].v, 0.5f);

    ObjectNode &arm = At<ObjectNode>(2);
    EXPECT_STREQ(arm.name, "Arm.lwo");
    EXPECT_EQ(arm.parentIndex, 1);
    EXPECT_EQ(arm.parent, &base);
    // Arm's PivotPoint, written before its ObjectMotion, is expected to leave the pivot at zero
    // and the points where the file put them.
    EXPECT_EQ(arm.pivot.x, 0.0f);
    EXPECT_EQ(arm.vertices[1].position.x, 2.0f);
    EXPECT_EQ(arm.twoTextureSets, 1);
    EXPECT_EQ(arm.surfaces[1].hasMap2, 1);
    EXPECT_EQ(arm.surfaces[1].imageName2, "glow.jpg");
    EXPECT_EQ(arm.surfaces[1].map2.kind, kCylindricalMap);
    // Each of Arm's two surfaces draws one triangle, three indices.
    EXPECT_EQ(arm.surfaces[0].indexCount, 3);
    EXPECT_EQ(arm.surfaces[1].indexCount, 3);
}

TEST_P(FullScene, NullWithRepeatingMotion)
{
    NullNode &pivot = At<NullNode>(3);
    // The name keeps the space that follows the keyword on the scene line.
    EXPECT_STREQ(pivot.name, " Pivot");
    EXPECT_EQ(pivot.parent, &At<ObjectNode>(2));
    EXPECT_EQ(pivot.motion.keyCount, 3);
    EXPECT_EQ(pivot.motion.keys[1].linear, 1);
    EXPECT_EQ(pivot.motion.lastFrame, 60);
    EXPECT_EQ(pivot.motion.endBehavior, 2);
}

TEST_P(FullScene, MorphingObject)
{
    ObjectNode &blob = At<ObjectNode>(4);
    ObjectNode &target = At<ObjectNode>(5);
    EXPECT_EQ(blob.morphing, 1);
    EXPECT_EQ(blob.morphTargetIndex, 5);
    EXPECT_EQ(blob.morphTarget, &target);
    ASSERT_EQ(blob.morph.keyCount, 2);
    EXPECT_EQ(blob.morph.keys[1].value[0], 1.0f);
    EXPECT_EQ(blob.morph.lastFrame, 30);
    EXPECT_EQ(blob.morph.endBehavior, 2);
    EXPECT_EQ(blob.blended, 1);
    EXPECT_EQ(target.morphing, 0);
    EXPECT_EQ(target.vertices[2].position.x, 2.0f);
    // BlobT's only key gives 0 0 0 for its scale, and channel 6 holds the first of them.
    EXPECT_EQ(target.motion.keys[0].value[6], 0.0f);
}

TEST_P(FullScene, LightsOfAllThreeTypes)
{
    LightNode &sun = At<LightNode>(6);
    EXPECT_STREQ(sun.name, " Sun");
    EXPECT_EQ(sun.lightType, 0);
    EXPECT_EQ(sun.lightIndex, 0);
    // Colour bytes are scaled by multiplying with 0.003921569, and the test expects that exact
    // product.
    EXPECT_EQ(sun.color[1], 240.0f * 0.003921569f);
    EXPECT_EQ(sun.intensity.enveloped, 0);
    EXPECT_EQ(sun.intensity.value, 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(sun.range.value), 0x5F7FFFFFu);
    // Without a FlareRingSize line the size is 1.
    EXPECT_EQ(sun.flareRingSize, 1.0f);
    EXPECT_EQ(sun.motion.keys[0].value[4], 60.0f);

    LightNode &lamp = At<LightNode>(7);
    EXPECT_EQ(lamp.lightType, 1);
    EXPECT_EQ(lamp.lightIndex, 1);
    EXPECT_EQ(lamp.parent, &At<NullNode>(3));
    EXPECT_EQ(lamp.color[1], 0.50196081f);
    EXPECT_EQ(lamp.intensity.enveloped, 1);
    ASSERT_EQ(lamp.intensity.track.keyCount, 2);
    EXPECT_EQ(lamp.intensity.track.keys[1].value[0], 1.5f);
    EXPECT_EQ(lamp.intensity.track.endBehavior, 2);
    // A plain LightRange number is stored as an unenveloped value.
    EXPECT_EQ(lamp.range.enveloped, 0);
    EXPECT_EQ(lamp.range.value, 25.0f);
    EXPECT_EQ(lamp.flareRingSize, 2.5f);

    LightNode &spot = At<LightNode>(8);
    EXPECT_EQ(spot.lightType, 2);
    EXPECT_EQ(spot.lightIndex, 2);
    EXPECT_EQ(spot.target, &At<ObjectNode>(1));
    EXPECT_EQ(spot.intensity.value, 0.8f);
    EXPECT_EQ(spot.range.enveloped, 1);
    EXPECT_EQ(spot.range.track.keys[0].value[0], 100.0f);
    EXPECT_EQ(spot.range.track.endBehavior, 1);
}

TEST_P(FullScene, TargetedCameraWithEnvelopedZoom)
{
    CameraNode &camera = At<CameraNode>(9);
    EXPECT_EQ(camera.target, &At<NullNode>(3));
    EXPECT_EQ(camera.parent, nullptr);
    EXPECT_EQ(camera.motion.keys[0].value[2], -10.0f);
    EXPECT_EQ(camera.zoom.enveloped, 1);
    ASSERT_EQ(camera.zoom.track.keyCount, 2);
    EXPECT_EQ(camera.zoom.track.keys[0].value[0], 3.2f);
    EXPECT_EQ(camera.zoom.track.keys[1].value[0], 1.6f);
    // The second zoom key's line starts with 60 1, so it is the linear one.
    EXPECT_EQ(camera.zoom.track.keys[1].linear, 1);
    EXPECT_EQ(camera.zoom.track.endBehavior, 1);
}

// Plain files and both archive modes, members stored, each with LF and CRLF: six runs, named by
// access mode and line ending.
INSTANTIATE_TEST_SUITE_P(
    AccessModes, FullScene,
    testing::Combine(testing::Values(DataAccess::PlainFiles, DataAccess::ArchiveDirect, DataAccess::ArchiveCached),
                     testing::Values(Packing::Stored), testing::Bool()),
    [](const testing::TestParamInfo<Variant> &info) {
        return AccessName(std::get<0>(info.param), std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "CrLf" : "Lf");
    });

// Compressed members are loaded only through the cache, since in-place reads of compressed members
// fail.
INSTANTIATE_TEST_SUITE_P(
    CompressedMembers, FullScene,
    testing::Combine(testing::Values(DataAccess::ArchiveCached), testing::Values(Packing::Compressed), testing::Bool()),
    [](const testing::TestParamInfo<Variant> &info) {
        return AccessName(std::get<0>(info.param), std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "CrLf" : "Lf");
    });
