// The reader on glTF (and OBJ) files the tests write: motion sampled at
// every frame (linear, STEP, CUBICSPLINE), angles unwrapped, hierarchies,
// cameras' zoom, lights' colour, intensity and range, morphs, one animation
// of several, rigid skins, images, and files assimp cannot read.
#include "SourceReaderTestHelpers.h"

#include "support/JpegWriter.h"
#include "support/TempDir.h"
#include "tools/import/SourceReader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

namespace {

using reader_test::AllWarnings;
using reader_test::Find;
using reader_test::Read;
using reader_test::Warned;

using reader_test::GltfFile;

constexpr double Pi = 3.14159265358979323846;

// tinygltf read the file again (it did not fall back on assimp's values).
bool ReadAgain(const ImportScene &scene)
{
    // Either warning means the reader fell back on assimp's values, so a test that builds its own
    // glTF checks this first; the values it checks after that come from tinygltf's reading of the
    // file.
    return !Warned(scene, "cannot be read again") && !Warned(scene, "do not pair");
}

// A quaternion (x, y, z, w) turning by degrees about y.
std::vector<float> AboutY(float degrees)
{
    // A quaternion holds the sine and cosine of half its turn, so half the angle in radians is
    // degrees * Pi / 360: 90 degrees gives half = Pi / 4 and the quaternion (0, 0.7071, 0,
    // 0.7071).
    const double half = degrees * Pi / 360;
    return {0, float(std::sin(half)), 0, float(std::cos(half))};
}

// Joins the parts in order into one flat list. AboutY(0) and AboutY(90) give eight floats, one
// VEC4 per key, which is the layout a rotation sampler's output takes.
std::vector<float> Concat(std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const auto &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Writes the text to a file of that name inside dir and returns its full path, so a test can hand
// it straight to Read.
std::string Write(const TempDir &dir, const std::string &name, const std::string &text)
{
    const std::string path = dir.file(name);
    WriteFile(path, text);
    return path;
}

// One node animated by one sampler: its path, values and interpolation.
std::string OneChannel(GltfFile &gltf, const std::vector<float> &times, const std::vector<float> &values,
                       const std::string &type, const std::string &path, const std::string &interpolation)
{
    // The key times are written with the third argument true, as POSITION data is elsewhere in
    // this file; sampler outputs are written without it.
    const int input = gltf.Floats(times, "SCALAR", true);
    const int output = gltf.Floats(values, type);
    // Only the body of a document: one scene with node 0, "Mover", and one animation, "Move",
    // whose single channel drives that node. Callers wrap it with gltf.Document before writing it.
    return "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Mover\"}],"
           "\"animations\":[{\"name\":\"Move\",\"samplers\":[{\"input\":" +
           std::to_string(input) + ",\"output\":" + std::to_string(output) + ",\"interpolation\":\"" +
           interpolation + "\"}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"" + path + "\"}}]}]";
}

TEST(SourceReader, ALinearMoveIsSampledAtEveryFrame)
{
    TempDir dir;
    GltfFile gltf;
    // Two keys one second apart, moving from (0, 0, 0) to (2, 4, 6).
    const std::string body =
        OneChannel(gltf, {0, 1}, {0, 0, 0, 2, 4, 6}, "VEC3", "translation", "LINEAR");
    const std::string path = Write(dir, "move.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    // One second of keys at 24 frames a second gives lastFrame 24 and 25 poses, frames 0 to 24
    // inclusive.
    EXPECT_EQ(scene.framesPerSecond, 24); // glTF counts seconds
    EXPECT_EQ(scene.firstFrame, 0);
    ASSERT_EQ(scene.lastFrame, 24);
    ASSERT_EQ(scene.nodes.size(), 1u);
    const ImportNode &mover = scene.nodes[0];
    EXPECT_EQ(mover.name, "Mover");
    EXPECT_EQ(mover.kind, ImportNodeKind::Null);
    ASSERT_EQ(mover.poses.size(), 25u);
    for (int f = 0; f <= 24; ++f) {
        // s is the fraction of the one-second move. At f = 12, s = 0.5, so the expected position
        // is (1, 2, -3).
        const float s = f / 24.0f;
        EXPECT_NEAR(mover.poses[f].position.x, 2 * s, 1e-5) << f;
        EXPECT_NEAR(mover.poses[f].position.y, 4 * s, 1e-5) << f;
        EXPECT_NEAR(mover.poses[f].position.z, -6 * s, 1e-5) << f; // z mirrored
    }
    // A plain move loses nothing, so not even a warning is expected.
    EXPECT_TRUE(scene.warnings.empty()) << AllWarnings(scene);
    // Beyond the sampled positions, each node's world matrix at every frame is compared with the
    // one assimp gives.
    reader_test::ExpectWorldsMatchAssimp(path, scene);

    // The same file read at 10 frames a second: the one second now ends at frame 10. Frame 5 is
    // half a second in, so x = 2 * 0.5 = 1.
    ReadOptions tenPerSecond;
    tenPerSecond.framesPerSecond = 10;
    const ImportScene slow = Read(path, tenPerSecond);
    EXPECT_EQ(slow.framesPerSecond, 10);
    ASSERT_EQ(slow.lastFrame, 10);
    EXPECT_NEAR(slow.nodes[0].poses[5].position.x, 1, 1e-5);
}

TEST(SourceReader, AStepSamplerHoldsEachKey)
{
    TempDir dir;
    GltfFile gltf;
    // Keys at 0, 1 and 2 seconds with x = 0, 1 and 2.
    const std::string body =
        OneChannel(gltf, {0, 1, 2}, {0, 0, 0, 1, 0, 0, 2, 0, 0}, "VEC3", "translation", "STEP");
    const ImportScene scene = Read(Write(dir, "step.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.lastFrame, 48);
    const ImportNode &mover = scene.nodes.at(0);
    for (int f = 0; f <= 48; ++f)
        EXPECT_EQ(mover.poses[f].position.x, f < 24 ? 0.0f : f < 48 ? 1.0f : 2.0f) << f;
}

TEST(SourceReader, ACubicSplineFollowsItsTangents)
{
    TempDir dir;
    GltfFile gltf;
    // Key 0: value 0, out-tangent 2; key 1 (one second later): value 1, in-tangent 0.
    const std::string body = OneChannel(gltf, {0, 1}, {0, 0, 0, 0, 0, 0, 2, 0, 0, /**/ 0, 0, 0, 1, 0, 0, 0, 0, 0},
                                        "VEC3", "translation", "CUBICSPLINE");
    const ImportScene scene = Read(Write(dir, "cubic.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.lastFrame, 24);
    for (int f = 0; f <= 24; ++f) {
        const double s = f / 24.0;
        // The Hermite cubic between the keys. The value-0 and in-tangent-0 terms vanish, leaving
        // (-2s^3 + 3s^2) times value 1 plus (s^3 - 2s^2 + s) times out-tangent 2 over the
        // one-second span. At s = 0.5 this is 0.5 + 2 * 0.125 = 0.75.
        const double expected = (-2 * s * s * s + 3 * s * s) + 2 * (s * s * s - 2 * s * s + s);
        EXPECT_NEAR(scene.nodes[0].poses[f].position.x, expected, 1e-5) << f;
    }
}

TEST(SourceReader, ATurnAboutYIsAHeading)
{
    TempDir dir;
    GltfFile gltf;
    // Two keys one second apart, from no turn to 90 degrees about y.
    const std::string body =
        OneChannel(gltf, {0, 1}, Concat({AboutY(0), AboutY(90)}), "VEC4", "rotation", "LINEAR");
    const std::string path = Write(dir, "turn.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.lastFrame, 24);
    const ImportNode &mover = scene.nodes.at(0);
    // glTF turns +z towards +x; with z mirrored that is LightWave's -z
    // towards +x, a heading of -90.
    EXPECT_NEAR(mover.poses[24].heading, -90, 1e-3);
    for (int f = 0; f <= 24; ++f) {
        // Both keys turn about the same axis, so the interpolation moves linearly in angle. Frame
        // 12 expects a heading of -45, and pitch and bank stay zero throughout.
        EXPECT_NEAR(mover.poses[f].heading, -90.0 * f / 24, 1e-3) << f;
        EXPECT_NEAR(mover.poses[f].pitch, 0, 1e-4) << f;
        EXPECT_NEAR(mover.poses[f].bank, 0, 1e-4) << f;
    }
    reader_test::ExpectWorldsMatchAssimp(path, scene);
}

TEST(SourceReader, AWholeTurnUnwrapsWithoutAJump)
{
    TempDir dir;
    GltfFile gltf;
    // Keys a quarter turn apart, one each second, completing a whole turn by four seconds.
    const std::string body =
        OneChannel(gltf, {0, 1, 2, 3, 4}, Concat({AboutY(0), AboutY(90), AboutY(180), AboutY(270), AboutY(360)}),
                   "VEC4", "rotation", "LINEAR");
    const std::string path = Write(dir, "spin.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.lastFrame, 96);
    // A quarter turn over 24 frames is 3.75 degrees a frame. A heading wrapped back into -180..180
    // would instead show a step of about 360 at the wrap.
    EXPECT_LT(reader_test::LargestAngleStep(scene), 4.0f);
    // The heading keeps counting down to -360 rather than returning to 0.
    EXPECT_NEAR(scene.nodes.at(0).poses[96].heading, -360, 1e-2);
    reader_test::ExpectWorldsMatchAssimp(path, scene);
}

TEST(SourceReader, AChildFollowsItsParent)
{
    TempDir dir;
    GltfFile gltf;
    const int input = gltf.Floats({0, 1}, "SCALAR", true);
    // The parent's rotation runs from 90 to 150 degrees about y over one second.
    const int output = gltf.Floats(Concat({AboutY(90), AboutY(150)}), "VEC4");
    // Parent sits at (1, 0, 0), turned 90 about y. Child sits at (0, 0, 2) inside it with a scale
    // of (1, 2, 1). Other is a second root, so assimp has to add a root above the two.
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,2]}],"
        "\"nodes\":[{\"name\":\"Parent\",\"translation\":[1,0,0],\"rotation\":" +
        GltfFile::List(AboutY(90)) +
        ",\"children\":[1]},"
        "{\"name\":\"Child\",\"translation\":[0,0,2],\"scale\":[1,2,1]},{\"name\":\"Other\"}],"
        "\"animations\":[{\"samplers\":[{\"input\":" +
        std::to_string(input) + ",\"output\":" + std::to_string(output) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}}]}]";
    const std::string path = Write(dir, "family.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    // assimp's ROOT over the two roots is no node of the scene.
    ASSERT_EQ(scene.nodes.size(), 3u);
    EXPECT_EQ(Find(scene, "ROOT"), -1);
    const int parent = Find(scene, "Parent"), child = Find(scene, "Child");
    ASSERT_GE(parent, 0);
    // Parents come before their children in the scene's node list.
    ASSERT_GT(child, parent);
    EXPECT_EQ(scene.nodes[child].parent, parent);
    EXPECT_EQ(scene.nodes[Find(scene, "Other")].parent, -1);
    // At rest the child sits 2 along the parent's z, turned 90 about y: (3, 0, 0).
    const Matrix4 world = reader_test::WorldMatrices(scene, 0)[child];
    // The world position is m[12], m[13], m[14], where the matrix keeps its translation.
    EXPECT_NEAR(world.m[12], 3, 1e-5);
    EXPECT_NEAR(world.m[13], 0, 1e-5);
    EXPECT_NEAR(world.m[14], 0, 1e-5);
    const reader_test::WorldCheck check = reader_test::ExpectWorldsMatchAssimp(path, scene);
    // All three nodes are compared with assimp at every frame, the animated parent included.
    EXPECT_EQ(check.nodes, 3);
}

TEST(SourceReader, AMirroredNodeKeepsItsMirror)
{
    TempDir dir;
    GltfFile gltf;
    // The mirror is a scale of -1 in x on a node turned 30 about y. The child at (1, 2, 3) must
    // inherit it.
    const std::string body = "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                             "\"nodes\":[{\"name\":\"Mirror\",\"scale\":[-1,2,1],\"rotation\":" +
                             GltfFile::List(AboutY(30)) + ",\"children\":[1]},{\"name\":\"Inside\",\"translation\":[1,2,3]}]";
    const std::string path = Write(dir, "mirror.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    const ImportPose &pose = scene.nodes.at(Find(scene, "Mirror")).poses[0];
    // No rotation can express a mirror, so the product of the three scales must stay negative; in
    // the source it is -1 * 2 * 1 = -2.
    EXPECT_LT(pose.scale.x * pose.scale.y * pose.scale.z, 0);
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 2);
}

TEST(SourceReader, ACameraZoomsByItsVerticalFieldOfView)
{
    TempDir dir;
    GltfFile gltf;
    // Wide has yfov 0.8 and sits at (0, 1, 5). Narrow has yfov 0.5 and is turned 45 about y. Flat
    // is orthographic and has no field of view to keep.
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1,2]}],"
        "\"nodes\":[{\"name\":\"Wide\",\"camera\":0,\"translation\":[0,1,5]},"
        "{\"name\":\"Narrow\",\"camera\":1,\"rotation\":" +
        GltfFile::List(AboutY(45)) +
        "},{\"name\":\"Flat\",\"camera\":2}],"
        "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"aspectRatio\":1.5,\"znear\":0.1}},"
        "{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.5,\"aspectRatio\":2.0,\"znear\":0.1}},"
        "{\"type\":\"orthographic\",\"orthographic\":{\"xmag\":1,\"ymag\":1,\"znear\":0.1,\"zfar\":10}}]";
    const std::string path = Write(dir, "cameras.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    const int wide = Find(scene, "Wide"), narrow = Find(scene, "Narrow");
    ASSERT_GE(wide, 0);
    ASSERT_GE(narrow, 0);
    EXPECT_EQ(scene.nodes[wide].kind, ImportNodeKind::Camera);
    EXPECT_EQ(scene.camera, wide); // the first
    ASSERT_EQ(scene.nodes[wide].zoom.size(), 1u);
    // Zoom is 1 / tan(yfov / 2), and the aspect ratio plays no part. yfov 0.8 gives 1 / tan(0.4),
    // about 2.365.
    EXPECT_NEAR(scene.nodes[wide].zoom[0], 1 / std::tan(0.4), 1e-5);
    // yfov 0.5 gives 1 / tan(0.25), about 3.916.
    EXPECT_NEAR(scene.nodes[narrow].zoom[0], 1 / std::tan(0.25), 1e-5);
    EXPECT_TRUE(Warned(scene, "camera Flat: its orthographic projection is lost")) << AllWarnings(scene);
    // It looks along glTF's -z, LightWave's +z, from (0, 1, -5).
    const std::vector<Matrix4> world = reader_test::WorldMatrices(scene, 0);
    // m[10] is the z of the third row, where the camera's +z goes in the world. A value of 1 means
    // it looks straight along world +z.
    EXPECT_NEAR(world[wide].m[10], 1, 1e-6);
    // glTF's z of 5, mirrored, becomes -5.
    EXPECT_NEAR(world[wide].m[14], -5, 1e-6);
    reader_test::ExpectWorldsMatchAssimp(path, scene, true);

    // A camera chosen by name replaces the first one.
    ReadOptions choose;
    choose.camera = "Narrow";
    EXPECT_EQ(Read(path, choose).camera, narrow);
    // A name that matches no camera falls back to the default, the first camera, and reports the
    // miss as a warning.
    choose.camera = "Missing";
    const ImportScene fallback = Read(path, choose);
    EXPECT_EQ(fallback.camera, wide);
    EXPECT_TRUE(Warned(fallback, "camera Missing is not in the source")) << AllWarnings(fallback);
}

