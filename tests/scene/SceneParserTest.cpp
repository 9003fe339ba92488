/*
 * Checks the scene loader against small scene texts built by the fixture helpers, each loaded
 * together with a square object so every LoadObject line finds a file. The fixture holds the
 * loaded scene behind a void handle and keeps the data files alive until TearDown. NodeAt walks
 * the scene's linked node list from its head to reach the node a test asks about. Tests cover
 * scene-wide settings, node order and parent numbering, motion and envelope keys, pivots, lights,
 * cameras, morph targets, surface-driven drawing flags, unknown lines, CRLF text and loading the
 * same data twice.
 */
#include "scene/SceneLoader.h"
#include "scene/SceneReader.h"

#include "support/LwobWriter.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

// Loads the scene text as "scene.lws" beside a square object "cube.lwo" and
// any further files; the scene is freed with the fixture.
class SceneParser : public testing::Test {
protected:
    // Takes the files by value so the scene and cube can be appended without touching the caller's
    // list, and builds SceneData before LoadScene reads from it.
    Scene &Load(const std::string &text, std::vector<DataFile> files = {})
    {
        files.push_back(TextFile("scene.lws", text));
        files.push_back({"cube.lwo", SquareObject()});
        data_ = std::make_unique<SceneData>(DataAccess::PlainFiles, files);
        LoadScene(&handle_, "scene.lws");
        return *static_cast<Scene *>(handle_);
    }

    // Frees the scene before dropping the data files, the reverse of the order Load sets them up.
    void TearDown() override
    {
        FreeScene(static_cast<Scene *>(handle_));
        data_.reset();
    }

    // Steps position links from the first node, which is the list head, stopping early on a short
    // list; the expectation names the position when NodeAs gives no node of the asked kind.
    template <typename Node>
    Node &NodeAt(int position)
    {
        SceneNode *node = static_cast<Scene *>(handle_)->firstNode;
        for (int i = 0; i < position && node != nullptr; ++i)
            node = node->next;
        Node *typed = NodeAs<Node>(node);
        EXPECT_NE(typed, nullptr) << "node " << position;
        return *typed;
    }

    void *handle_ = nullptr;
    std::unique_ptr<SceneData> data_;
};

// Puts the camera last so the body's nodes keep positions 1, 2 and so on after the list head.
std::string WithCamera(const std::string &body)
{
    return SceneHeader() + body + CameraBlock();
}

} // namespace

// FirstFrame 1 is given but firstFrame ends as 5, so the preview range is what the scene keeps.
// Colour components are kept as their low byte: 300 becomes 44 (300 - 256) and -1 becomes 255.
// Loading makes no camera active although the text has one.
TEST_F(SceneParser, SceneWideSettings)
{
    Scene &scene = Load(SceneHeader() +
                        "FirstFrame 1\nPreviewFirstFrame 5\nPreviewLastFrame 120\nPreviewFrameStep 2\n"
                        "FramesPerSecond 29.97\nAmbientColor 300 128 -1\nAmbIntensity 0.25\n" +
                        CameraBlock());
    EXPECT_EQ(scene.firstFrame, 5);
    EXPECT_EQ(scene.lastFrame, 120);
    EXPECT_EQ(scene.frameStep, 2);
    EXPECT_EQ(scene.framesPerSecond, 29.97f);
    EXPECT_EQ(scene.ambientColor[0], 44);
    EXPECT_EQ(scene.ambientColor[1], 128);
    EXPECT_EQ(scene.ambientColor[2], 255);
    EXPECT_EQ(scene.ambientIntensity, 0.25f);
    EXPECT_EQ(scene.activeCamera, nullptr);
    EXPECT_EQ(scene.errorCode, 0);
}

// Only the start of the first line is checked, so "LWSC version 1" passes as the header.
TEST_F(SceneParser, FirstLineMayCarryMoreThanLWSC)
{
    Scene &scene = Load("LWSC version 1\n1\n\nPreviewLastFrame 9\n" + CameraBlock());
    EXPECT_EQ(scene.lastFrame, 9);
}