TEST(SourceReader, LightsKeepTheirColourIntensityAndRange)
{
    TempDir dir;
    GltfFile gltf;
    // Bulb is a point light with a colour and a range. Spot has only an intensity and its cone
    // angles. Sun is a directional light with a colour whose largest channel is below 1.
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1,2]}],\"extensionsUsed\":[\"KHR_lights_punctual\"],"
        "\"nodes\":[{\"name\":\"Bulb\",\"translation\":[1,2,3],\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
        "{\"name\":\"Spot\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}},"
        "{\"name\":\"Sun\",\"rotation\":" +
        GltfFile::List(AboutY(60)) +
        ",\"extensions\":{\"KHR_lights_punctual\":{\"light\":2}}}],"
        "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":["
        "{\"type\":\"point\",\"color\":[1,0.5,0.25],\"intensity\":3,\"range\":7},"
        "{\"type\":\"spot\",\"intensity\":2,\"spot\":{\"innerConeAngle\":0.2,\"outerConeAngle\":0.5}},"
        "{\"type\":\"directional\",\"color\":[0.2,0.4,0.8],\"intensity\":5}]}}";
    const std::string path = Write(dir, "lights.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    const int bulb = Find(scene, "Bulb"), spot = Find(scene, "Spot"), sun = Find(scene, "Sun");
    ASSERT_GE(bulb, 0);
    ASSERT_GE(spot, 0);
    ASSERT_GE(sun, 0);
    const ImportNode &b = scene.nodes[bulb];
    EXPECT_EQ(b.kind, ImportNodeKind::Light);
    EXPECT_EQ(b.light, ImportLightKind::Point);
    EXPECT_NEAR(b.lightColor[0], 1, 1e-6);
    EXPECT_NEAR(b.lightColor[1], 0.5, 1e-6);
    EXPECT_NEAR(b.lightColor[2], 0.25, 1e-6);
    EXPECT_NEAR(b.intensity, 3, 1e-6);
    EXPECT_NEAR(b.range, 7, 1e-6);
    // Bulb's translation z of 3 lands at -3 once mirrored.
    EXPECT_NEAR(b.poses[0].position.z, -3, 1e-6);
    const ImportNode &s = scene.nodes[spot];
    EXPECT_EQ(s.light, ImportLightKind::Spot);
    EXPECT_NEAR(s.intensity, 2, 1e-6);
    // Spot gives no range, and it reads as 0.
    EXPECT_NEAR(s.range, 0, 1e-6);
    // The cone angle is the outer cone angle in degrees: 0.5 radians is about 28.65.
    EXPECT_NEAR(s.coneAngle, 0.5 * 180 / Pi, 1e-4);
    // The edge angle is outer minus inner, 0.5 - 0.2 = 0.3 radians, about 17.19 degrees.
    EXPECT_NEAR(s.edgeAngle, 0.3 * 180 / Pi, 1e-4);
    const ImportNode &d = scene.nodes[sun];
    EXPECT_EQ(d.light, ImportLightKind::Distant);
    // The colour is scaled so its largest channel is 1, and the intensity takes up the factor.
    // Sun's (0.2, 0.4, 0.8) at 5 becomes (0.25, 0.5, 1) at 0.8 * 5 = 4. Bulb's colour already
    // peaks at 1, so its 3 stays 3.
    EXPECT_NEAR(d.intensity, 4, 1e-5);
    EXPECT_NEAR(d.lightColor[0], 0.25, 1e-6);
    EXPECT_NEAR(d.lightColor[1], 0.5, 1e-6);
    EXPECT_NEAR(d.lightColor[2], 1, 1e-6);
    // glTF's lights shine along -z, LightWave's +z.
    reader_test::ExpectWorldsMatchAssimp(path, scene, true);
}

// A triangle (0,0,0) (1,0,0) (0,1,0), facing +z, with texture coordinates.
std::string Triangle(GltfFile &gltf, const std::string &extraAttributes = "", const std::string &extraPrimitive = "")
{
    // The triangle's three corners and their texture coordinates, one pair per corner.
    const int position = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    const int uv = gltf.Floats({0.25f, 0.1f, 0.75f, 0.1f, 0.25f, 0.6f}, "VEC2");
    const int indices = gltf.Indices({0, 1, 2});
    // The mesh object is returned without its closing brace, so callers can add keys such as
    // "weights" and then close it with "}". extraAttributes and extraPrimitive go inside the
    // attributes object and the primitive object.
    return "{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + extraAttributes + "},\"indices\":" + std::to_string(indices) +
           extraPrimitive + "}]";
}

TEST(SourceReader, AMeshIsMirroredAndStaysFrontFacing)
{
    TempDir dir;
    GltfFile gltf;
    const std::string body = "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Tri\",\"mesh\":0}],"
                             "\"meshes\":[" + Triangle(gltf) + "}]";
    const ImportScene scene = Read(Write(dir, "triangle.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.meshes.size(), 1u);
    const ImportMesh &mesh = scene.meshes[0];
    ASSERT_EQ(mesh.points.size(), 3u);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    ASSERT_EQ(mesh.uvs.size(), 3u);
    EXPECT_EQ(scene.nodes.at(0).kind, ImportNodeKind::Mesh);
    EXPECT_EQ(scene.nodes.at(0).mesh, 0);
    // The source faces +z; mirrored, LightWave's -z. The corners' order
    // turns with the mirror so the cross product of the edges still points
    // out of the front.
    const ImportMesh::Triangle &t = mesh.triangles[0];
    const ImportVec3 a = mesh.points[t.a], b = mesh.points[t.b], c = mesh.points[t.c];
    // In the source, (b - a) x (c - a) for (0,0,0) (1,0,0) (0,1,0) has z = +1. With the order
    // turned, the z comes out -1, along the mirrored front.
    const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    EXPECT_LT(ux * vy - uy * vx, 0); // z of (b - a) x (c - a)
    // v as assimp gives it: glTF's v = 0.1 (near the image's top) is 0.9.
    bool found = false;
    for (size_t i = 0; i < mesh.points.size(); ++i)
        if (mesh.points[i].x == 1) {
            EXPECT_NEAR(mesh.uvs[i].u, 0.75, 1e-6);
            EXPECT_NEAR(mesh.uvs[i].v, 0.9, 1e-6);
            found = true;
        }
    EXPECT_TRUE(found);
    // A file with no animation still gets one frame and one pose per node.
    EXPECT_EQ(scene.lastFrame, 0);
    EXPECT_EQ(scene.nodes[0].poses.size(), 1u);
}

TEST(SourceReader, OneMorphTargetIsKeptWithItsWeights)
{
    TempDir dir;
    GltfFile gltf;
    // The target moves every corner by +1 in z.
    const int target = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", true);
    const std::string mesh = Triangle(gltf, "", ",\"targets\":[{\"POSITION\":" + std::to_string(target) + "}]");
    const int input = gltf.Floats({0, 1}, "SCALAR", true);
    // The weight is animated from 0 to 1 over one second. The mesh's own weight of 0.5 shows in no
    // frame, as frame 0 expects 0.
    const int output = gltf.Floats({0, 1}, "SCALAR");
    const std::string body = "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Blob\",\"mesh\":0}],"
                             "\"meshes\":[" + mesh + ",\"weights\":[0.5]}],"
                             "\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(input) +
                             ",\"output\":" + std::to_string(output) +
                             "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"weights\"}}]}]";
    const ImportScene scene = Read(Write(dir, "morph.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.meshes.size(), 1u);
    const ImportMesh &blob = scene.meshes[0];
    ASSERT_EQ(blob.morphTarget.size(), blob.points.size());
    for (size_t i = 0; i < blob.points.size(); ++i) {
        EXPECT_NEAR(blob.morphTarget[i].x, blob.points[i].x, 1e-6);
        EXPECT_NEAR(blob.morphTarget[i].z, blob.points[i].z - 1, 1e-6); // +1 in z, mirrored
    }
    ASSERT_EQ(scene.lastFrame, 24);
    // One weight per frame, 25 for frames 0 to 24.
    ASSERT_EQ(blob.morphWeight.size(), 25u);
    for (int f = 0; f <= 24; ++f)
        EXPECT_NEAR(blob.morphWeight[f], f / 24.0, 1e-5) << f;
    // A single morph target is kept whole, so nothing is reported.
    EXPECT_TRUE(scene.warnings.empty()) << AllWarnings(scene);
}

TEST(SourceReader, TwoMorphTargetsKeepTheBaseShape)
{
    TempDir dir;
    GltfFile gltf;
    const int up = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", true);
    // A second target, moving every corner +1 in x.
    const int side = gltf.Floats({1, 0, 0, 1, 0, 0, 1, 0, 0}, "VEC3", true);
    const std::string mesh = Triangle(gltf, "",
                                      ",\"targets\":[{\"POSITION\":" + std::to_string(up) + "},{\"POSITION\":" +
                                          std::to_string(side) + "}]");
    const std::string body = "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"Blob\",\"mesh\":0}],"
                             "\"meshes\":[" + mesh + "}]";
    const ImportScene scene = Read(Write(dir, "morphs.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    ASSERT_EQ(scene.meshes.size(), 1u);
    // With two targets neither is kept, and no weights are sampled for them.
    EXPECT_TRUE(scene.meshes[0].morphTarget.empty());
    EXPECT_TRUE(scene.meshes[0].morphWeight.empty());
    EXPECT_TRUE(Warned(scene, "2 morph targets; only the base shape is kept")) << AllWarnings(scene);
}

TEST(SourceReader, OneGltfAnimationIsSampledNeverAMix)
{
    TempDir dir;
    GltfFile gltf;
    const int input = gltf.Floats({0, 1}, "SCALAR", true);
    const int longInput = gltf.Floats({0, 2}, "SCALAR", true);
    // Walk moves A to (4, 0, 0) in one second.
    const int walk = gltf.Floats({0, 0, 0, 4, 0, 0}, "VEC3");
    // Wave slides A to (0, 8, 0) in one second, using the one-second input.
    const int slide = gltf.Floats({0, 0, 0, 0, 8, 0}, "VEC3");
    // Wave also turns B from 0 to 60 about y, but over the two-second input.
    const int wave = gltf.Floats(Concat({AboutY(0), AboutY(60)}), "VEC4");
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[{\"name\":\"A\"},{\"name\":\"B\"}],"
        "\"animations\":["
        "{\"name\":\"Walk\",\"samplers\":[{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(walk) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"translation\"}}]},"
        "{\"name\":\"Wave\",\"samplers\":[{\"input\":" + std::to_string(longInput) + ",\"output\":" +
        std::to_string(wave) + "},{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(slide) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":1,\"path\":\"rotation\"}},"
        "{\"sampler\":1,\"target\":{\"node\":0,\"path\":\"translation\"}}]}]";
    const std::string path = Write(dir, "takes.gltf", gltf.Document(body));
    // The expectations for one choice of animation; an empty name leaves the choice to the reader.
    struct Case {
        const char *asked;
        int lastFrame;
        float aX, aY, bHeading; // A's position one second in, B's heading at the end
    };
    // By default Wave, which moves both nodes; Walk only when asked for.
    for (const Case &c : {Case{"", 48, 0, 8, -60}, Case{"Walk", 24, 4, 0, 0}}) {
        ReadOptions options;
        options.animation = c.asked;
        const ImportScene scene = Read(path, options);
        EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
        EXPECT_EQ(scene.lastFrame, c.lastFrame) << c.asked;
        const ImportNode &a = scene.nodes.at(Find(scene, "A")), &b = scene.nodes.at(Find(scene, "B"));
        EXPECT_NEAR(a.poses[24].position.x, c.aX, 1e-5) << c.asked;
        EXPECT_NEAR(a.poses[24].position.y, c.aY, 1e-5) << c.asked;
        EXPECT_NEAR(b.poses.back().heading, c.bHeading, 1e-3) << c.asked;
        // Leaving the other animation out is not reported as a loss.
        EXPECT_TRUE(scene.warnings.empty()) << AllWarnings(scene);
    }
}

std::string Png(int width, int height, const std::vector<uint8_t> &rgba)
{
    png_image image;
    // libpng's simplified interface takes a zeroed png_image with only its version and format
    // fields set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, the call only reports the size it needs in size.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string bytes(size, '\0');
    // The second call writes the encoded bytes and sets size to the count actually written; resize
    // keeps exactly those bytes.
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

TEST(SourceReader, ImagesAreDecodedEmbeddedOrBesideTheFile)
{
    TempDir dir;
    GltfFile gltf;
    // An embedded PNG with one translucent pixel, a JPEG next to the file,
    // and a PNG that is missing.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255};
    // The PNG's bytes go into a buffer view, which image 0 names in place of a uri.
    const int view = gltf.View(Png(2, 2, rgba));
    // An 8 by 4 JPEG beside the file, built from 40, 160 and 220. Its name has a space, which the
    // uri writes as %20.
    const std::vector<uint8_t> jpeg = MakeJpeg(8, 4, JpegKind::Baseline, 40, 160, 220);
    WriteFile(dir.file("wood grain.jpg"), jpeg);
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1,2]}],"
        "\"nodes\":[{\"name\":\"Glass\",\"mesh\":0},{\"name\":\"Wood\",\"mesh\":1},{\"name\":\"Lost\",\"mesh\":2}],"
        "\"meshes\":[" + Triangle(gltf, "", ",\"material\":0") + "}," + Triangle(gltf, "", ",\"material\":1") + "}," +
        Triangle(gltf, "", ",\"material\":2") + "}],"
        "\"images\":[{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"image/png\"},"
        "{\"uri\":\"wood%20grain.jpg\"},{\"uri\":\"missing.png\"}],"
        "\"textures\":[{\"source\":0},{\"source\":1},{\"source\":2}],"
        "\"materials\":["
        "{\"name\":\"GlassMat\",\"doubleSided\":true,\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.5,0.25,1],"
        "\"baseColorTexture\":{\"index\":0}}},"
        "{\"name\":\"WoodMat\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":1}}},"
        "{\"name\":\"LostMat\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":2}}}]";
    const ImportScene scene = Read(Write(dir, "images.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    // Only two images: the missing PNG adds no entry.
    ASSERT_EQ(scene.images.size(), 2u) << AllWarnings(scene);
    const ImportMesh &glass = scene.meshes.at(scene.nodes.at(Find(scene, "Glass")).mesh);
    ASSERT_EQ(glass.surfaces.size(), 1u);
    const ImportSurface &surface = glass.surfaces[0];
    EXPECT_EQ(surface.name, "GlassMat");
    EXPECT_TRUE(surface.doubleSided);
    EXPECT_FALSE(surface.additive);
    // Linear 0.5 sRGB-encoded is 1.055 * 0.5^(1/2.4) - 0.055, about 0.7354.
    EXPECT_NEAR(surface.color[1], 0.735357, 1e-5); // 0.5 linear, sRGB-encoded
    ASSERT_GE(surface.image, 0);
    const ImportImage &png = scene.images[surface.image];
    ASSERT_EQ(png.width, 2);
    ASSERT_EQ(png.height, 2);
    // The alpha byte of each pixel is dropped and the colour kept as is. The translucent green
    // pixel stays (0, 255, 0) rather than being blended.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(png.rgb, rgb);
    // One pixel has alpha 128, so the image counts as having had alpha, and its loss is reported.
    EXPECT_TRUE(png.hadAlpha);
    EXPECT_TRUE(Warned(scene, "its alpha is lost")) << AllWarnings(scene);

    const ImportSurface &wood = scene.meshes.at(scene.nodes.at(Find(scene, "Wood")).mesh).surfaces.at(0);
    ASSERT_GE(wood.image, 0);
    const ImportImage &jpg = scene.images[wood.image];
    // The name is decoded from the uri's %20 back to a space.
    EXPECT_EQ(jpg.sourceName, "wood grain.jpg");
    EXPECT_EQ(jpg.width, 8);
    EXPECT_EQ(jpg.height, 4);
    EXPECT_FALSE(jpg.hadAlpha);
    // The green of the first pixel is near the 160 given to MakeJpeg; the tolerance of 4 allows
    // for JPEG's lossy coding.
    EXPECT_NEAR(jpg.rgb[1], 160, 4);

    const ImportSurface &lost = scene.meshes.at(scene.nodes.at(Find(scene, "Lost")).mesh).surfaces.at(0);
    // -1 marks a surface with no image.
    EXPECT_EQ(lost.image, -1);
    EXPECT_TRUE(Warned(scene, "image missing.png of material LostMat: not found")) << AllWarnings(scene);
}

TEST(SourceReader, ARigidSkinMovesWithItsBones)
{
    TempDir dir;
    GltfFile gltf;
    // Two triangles, one on each bone: Upper at y = 1, Lower at y = 2
    // (Lower a child of Upper). Lower turns about z.
    const int position = gltf.Floats({0, 1, 0, 1, 1, 0, 0, 1.5f, 0, 0, 2, 0, 1, 2, 0, 0, 2.5f, 0}, "VEC3", true);
    // One VEC4 of joints per point: the first three points name joint 0, Upper, and the last three
    // name joint 1, Lower.
    const int joints = gltf.UnsignedBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                          "VEC4");
    // Each point puts full weight on its first joint, which makes the skin rigid.
    const int weights = gltf.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int indices = gltf.Indices({0, 1, 2, 3, 4, 5});
    // Column-major matrices with a translation of -1 and -2 in y. They undo each bone's rest
    // position: Upper at y = 1, and Lower at 1 + 1 = 2.
    const int inverseBind = gltf.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, //
                                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1},
                                        "MAT4");
    const int input = gltf.Floats({0, 1}, "SCALAR", true);
    // Half of a 90-degree turn, 45 degrees in radians, for the quaternion's sine and cosine.
    const double half = 45 * Pi / 180;
    // Keys run from no turn to a quarter turn about z, driving Lower.
    const int turn = gltf.Floats({0, 0, 0, 1, 0, 0, float(std::sin(half)), float(std::cos(half))}, "VEC4");
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],"
        "\"nodes\":[{\"name\":\"Skinned\",\"mesh\":0,\"skin\":0},{\"name\":\"Upper\",\"translation\":[0,1,0],"
        "\"children\":[2]},{\"name\":\"Lower\",\"translation\":[0,1,0]}],"
        "\"skins\":[{\"joints\":[1,2],\"inverseBindMatrices\":" + std::to_string(inverseBind) + "}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
        ",\"JOINTS_0\":" + std::to_string(joints) + ",\"WEIGHTS_0\":" + std::to_string(weights) +
        "},\"indices\":" + std::to_string(indices) + "}]}],"
        "\"animations\":[{\"samplers\":[{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(turn) +
        "}],\"channels\":[{\"sampler\":0,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}]";
    const std::string path = Write(dir, "skin.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    // A rigid skin is split onto its bones rather than reported as skinned.
    EXPECT_FALSE(Warned(scene, "skinned")) << AllWarnings(scene);
    const int upper = Find(scene, "Upper"), lower = Find(scene, "Lower");
    ASSERT_GE(upper, 0);
    ASSERT_GE(lower, 0);
    // Two parts, one under each bone, with no motion of their own.
    std::vector<int> parts;
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (scene.nodes[i].kind == ImportNodeKind::Mesh)
            parts.push_back(static_cast<int>(i));
    ASSERT_EQ(parts.size(), 2u);
    // The mesh node's name, with the bone's after it; the node itself,
    // left with nothing, is gone.
    EXPECT_EQ(Find(scene, "Skinned"), -1);
    EXPECT_GE(Find(scene, "Skinned_Upper"), 0);
    EXPECT_GE(Find(scene, "Skinned_Lower"), 0);
    std::set<int> parents;
    for (int part : parts) {
        EXPECT_GT(part, scene.nodes[part].parent);
        parents.insert(scene.nodes[part].parent);
        const ImportPose &pose = scene.nodes[part].poses[0];
        // Each part sits at its bone's origin with no turn of its own; the bone alone carries the
        // motion.
        EXPECT_NEAR(pose.position.y, 0, 1e-6);
        EXPECT_NEAR(pose.heading + pose.pitch + pose.bank, 0, 1e-6);
    }
    // Exactly one part hangs under each bone.
    EXPECT_EQ(parents, (std::set<int>{upper, lower}));
    // At rest every point is where the mesh has it; a second later the
    // lower triangle has turned 90 degrees about Lower's origin (0, 2, 0).
    for (int frame : {0, 24}) {
        const std::vector<Matrix4> world = reader_test::WorldMatrices(scene, frame);
        for (int part : parts) {
            const ImportMesh &mesh = scene.meshes.at(scene.nodes[part].mesh);
            for (const ImportVec3 &p : mesh.points) {
                const Vector3 placed = TransformPoint({p.x, p.y, p.z}, world[part]);
                // At frame 0 every point, and Upper's points at any frame, keep the mesh's own y
                // (1, 1.5, 2 or 2.5) and a z of 0.
                if (scene.nodes[part].parent == upper || frame == 0) {
                    EXPECT_TRUE(std::fabs(placed.y - 1) < 1e-5 || std::fabs(placed.y - 1.5) < 1e-5 ||
                                std::fabs(placed.y - 2) < 1e-5 || std::fabs(placed.y - 2.5) < 1e-5)
                        << placed.y;
                    EXPECT_NEAR(placed.z, 0, 1e-5);
                } else {
                    // A quarter turn about z in glTF: (x, y) -> (-y, x)
                    // around (0, 2); the mirror leaves x and y alone.
                    EXPECT_LE(placed.x, 1e-5);
                    EXPECT_GE(placed.y, 2 - 1e-5);
                    EXPECT_NEAR(placed.z, 0, 1e-5);
                }
            }
        }
    }
    reader_test::ExpectWorldsMatchAssimp(path, scene, false, {"Skinned"});
}