// Node 0 is the list head and the rest follow the file's order. ParentObject counts only objects
// and nulls, from 1: a is 1, B is 2, c is 3, so c's 2 is B and D's 3 is c, with the light and
// camera left out of the count.
TEST_F(SceneParser, NodesFollowTheFileAndReferencesCountObjectsAndNulls)
{
    Load(SceneHeader() + LightBlock("Key") + ObjectBlock("cube.lwo") + NullBlock("B") + CameraBlock() +
         ObjectBlock("cube.lwo", "ParentObject 2\n") + NullBlock("D", "ParentObject 3\n"));
    EXPECT_EQ(NodeAt<ListHeadNode>(0).kind, SceneNodeKind::ListHead);
    EXPECT_EQ(NodeAt<LightNode>(1).kind, SceneNodeKind::Light);
    ObjectNode &a = NodeAt<ObjectNode>(2);
    NullNode &b = NodeAt<NullNode>(3);
    EXPECT_EQ(NodeAt<CameraNode>(4).kind, SceneNodeKind::Camera);
    ObjectNode &c = NodeAt<ObjectNode>(5);
    NullNode &d = NodeAt<NullNode>(6);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(c.parentIndex, 2);
    EXPECT_EQ(c.parent, &b);
    EXPECT_EQ(d.parent, &c);
    EXPECT_STREQ(a.name, "cube.lwo");
}

// The name is what follows the last backslash of the Windows path.
TEST_F(SceneParser, ObjectNameIsTheFileNameOfThePath)
{
    Load(WithCamera("LoadObject C:\\LightWave\\Objects\\cube.lwo\n" + StillMotion("ObjectMotion (unnamed)") + "\n"));
    EXPECT_STREQ(NodeAt<ObjectNode>(1).name, "cube.lwo");
}

// Only a PivotPoint after the motion block is used. The first object's (0.5, 1, -2) is subtracted
// from its points, so vertex 2 at (1, 1, 0) becomes (0.5, 0, 2) and the box's y range 0..1 becomes
// -1..0. The second object's 9 9 9 comes before its motion and changes nothing.
TEST_F(SceneParser, PivotAfterTheMotionIsSubtractedFromTheVertices)
{
    Load(WithCamera(ObjectBlock("cube.lwo", "PivotPoint 0.5 1 -2\n") +
                    "LoadObject cube.lwo\nPivotPoint 9 9 9\n" + StillMotion("ObjectMotion (unnamed)") + "\n"));
    ObjectNode &moved = NodeAt<ObjectNode>(1);
    EXPECT_EQ(moved.pivot.x, 0.5f);
    EXPECT_EQ(moved.vertices[2].position.x, 0.5f);
    EXPECT_EQ(moved.vertices[2].position.y, 0.0f);
    EXPECT_EQ(moved.vertices[2].position.z, 2.0f);
    EXPECT_EQ(moved.boxCorners[7].y, 0.0f);
    EXPECT_EQ(moved.boxCorners[0].y, -1.0f);

    ObjectNode &kept = NodeAt<ObjectNode>(2);
    EXPECT_EQ(kept.pivot.x, 0.0f);
    EXPECT_EQ(kept.vertices[2].position.x, 1.0f);
}