TEST(SourceReader, AnObjFileWithItsMaterialAndImage)
{
    TempDir dir;
    WriteFile(dir.file("tile.jpg"), MakeJpeg(4, 4, JpegKind::Baseline, 200, 100, 50));
    // The material gives a diffuse colour and names the JPEG as its image.
    Write(dir, "box.mtl", "newmtl Tile\nKd 0.2 0.4 0.6\nmap_Kd tile.jpg\n");
    const std::string path = Write(dir, "box.obj",
                                   "mtllib box.mtl\no Quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                   "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Tile\nf 1/1 2/2 3/3 4/4\n");
    const ImportScene scene = Read(path);
    ASSERT_EQ(scene.meshes.size(), 1u) << AllWarnings(scene);
    const ImportMesh &quad = scene.meshes[0];
    EXPECT_EQ(quad.points.size(), 4u);
    // The four-cornered face is split into two triangles over the same four points.
    EXPECT_EQ(quad.triangles.size(), 2u);
    ASSERT_EQ(quad.surfaces.size(), 1u);
    EXPECT_EQ(quad.surfaces[0].name, "Tile");
    // The OBJ's diffuse blue of 0.6 is expected unchanged, unlike the sRGB-encoded glTF factors.
    EXPECT_NEAR(quad.surfaces[0].color[2], 0.6, 1e-6);
    // The surface points at the one decoded image, the 4 by 4 tile.
    ASSERT_EQ(quad.surfaces[0].image, 0);
    EXPECT_EQ(scene.images.at(0).width, 4);
    reader_test::ExpectWorldsMatchAssimp(path, scene);
}

TEST(SourceReader, ACameraWithChildrenLeavesANullBesideIt)
{
    TempDir dir;
    GltfFile gltf;
    // A camera node with a child, Marker, four units along its -z.
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"name\":\"Rig\",\"camera\":0,\"translation\":[1,2,3],\"rotation\":" +
        GltfFile::List(AboutY(30)) +
        ",\"children\":[1]},{\"name\":\"Marker\",\"translation\":[0,0,-4]}],"
        "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.0,\"znear\":0.1}}]";
    const std::string path = Write(dir, "rig.gltf", gltf.Document(body));
    const ImportScene scene = Read(path);
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    // Rig becomes two nodes, a null and a camera, plus Marker.
    ASSERT_EQ(scene.nodes.size(), 3u);
    // The second node named Rig is the camera.
    const int rig = Find(scene, "Rig"), camera = Find(scene, "Rig", 1), marker = Find(scene, "Marker");
    ASSERT_GE(camera, 0);
    ASSERT_GE(marker, 0);
    // The engine composes children with objects and nulls only; the camera
    // itself, like every camera, is in world space.
    EXPECT_EQ(scene.nodes[rig].kind, ImportNodeKind::Null);
    EXPECT_EQ(scene.nodes[camera].kind, ImportNodeKind::Camera);
    EXPECT_EQ(scene.nodes[camera].parent, -1);
    EXPECT_EQ(scene.nodes[marker].parent, rig);
    EXPECT_EQ(scene.camera, camera);
    // yfov 1.0 gives 1 / tan(0.5), about 1.830. The camera gives no aspect ratio, and none is
    // needed for the zoom.
    EXPECT_NEAR(scene.nodes[camera].zoom.at(0), 1 / std::tan(0.5), 1e-5);
    const std::vector<Matrix4> world = reader_test::WorldMatrices(scene, 0);
    // The camera's world matrix matches the null's, so it sits and looks where Rig did.
    EXPECT_LT(reader_test::LargestDifference(world[camera], world[rig]), 1e-6);
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 2);
}

TEST(SourceReader, GlowingMaterialsAreAdditive)
{
    TempDir dir;
    GltfFile gltf;
    // Neon glows with (1, 0.5, 0) over a black base. Paint blends with an alpha of 0.5.
    const std::string body =
        "\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],"
        "\"nodes\":[{\"name\":\"Glow\",\"mesh\":0},{\"name\":\"Matte\",\"mesh\":1}],"
        "\"meshes\":[" + Triangle(gltf, "", ",\"material\":0") + "}," + Triangle(gltf, "", ",\"material\":1") + "}],"
        "\"materials\":[{\"name\":\"Neon\",\"emissiveFactor\":[1,0.5,0],"
        "\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,0,0,1]}},"
        "{\"name\":\"Paint\",\"alphaMode\":\"BLEND\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.1,0.2,0.3,0.5]}}]";
    const ImportScene scene = Read(Write(dir, "glow.gltf", gltf.Document(body)));
    EXPECT_TRUE(ReadAgain(scene)) << AllWarnings(scene);
    const ImportSurface &neon = scene.meshes.at(scene.nodes.at(Find(scene, "Glow")).mesh).surfaces.at(0);
    // A glowing material with a black base becomes additive, and the glow supplies its colour.
    EXPECT_TRUE(neon.additive);
    // glTF's linear factors, sRGB-encoded.
    EXPECT_NEAR(neon.color[0], 1, 1e-6);
    EXPECT_NEAR(neon.color[1], 0.735357, 1e-5);
    EXPECT_NEAR(neon.color[2], 0, 1e-6);
    const ImportSurface &paint = scene.meshes.at(scene.nodes.at(Find(scene, "Matte")).mesh).surfaces.at(0);
    EXPECT_FALSE(paint.additive);
    EXPECT_FALSE(paint.doubleSided);
    // Linear 0.3 encoded is 1.055 * 0.3^(1/2.4) - 0.055, about 0.5838.
    EXPECT_NEAR(paint.color[2], 0.583831, 1e-5);
    // Blending is not kept: the surface stays opaque and the loss is reported.
    EXPECT_TRUE(Warned(scene, "material Paint: its transparency is lost")) << AllWarnings(scene);
}