// Nine values per key are read in file order, followed by the spline fields. lastFrame is the
// frame of the last key, 30, and with two keys EndBehavior 2 is kept.
TEST_F(SceneParser, MotionKeysAreReadChannelByChannel)
{
    SceneKey first = PoseKey(0, 1, 2, 3);
    first.values = {1, 2, 3, 45, -30, 10, 2, 3, 4};
    SceneKey second = PoseKey(30, 0, 0, 0);
    second.linear = 1;
    second.tension = 0.5f;
    second.continuity = -0.25f;
    second.bias = 1;
    Load(WithCamera("LoadObject cube.lwo\n" + MotionBlock("ObjectMotion (unnamed)", {first, second}) +
                    "EndBehavior 2\n\n"));
    const Motion &motion = NodeAt<ObjectNode>(1).motion;
    ASSERT_EQ(motion.keyCount, 2);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(motion.keys[0].value[i], first.values[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(motion.keys[1].frame, 30);
    EXPECT_EQ(motion.keys[1].linear, 1);
    EXPECT_EQ(motion.keys[1].tension, 0.5f);
    EXPECT_EQ(motion.keys[1].continuity, -0.25f);
    EXPECT_EQ(motion.keys[1].bias, 1.0f);
    EXPECT_EQ(motion.lastFrame, 30);
    EXPECT_EQ(motion.endBehavior, 2);
}

// Both nodes have a single still key, and end behaviour 2 and 65538 are both stored as 1.
TEST_F(SceneParser, RepeatOfASingleKeyIsStoredAsHold)
{
    Load(WithCamera(ObjectBlock("cube.lwo", "EndBehavior 2\n") + NullBlock("N", "EndBehavior 65538\n")));
    EXPECT_EQ(NodeAt<ObjectNode>(1).motion.endBehavior, 1);
    EXPECT_EQ(NodeAt<NullNode>(2).motion.endBehavior, 1);
}

TEST_F(SceneParser, MotionWhoseOnlyKeyIsLateLoads)
{
    Load(WithCamera("LoadObject cube.lwo\n" + MotionBlock("ObjectMotion (unnamed)", {PoseKey(30, 1, 0, 0)}) + "\n"));
    EXPECT_EQ(NodeAt<ObjectNode>(1).motion.lastFrame, 30);
}

// The hand-written motion has 9 channels and 1 key. Its value line gives only 5 and 6 and its
// frame line only 7, and every absent field reads as 0. The same holds for PivotPoint 1, a bare
// ParentObject, an empty LightName, LightColor 255 (red 1, the rest 0) and a bare LightType.
TEST_F(SceneParser, MissingFieldsReadAsZero)
{
    Load(WithCamera("LoadObject cube.lwo\nObjectMotion (unnamed)\n  9\n  1\n  5 6\n  7\nPivotPoint 1\n"
                    "ParentObject\n\nAddLight\nLightName\n" +
                    StillMotion("LightMotion (unnamed)") + "LightColor 255\nLightType\n\n"));
    const ObjectNode &object = NodeAt<ObjectNode>(1);
    const MotionKey &key = object.motion.keys[0];
    EXPECT_EQ(key.value[0], 5.0f);
    EXPECT_EQ(key.value[1], 6.0f);
    for (int i = 2; i < 9; ++i)
        EXPECT_EQ(key.value[i], 0.0f);
    EXPECT_EQ(key.frame, 7);
    EXPECT_EQ(key.tension, 0.0f);
    EXPECT_EQ(object.pivot.x, 1.0f);
    EXPECT_EQ(object.pivot.z, 0.0f);
    EXPECT_EQ(object.parentIndex, 0);
    const LightNode &light = NodeAt<LightNode>(2);
    EXPECT_STREQ(light.name, "");
    EXPECT_EQ(light.color[0], 1.0f);
    EXPECT_EQ(light.color[1], 0.0f);
    EXPECT_EQ(light.lightType, 0);
}

// The name keeps everything after the keyword, including the separating space; a 31-character name
// comes back whole.
TEST_F(SceneParser, NullAndLightNamesAreTheRestOfTheLine)
{
    Load(WithCamera(NullBlock("Eleven Char") + LightBlock("A Light With A Thirty-One Chars")));
    EXPECT_STREQ(NodeAt<NullNode>(1).name, " Eleven Char");
    EXPECT_STREQ(NodeAt<LightNode>(2).name, " A Light With A Thirty-One Chars");
}

// Colour bytes are divided by 255, so 128 gives 0.50196081, and 256 wraps to 0. The type 0 and
// type 1 lights get indexes 0 and 1 and the scene counts 2, while the type 3 light keeps index 0.
// Without LightRange the sun keeps the bit pattern checked here, and without FlareRingSize it gets
// 1.
TEST_F(SceneParser, LightSettings)
{
    Load(WithCamera(LightBlock("Sun", "LightColor 255 128 256\nLgtIntensity 0.75\nLightType 0\n") +
                    LightBlock("Odd", "LightType 3\n") +
                    LightBlock("Lamp", "LightType 1\nLightRange 25\nFlareRingSize 2.5\n")));
    const LightNode &sun = NodeAt<LightNode>(1);
    EXPECT_EQ(sun.color[0], 1.0f);
    EXPECT_EQ(sun.color[1], 0.50196081f);
    EXPECT_EQ(sun.color[2], 0.0f);
    EXPECT_EQ(sun.intensity.enveloped, 0);
    EXPECT_EQ(sun.intensity.value, 0.75f);
    EXPECT_EQ(sun.lightIndex, 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(sun.range.value), 0x5F7FFFFFu);
    EXPECT_EQ(sun.flareRingSize, 1.0f);

    const LightNode &odd = NodeAt<LightNode>(2);
    EXPECT_EQ(odd.lightType, 3);
    EXPECT_EQ(odd.lightIndex, 0);

    const LightNode &lamp = NodeAt<LightNode>(3);
    EXPECT_EQ(lamp.lightIndex, 1);
    EXPECT_EQ(lamp.range.value, 25.0f);
    EXPECT_EQ(lamp.flareRingSize, 2.5f);
    EXPECT_EQ(static_cast<Scene *>(handle_)->lightCount, 2);
}

// A second LgtIntensity envelope header, even with a stray x, replaces the first. The track ends
// with one key holding 0.5 in channel 0 and zeros in the other eight, and with one key EndBehavior
// 2 is stored as 1.
TEST_F(SceneParser, EnvelopesHoldOneChannel)
{
    Load(WithCamera(LightBlock("Lamp", EnvelopeBlock("LgtIntensity", {{1.0f, 0}, {0.5f, 30, 1, 0.5f, 0.25f, -1}}, 2) +
                                           "LgtIntensity (envelope)x\n  1\n  1\n  0.5\n  0\nEndBehavior 2\n")));
    const LightNode &lamp = NodeAt<LightNode>(1);
    const Motion &track = lamp.intensity.track;
    EXPECT_EQ(lamp.intensity.enveloped, 1);
    ASSERT_EQ(track.keyCount, 1);
    EXPECT_EQ(track.keys[0].value[0], 0.5f);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(track.keys[0].value[i], 0.0f);
    EXPECT_EQ(track.endBehavior, 1);
}

// Each key lists value, frame, linear, tension, continuity and bias, and the last argument is the
// end behaviour, kept as 2 with two keys.
TEST_F(SceneParser, EnvelopeKeysKeepTheirSplineValues)
{
    Load(WithCamera(LightBlock("Lamp", EnvelopeBlock("LgtIntensity", {{1.0f, 0}, {0.5f, 30, 1, 0.5f, 0.25f, -1}}, 2))));
    const Motion &track = NodeAt<LightNode>(1).intensity.track;
    ASSERT_EQ(track.keyCount, 2);
    EXPECT_EQ(track.keys[1].value[0], 0.5f);
    EXPECT_EQ(track.keys[1].frame, 30);
    EXPECT_EQ(track.keys[1].linear, 1);
    EXPECT_EQ(track.keys[1].bias, -1.0f);
    EXPECT_EQ(track.lastFrame, 30);
    EXPECT_EQ(track.endBehavior, 2);
}

// ParentObject and TargetObject share the object numbering, so 1 is the cube at node 1. Zoom
// belongs to each camera: the first has an envelope, the second a plain 2.5 and no target.
TEST_F(SceneParser, CamerasKeepTheirOwnSettings)
{
    Load(SceneHeader() + ObjectBlock("cube.lwo") +
         CameraBlock("ParentObject 1\nTargetObject 1\n" + EnvelopeBlock("ZoomFactor", {{3.2f, 0}, {1.6f, 60}}) +
                     "EndBehavior 2\n") +
         CameraBlock("ZoomFactor 2.5\n"));
    const ObjectNode &object = NodeAt<ObjectNode>(1);
    const CameraNode &first = NodeAt<CameraNode>(2);
    EXPECT_EQ(first.parent, &object);
    EXPECT_EQ(first.target, &object);
    EXPECT_EQ(first.zoom.enveloped, 1);
    EXPECT_EQ(first.zoom.track.keys[1].value[0], 1.6f);
    EXPECT_EQ(first.motion.endBehavior, 1);
    const CameraNode &second = NodeAt<CameraNode>(3);
    EXPECT_EQ(second.zoom.enveloped, 0);
    EXPECT_EQ(second.zoom.value, 2.5f);
    EXPECT_EQ(second.target, nullptr);
}

// MorphTarget 2 counts objects as ParentObject does and names the second cube; the Metamorph
// envelope's two keys go to morph.
TEST_F(SceneParser, MorphingObjectFindsItsTarget)
{
    Load(WithCamera(ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0.0f, 0}, {1.0f, 30}}) + "MorphTarget 2\n") +
                    ObjectBlock("cube.lwo")));
    const ObjectNode &blob = NodeAt<ObjectNode>(1);
    EXPECT_EQ(blob.morphing, 1);
    EXPECT_EQ(blob.morph.keyCount, 2);
    EXPECT_EQ(blob.morphTargetIndex, 2);
    EXPECT_EQ(blob.morphTarget, &NodeAt<ObjectNode>(2));
}

// glass.lwo's surfaces set both drawing flags on its object; the square object sets neither.
TEST_F(SceneParser, DrawingFlagsFollowTheSurfaces)
{
    const Bytes glass = LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"A", "B"}),
                                  PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 1}, 2}}),
                                  SurfaceChunk("A", {NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 0x24)}),
                                  SurfaceChunk("B", {WordSubChunk("FLAG", 4), NameSubChunk("CTEX", "Planar Image Map"),
                                                     WordSubChunk("TFLG", 0x21), NameSubChunk("LTEX", "Planar Image Map")})});
    Load(WithCamera(ObjectBlock("glass.lwo") + ObjectBlock("cube.lwo")), {{"glass.lwo", glass}});
    const ObjectNode &all = NodeAt<ObjectNode>(1);
    EXPECT_EQ(all.blended, 1);
    EXPECT_EQ(all.twoTextureSets, 1);
    const ObjectNode &plain = NodeAt<ObjectNode>(2);
    EXPECT_EQ(plain.blended, 0);
    EXPECT_EQ(plain.twoTextureSets, 0);
}

// The pivot (1, 1, 0) moves the triangle to (-1, -1), (1, -1), (1, 1), and the expected u and v
// fit these moved points under a planar map of size 2.
TEST_F(SceneParser, TextureCoordinatesAreMadeAfterThePivotMoves)
{
    const Bytes mapped = LwobFile({PointsChunk({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}), SurfaceNamesChunk({"S"}),
                                   PolygonsChunk({{{0, 1, 2}, 1}}),
                                   SurfaceChunk("S", {NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 4),
                                                      VectorSubChunk("TSIZ", 2, 2, 2)})});
    Load(WithCamera(ObjectBlock("mapped.lwo", "PivotPoint 1 1 0\n")), {{"mapped.lwo", mapped}});
    const ObjectNode &object = NodeAt<ObjectNode>(1);
    EXPECT_EQ(object.vertices[0].u, 0.0f);
    EXPECT_EQ(object.vertices[0].v, 1.0f);
    EXPECT_EQ(object.vertices[2].u, 1.0f);
    EXPECT_EQ(object.vertices[2].v, 0.0f);
}