TEST(SourceReader, WithoutTinygltfAssimpsValuesAreRecovered)
{
    // A buffer of no bytes: assimp reads the file, tinygltf refuses it. The
    // reader then undoes what assimp did to the camera and the lights.
    TempDir dir;
    // The same camera and lights as before, written as a whole document by hand, since no GltfFile
    // is used here.
    const std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1,2]}],"
        "\"extensionsUsed\":[\"KHR_lights_punctual\"],"
        "\"nodes\":[{\"name\":\"Cam\",\"camera\":0,\"translation\":[0,0,4]},"
        "{\"name\":\"Bulb\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},"
        "{\"name\":\"Spot\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}}],"
        "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.6,\"aspectRatio\":2,\"znear\":0.1}}],"
        "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":["
        "{\"type\":\"point\",\"color\":[1,0.5,0.25],\"intensity\":3,\"range\":7},"
        "{\"type\":\"spot\",\"intensity\":2,\"spot\":{\"innerConeAngle\":0.2,\"outerConeAngle\":0.5}}]}},"
        "\"buffers\":[{\"byteLength\":0,\"uri\":\"data:application/octet-stream;base64,\"}]}";
    const std::string path = Write(dir, "fallback.gltf", json);
    const ImportScene scene = Read(path);
    EXPECT_TRUE(Warned(scene, "cannot be read again")) << AllWarnings(scene);
    const ImportNode &cam = scene.nodes.at(Find(scene, "Cam"));
    // The field of view is recovered from what assimp kept: yfov 0.6 gives 1 / tan(0.3).
    EXPECT_NEAR(cam.zoom.at(0), 1 / std::tan(0.3), 1e-5);
    EXPECT_NEAR(cam.poses[0].position.z, -4, 1e-6); // assimp's copy of the translation is not added
    const ImportNode &bulb = scene.nodes.at(Find(scene, "Bulb"));
    EXPECT_NEAR(bulb.intensity, 3, 1e-5);
    EXPECT_NEAR(bulb.lightColor[1], 0.5, 1e-6);
    EXPECT_NEAR(bulb.range, 7, 1e-6); // from the node's metadata
    const ImportNode &spot = scene.nodes.at(Find(scene, "Spot"));
    EXPECT_EQ(spot.light, ImportLightKind::Spot);
    // Both cone angles match the tinygltf reading in the earlier lights test.
    EXPECT_NEAR(spot.coneAngle, 0.5 * 180 / Pi, 1e-4);
    EXPECT_NEAR(spot.edgeAngle, 0.3 * 180 / Pi, 1e-4);
    reader_test::ExpectWorldsMatchAssimp(path, scene, true);
}

TEST(SourceReader, AFileAssimpCannotReadGivesItsMessage)
{
    TempDir dir;
    ImportScene scene;
    std::string error;
    // A file that does not exist.
    EXPECT_FALSE(ReadSource(dir.file("absent.gltf"), ReadOptions(), scene, error));
    EXPECT_FALSE(error.empty());

    // The error is cleared before each case, so each check sees only the message from its own
    // failure.
    error.clear();
    // A file named .gltf that is not JSON at all.
    const std::string broken = Write(dir, "broken.gltf", "{ this is not glTF");
    EXPECT_FALSE(ReadSource(broken, ReadOptions(), scene, error));
    EXPECT_FALSE(error.empty());

    error.clear();
    // Sixty-four bytes of 0x7f under an .fbx name, which is no format assimp reads.
    const std::string junk = Write(dir, "junk.fbx", std::string(64, '\x7f'));
    EXPECT_FALSE(ReadSource(junk, ReadOptions(), scene, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