// Unknown keywords in the header, in each block and after the camera are passed over, leaving four
// nodes: head, object, light and camera.
TEST_F(SceneParser, UnknownLinesAreSkippedWherever)
{
    Scene &scene = Load(SceneHeader() + "ShowObject 6 7\nRenderMode 2\n" +
                        ObjectBlock("cube.lwo", "ShowObject 6 7\nShadowOptions 7\nGroup 0\n") +
                        LightBlock("L", "ShadowType 1\nConeAngle 30\nLensFlare 1\n") + CameraBlock("Resolution 1\n") +
                        "SaveRGB 0\n");
    int count = 0;
    for (SceneNode *node = scene.firstNode; node != nullptr; node = node->next)
        ++count;
    EXPECT_EQ(count, 4);
}

// Names keep no trailing carriage return, numbers and parent links on CRLF lines still read, and
// the camera stays the last node.
TEST_F(SceneParser, CrLfLinesReadAsLfLines)
{
    const std::string text = SceneHeader() + NullBlock("Ten Chars!") + ObjectBlock("cube.lwo", "ParentObject 1\n") +
                             LightBlock("L", EnvelopeBlock("LgtIntensity", {{1.0f, 0}, {2.0f, 10}})) + CameraBlock();
    Scene &scene = Load(WithCrLf(text));
    EXPECT_STREQ(NodeAt<NullNode>(1).name, " Ten Chars!");
    EXPECT_STREQ(NodeAt<ObjectNode>(2).name, "cube.lwo");
    EXPECT_EQ(NodeAt<ObjectNode>(2).parent, &NodeAt<NullNode>(1));
    EXPECT_EQ(NodeAt<LightNode>(3).intensity.track.keyCount, 2);
    EXPECT_EQ(scene.lastNode->kind, SceneNodeKind::Camera);
}

// Runs without the fixture and keeps one SceneData for both passes; a load after a free gives the
// same five kinds.
TEST(SceneParserAgain, FreeingAndLoadingAgainGivesTheSameNodes)
{
    const std::string text = SceneHeader() + LightBlock("L") + ObjectBlock("cube.lwo") + NullBlock("N") + CameraBlock();
    SceneData data(DataAccess::PlainFiles, {TextFile("scene.lws", text), {"cube.lwo", SquareObject()}});
    std::vector<SceneNodeKind> kinds[2];
    for (auto &pass : kinds) {
        void *handle = nullptr;
        LoadScene(&handle, "scene.lws");
        for (SceneNode *node = static_cast<Scene *>(handle)->firstNode; node != nullptr; node = node->next)
            pass.push_back(node->kind);
        FreeScene(static_cast<Scene *>(handle));
    }
    EXPECT_EQ(kinds[0], kinds[1]);
    EXPECT_EQ(kinds[0].size(), 5u);
}
