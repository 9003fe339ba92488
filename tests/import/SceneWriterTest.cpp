// The scene writer through the engine's own loader and update: scenes made
// by hand are written, loaded with ParseScene (and LoadScene) from a
// temporary folder, and every node placed by UpdateScene at every frame is
// compared with the source's poses composed the way the engine composes
// them (a node's world matrix is its local matrix times its parent's).
#include "tools/import/KeyReduction.h"
#include "tools/import/ObjectWriter.h"
#include "tools/import/SceneWriter.h"
#include "tools/import/WrittenNames.h"
#include "tools/obj2lwob/ShortName.h"

#include "display/DisplayState.h"
#include "math/Matrix.h"
#include "scene/SceneLoader.h"
#include "scene/SceneUpdate.h"
#include "support/EngineState.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Degrees to radians.
constexpr float kRadians = 0.017453292f;

// Brings an angle into (-180, 180]: 354 gives -6, and -540 gives -180 from fmod and then 180.
float Wrap(float degrees)
{
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    if (wrapped <= -180.0f)
        wrapped += 360.0f;
    return wrapped;
}

ImportPose Pose(float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0, float sx = 1,
                float sy = 1, float sz = 1)
{
    ImportPose pose;
    pose.position = {x, y, z};
    pose.heading = heading;
    pose.pitch = pitch;
    pose.bank = bank;
    pose.scale = {sx, sy, sz};
    return pose;
}

// A cube of side 2 around the origin: 8 points, 12 triangles, one surface.
ImportMesh Cube(const std::string &name)
{
    ImportMesh mesh;
    mesh.name = name;
    // Bits 0, 1 and 2 of i choose x, y and z, so point 7 is (1, 1, 1).
    for (int i = 0; i < 8; ++i)
        mesh.points.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Each row is a face's four points in order; it is split into two triangles from its first
    // point.
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto &f : faces) {
        mesh.triangles.push_back({f[0], f[1], f[2], 0});
        mesh.triangles.push_back({f[0], f[2], f[3], 0});
    }
    ImportSurface surface;
    surface.name = "Body";
    mesh.surfaces.push_back(surface);
    return mesh;
}

// The local matrix of a pose built with the engine's matrix operations.
Matrix4 LocalMatrix(const ImportPose &pose)
{
    Matrix4 m;
    // The operations are applied in this order: scale, bank about z, pitch about x, heading about
    // y, then the position; any other order gives different matrices for the same pose.
    MatrixLoadScale(m, pose.scale.x, pose.scale.y, pose.scale.z);
    MatrixRotateZ(m, pose.bank * kRadians);
    MatrixRotateX(m, pose.pitch * kRadians);
    MatrixRotateY(m, pose.heading * kRadians);
    MatrixTranslate(m, pose.position.x, pose.position.y, pose.position.z);
    return m;
}

ImportPose PoseAt(const ImportNode &node, int frame)
{
    // Frames past the last pose hold it; a node with no poses takes a default-constructed pose.
    return node.poses.empty() ? ImportPose{} : node.poses[std::min<size_t>(frame, node.poses.size() - 1)];
}

// The source's world matrix of a node at a frame (index from the first frame).
Matrix4 SourceWorld(const ImportScene &scene, int node, int frame)
{
    // Multiplies in each parent's local matrix up to the root, where parent is negative.
    Matrix4 world = LocalMatrix(PoseAt(scene.nodes[node], frame));
    for (int p = scene.nodes[node].parent; p >= 0; p = scene.nodes[p].parent)
        MatrixProduct(world, world, LocalMatrix(PoseAt(scene.nodes[p], frame)));
    return world;
}

Vector3 Row(const Matrix4 &m, int row)
{
    // The first three elements of a row; the tests read row 3 as the position, row 2 as the
    // forward direction and row 1 as up.
    return {m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]};
}

Vector3 Normalized(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

Vector3 Plus(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void ExpectNear(const Vector3 &actual, const Vector3 &expected, float tolerance, const std::string &what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Matrices compared element by element: the 3 x 3 part against one
// tolerance, the translation against another.
void ExpectMatrix(const Matrix4 &actual, const Matrix4 &expected, float linear, float translation,
                  const std::string &what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int i = 4 * row + column;
            // Row 3 holds the translation and gets its own tolerance; every other element is held
            // to the linear one.
            EXPECT_NEAR(actual.m[i], expected.m[i], row == 3 ? translation : linear)
                << what << ", row " << row << " column " << column;
        }
}

// Files written for a scene, in memory.
struct Written {
    std::vector<WrittenFile> files;
    std::vector<MeshObjects> objects;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    SceneLayout layout;
    std::string text;
};

Written Write(const ImportScene &scene)
{
    Written written;
    written.objects = WriteObjects(scene, written.files, written.warnings);
    // WriteScene needs the part names WriteObjects returned, and fills the layout and notes
    // through its pointers.
    written.text = WriteScene(scene, written.objects, written.warnings, &written.layout, &written.notes);
    return written;
}

bool Noted(const Written &written, const std::string &part)
{
    for (const std::string &note : written.notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

// The written files installed in a temporary current directory, the scene
// parsed by the engine (no device, no display) and its first camera made
// the active one.
class Loaded {
public:
    explicit Loaded(const Written &written)
    {
        std::vector<DataFile> files;
        for (const WrittenFile &file : written.files)
            files.push_back({file.name, file.data});
        // The scene text goes in beside the written objects under the name ParseScene is given.
        files.push_back(TextFile("scene.lws", written.text));
        data_ = std::make_unique<SceneData>(DataAccess::PlainFiles, files);
        // The display state is reset so nothing from an earlier test reaches the parse.
        TheDisplay = DisplayState{};
        scene = new Scene();
        code = ParseScene(*scene, "scene.lws");
        for (SceneNode *node = scene->firstNode; node != nullptr; node = node->next)
            if (CameraNode *camera = NodeAs<CameraNode>(node); camera != nullptr && scene->activeCamera == nullptr) {
                scene->activeCamera = camera;
                SetCameraSize(*camera, 640, 480);
                camera->nearPlane = 1.0f;
                camera->farPlane = 10000.0f;
            }
    }
    // FreeScene runs in the destructor, so the copy operations are deleted: two copies would free
    // one scene twice.
    ~Loaded() { FreeScene(scene); }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;

    // The engine's nodes in file order, without the list head.
    std::vector<SceneNode *> Nodes() const
    {
        std::vector<SceneNode *> nodes;
        // Starts after firstNode, the list head, so the nodes line up with the layout's blocks.
        for (SceneNode *node = scene->firstNode->next; node != nullptr; node = node->next)
            nodes.push_back(node);
        return nodes;
    }

    Scene *scene = nullptr;
    // Stays -1 unless ParseScene sets it.
    int8_t code = -1;

private:
    // guard_ is declared before data_, so it is built first and destroyed last, after the data and
    // after FreeScene in the destructor's body.
    EngineStateGuard guard_;
    std::unique_ptr<SceneData> data_;
};

// Every object, null, light and the camera at every frame against the
// source. Local matrices (the motion alone) are held to the writer's
// tolerances: positions within the position tolerance on each axis, the
// rotation and scale elements within 3 x 0.01 degrees (in radians) times
// the scale plus the scale tolerance. World matrices carry the errors of
// every parent, turned by their rotations over the children's distances:
// they are held to 20 times those bounds.
void ExpectSceneReproduced(const ImportScene &scene, const Written &written)
{
    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0) << written.text;
    const std::vector<SceneNode *> nodes = loaded.Nodes();
    ASSERT_EQ(nodes.size(), written.layout.nodes.size());
    const SceneTolerances &tolerances = written.layout.tolerances;
    // Three times the angle tolerance, in radians, for the rotation and scale elements.
    const float angle = 3.0f * static_cast<float>(tolerances.angle) * kRadians;
    // Both first and last frames are included.
    const int frames = scene.lastFrame - scene.firstFrame + 1;
    for (int f = 0; f < frames; ++f) {
        const float frame = static_cast<float>(scene.firstFrame + f);
        // Only motions are evaluated here, before UpdateHierarchy, so each world matrix still
        // holds the node's motion alone.
        SetCurrentFrame(*loaded.scene, frame);
        EvaluateMotions(*loaded.scene);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const WrittenNode &block = written.layout.nodes[i];
            // Blocks with no source node, and lights and cameras, are checked only in world space
            // below.
            if (block.node < 0 || block.kind == WrittenNodeKind::Light || block.kind == WrittenNodeKind::Camera)
                continue;
            const ImportNode &source = scene.nodes[block.node];
            // A node under a camera or light is written baked relative to another ancestor, so its
            // motion does not match its source pose.
            if (source.parent >= 0 && scene.nodes[source.parent].kind != ImportNodeKind::Mesh &&
                scene.nodes[source.parent].kind != ImportNodeKind::Null)
                continue; // baked: compared in world space only
            const ImportPose pose = PoseAt(source, f);
            // The largest scale multiplies any angle error in the matrix elements.
            const float scale = std::max({std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)});
            const Matrix4 &local = block.kind == WrittenNodeKind::Object ? NodeAs<ObjectNode>(nodes[i])->world
                                                                         : NodeAs<NullNode>(nodes[i])->world;
            // The 1.01 factor and 1e-5 leave room for single precision rounding on top of the
            // writer's tolerances.
            ExpectMatrix(local, LocalMatrix(pose), angle * scale + static_cast<float>(tolerances.scale) + 1e-5f,
                         static_cast<float>(tolerances.position) * 1.01f + 1e-5f,
                         "local matrix of " + source.name + " at frame " + std::to_string(f));
        }
        // Now every world matrix includes its parents'.
        UpdateHierarchy(*loaded.scene);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const WrittenNode &block = written.layout.nodes[i];
            const std::string what = "block " + std::to_string(i) + " at frame " + std::to_string(f);
            if (block.kind == WrittenNodeKind::Object || block.kind == WrittenNodeKind::Null) {
                if (block.node < 0)
                    continue;
                const Matrix4 &world = block.kind == WrittenNodeKind::Object ? NodeAs<ObjectNode>(nodes[i])->world
                                                                             : NodeAs<NullNode>(nodes[i])->world;
                ExpectMatrix(world, SourceWorld(scene, block.node, f), 20 * angle,
                             20 * static_cast<float>(tolerances.position), "world matrix of " + what);
            } else if (block.kind == WrittenNodeKind::Light && block.node >= 0) { // not a default light
                const LightNode *light = NodeAs<LightNode>(nodes[i]);
                ASSERT_NE(light, nullptr);
                const Matrix4 world = SourceWorld(scene, block.node, f);
                const float position = 2 * static_cast<float>(tolerances.position);
                // Type 0 is distant and has no position; its direction must follow the source's
                // forward row.
                if (light->lightType == 0) {
                    const D3DVECTOR &d = light->d3dLight.dvDirection;
                    ExpectNear({d.x, d.y, d.z}, Normalized(Row(world, 2)), angle, "direction of " + what);
                } else {
                    const D3DVECTOR &p = light->d3dLight.dvPosition;
                    ExpectNear({p.x, p.y, p.z}, Row(world, 3), position, "position of " + what);
                    // Spots: LightWave aims them by heading and pitch.
                    const float *c = light->motion.current;
                    // Forward from heading c[3] and pitch c[4]: heading 0 and pitch 0 give (0, 0,
                    // 1), pitch 90 gives (0, -1, 0).
                    const Vector3 aim = {std::cos(c[4] * kRadians) * std::sin(c[3] * kRadians),
                                         -std::sin(c[4] * kRadians),
                                         std::cos(c[4] * kRadians) * std::cos(c[3] * kRadians)};
                    ExpectNear(aim, Normalized(Row(world, 2)), angle, "aim of " + what);
                }
            } else if (block.kind == WrittenNodeKind::Camera && block.node >= 0) {
                const CameraNode *camera = loaded.scene->activeCamera;
                const Matrix4 world = SourceWorld(scene, block.node, f);
                const Vector3 eye = Row(world, 3);
                const float position = 2 * static_cast<float>(tolerances.position);
                // The camera transform must take the eye to the origin, a point one unit forward
                // to +z and one unit up to +y; at unit distance an angle error adds to the
                // position error.
                ExpectNear(TransformPoint(eye, camera->transform), {0, 0, 0}, position, "eye of " + what);
                ExpectNear(TransformPoint(Plus(eye, Normalized(Row(world, 2))), camera->transform), {0, 0, 1},
                           position + angle, "forward of " + what);
                ExpectNear(TransformPoint(Plus(eye, Normalized(Row(world, 1))), camera->transform), {0, 1, 0},
                           position + angle, "up of " + what);
                const ImportNode &source = scene.nodes[block.node];
                if (!source.zoom.empty()) {
                    // A zoom track shorter than the animation holds its last value.
                    EXPECT_NEAR(camera->zoom.value, source.zoom[std::min<size_t>(f, source.zoom.size() - 1)],
                                tolerances.zoom * 1.01 + 1e-6)
                        << "zoom of " << what;
                }
            }
        }
    }
}

// A null turning and circling, a cube under it bobbing, pitching, banking
// past 180 degrees (given wrapped, as readers give angles) and stretching,
// a smaller cube under that one turning at a steady rate, a moving camera
// with a changing zoom, and three lights: distant, point (under the null),
// spot.
ImportScene AnimatedScene()
{
    ImportScene scene;
    scene.framesPerSecond = 30;
    scene.firstFrame = 0;
    scene.lastFrame = 59;
    scene.meshes.push_back(Cube("cube"));
    // The reference returned is to the vector's last element and is valid only until the next add,
    // so each use follows its own add.
    auto add = [&](const std::string &name, ImportNodeKind kind, int parent) -> ImportNode & {
        ImportNode node;
        node.name = name;
        node.kind = kind;
        node.parent = parent;
        scene.nodes.push_back(node);
        return scene.nodes.back();
    };
    // Node indices: 0 Rotor, 1 Body, 2 Turret, 3 Cam, 4 Sun, 5 Lamp, 6 Spot; parents are given by
    // these indices.
    add("Rotor", ImportNodeKind::Null, -1);
    add("Body", ImportNodeKind::Mesh, 0).mesh = 0;
    add("Turret", ImportNodeKind::Mesh, 1).mesh = 0;
    ImportNode &camera = add("Cam", ImportNodeKind::Camera, -1);
    camera.zoom.clear();
    add("Sun", ImportNodeKind::Light, -1).light = ImportLightKind::Distant;
    add("Lamp", ImportNodeKind::Light, 0).light = ImportLightKind::Point;
    ImportNode &spot = add("Spot", ImportNodeKind::Light, -1);
    spot.light = ImportLightKind::Spot;
    spot.coneAngle = 30;
    spot.edgeAngle = 5;
    spot.range = 50;
    // The brightest channel, 2, is above 1, so the writer must carry it as an intensity.
    spot.lightColor[0] = 2.0f;
    spot.lightColor[2] = 0.5f;
    // The camera is chosen by node index.
    scene.camera = 3;
    for (int i = 0; i < 60; ++i) {
        const float t = static_cast<float>(i);
        // The null circles at radius 3 with its heading wrapped into ±180.
        scene.nodes[0].poses.push_back(Pose(3 * std::sin(t / 10), 0, 3 * std::cos(t / 10), Wrap(6 * t)));
        scene.nodes[1].poses.push_back(Pose(2, 0.5f * std::sin(t / 10), 0, 10 * std::sin(t / 7), 20 * std::cos(t / 9),
                                            Wrap(7 * t), 1 + 0.2f * std::sin(t / 5), 1, 0.8f));
        // 4 degrees a frame, never wrapped: a straight line in every channel.
        scene.nodes[2].poses.push_back(Pose(0, 2, 0, 4 * t, 0, 0, 0.5f, 0.5f, 0.5f));
        scene.nodes[3].poses.push_back(Pose(0, 2, -20 + 0.1f * t, 5 * std::sin(t / 20), 10, 2));
        scene.nodes[3].zoom.push_back(3.2f + 0.01f * t);
        scene.nodes[4].poses.push_back(Pose(0, 0, 0, 30 + t, 45));
        scene.nodes[5].poses.push_back(Pose(0, 5, 0));
        scene.nodes[6].poses.push_back(Pose(5, 5, -5, -45, 30));
    }
    return scene;
}

} // namespace

TEST(SceneWriter, AnimatedHierarchyReloadsAtEveryFrame)
{
    const ImportScene scene = AnimatedScene();
    const Written written = Write(scene);
    ExpectSceneReproduced(scene, written);
}

TEST(SceneWriter, FileFollowsTheEngineLineRules)
{
    const Written written = Write(AnimatedScene());
    std::istringstream lines(written.text);
    std::string line;
    // The first two lines are the header and its version.
    std::getline(lines, line);
    EXPECT_EQ(line, "LWSC");
    std::getline(lines, line);
    EXPECT_EQ(line, "1");
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        // Searching from position 2 lets a line start with two blanks, as key lines do, but
        // nowhere else.
        EXPECT_EQ(line.find("  ", 2), std::string::npos) << "one blank between fields: " << line;
    }
    // Colour 2 and 0.5 over an intensity of 2 give 255 and 64; the ParentObject lines are those of
    // Body and Turret.
    for (const char *expected : {"PreviewFirstFrame 0\n", "PreviewLastFrame 59\n", "FramesPerSecond 30\n",
                                 "LightType 0\n", "LightType 1\n", "LightType 2\n", "ConeAngle 30\n",
                                 "EdgeAngle 5\n", "LightRange 50\n", "LightColor 255 128 64\nLgtIntensity 2\n",
                                 "ZoomFactor (envelope)\n", "ParentObject 1\n", "ParentObject 2\n"})
        EXPECT_NE(written.text.find(expected), std::string::npos) << expected;
}

TEST(SceneWriter, SteadyTurnTakesTwoKeysAndStillNodesOne)
{
    const Written written = Write(AnimatedScene());
    // The turret turns at a steady rate: its first and last frames.
    ASSERT_EQ(written.layout.nodes[2].node, 2);
    EXPECT_EQ(written.layout.nodes[2].keys, 2);
    // The lamp stands still under the turning null, but lights are written
    // in world space: it circles with the null.
    // The spot stands still: one key.
    EXPECT_EQ(written.layout.nodes.back().kind, WrittenNodeKind::Camera);
    // The spot is source node 6; its block is found by that rather than by position.
    for (const WrittenNode &node : written.layout.nodes) {
        if (node.node == 6) {
            EXPECT_EQ(node.keys, 1);
        }
    }
    // The body's motion curves in every channel: it needs keys.
    EXPECT_GT(written.layout.nodes[1].keys, 2);
}

TEST(SceneWriter, PiecewiseStraightPathTakesAKeyPerCorner)
{
    // Along x for 20 frames, up y for 20, then still: keys at frames 0, 20,
    // 40 and the last.
    ImportScene scene;
    scene.lastFrame = 59;
    scene.meshes.push_back(Cube("cube"));
    ImportNode node;
    node.name = "path";
    node.kind = ImportNodeKind::Mesh;
    node.mesh = 0;
    for (int i = 0; i < 60; ++i) {
        const float t = static_cast<float>(i);
        // x = t / 2 reaches 10 at frame 20, y = (t - 20) / 4 reaches 5 at frame 40, then the cube
        // stands still.
        node.poses.push_back(i <= 20 ? Pose(t / 2, 0, 0) : i <= 40 ? Pose(10, (t - 20) / 4, 0) : Pose(10, 5, 0));
    }
    scene.nodes.push_back(node);
    const Written written = Write(scene);
    EXPECT_EQ(written.layout.nodes[0].keys, 4);
    // The key at frame 20: a line of its nine channel values, x = 10 and unit scale, then a line
    // starting with its frame.
    EXPECT_NE(written.text.find("  10 0 0 0 0 0 1 1 1\n  20 1 0 0 0\n"), std::string::npos) << written.text;
    ExpectSceneReproduced(scene, written);
}

// The one object's nine motion channels as the engine evaluates them at
// every frame, each against the source's pose (angles against the turn of
// the source's angle nearest to the engine's, in single precision as the
// writer holds them), in tolerances.
void ExpectChannelsWithinTolerances(const ImportScene &scene, const Written &written, const std::string &what)
{
    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0) << what;
    const ObjectNode *object = NodeAs<ObjectNode>(loaded.Nodes()[0]);
    ASSERT_NE(object, nullptr) << what;
    const SceneTolerances &tolerances = written.layout.tolerances;
    for (int f = scene.firstFrame; f <= scene.lastFrame; ++f) {
        SetCurrentFrame(*loaded.scene, static_cast<float>(f));
        EvaluateMotions(*loaded.scene);
        const ImportPose pose = PoseAt(scene.nodes[0], f - scene.firstFrame);
        const float source[9] = {pose.position.x, pose.position.y, pose.position.z, pose.heading, pose.pitch,
                                 pose.bank,       pose.scale.x,    pose.scale.y,    pose.scale.z};
        for (int c = 0; c < 9; ++c) {
            const double value = object->motion.current[c];
            double expected = source[c];
            // An angle is compared with the source turned by the whole turns nearest the engine's
            // value, then cast to float: value 370 against source 10 compares with 370.
            if (c >= 3 && c < 6)
                expected = static_cast<float>(expected + 360.0 * std::round((value - expected) / 360.0));
            // Channels 0 to 2 are position, 3 to 5 angles, 6 to 8 scale.
            const double tolerance = c < 3 ? tolerances.position : c < 6 ? tolerances.angle : tolerances.scale;
            EXPECT_LE(std::fabs(value - expected), tolerance) << what << ", channel " << c << " at frame " << f;
        }
    }
}

// A cube turning 97.3 degrees a frame: its continuous heading passes
// 190,000 degrees, where single precision steps by 1/64 degree, more than
// the tolerance. The keys reduced from the exact samples miss frames once
// the engine interpolates the values read back; keys are added until none
// does.
TEST(SceneWriter, MotionSinglePrecisionCannotInterpolateExactlyKeepsEveryFrame)
{
    ImportScene scene;
    scene.lastFrame = 1999;
    scene.meshes.push_back(Cube("cube"));
    ImportNode node;
    node.name = "spinning";
    node.kind = ImportNodeKind::Mesh;
    node.mesh = 0;
    for (int f = 0; f <= scene.lastFrame; ++f)
        node.poses.push_back(Pose(0, 0, 0, std::fmod(static_cast<float>(f) * 97.3f, 360.0f) - 180.0f));
    scene.nodes.push_back(node);
    const Written written = Write(scene);
    for (const std::string &warning : written.warnings)
        EXPECT_EQ(warning.find("off by more than the tolerance"), std::string::npos) << warning;
    ExpectChannelsWithinTolerances(scene, written, node.name);
}

TEST(SceneWriter, MotionStartingAfterFrameZeroHoldsFromFrameZero)
{
    ImportScene scene;
    // Poses start at frame 10, pose i at frame 10 + i, with x running from 0 to 20.
    scene.firstFrame = 10;
    scene.lastFrame = 30;
    scene.meshes.push_back(Cube("cube"));
    ImportNode node;
    node.name = "mover";
    node.kind = ImportNodeKind::Mesh;
    node.mesh = 0;
    for (int i = 0; i <= 20; ++i)
        node.poses.push_back(Pose(static_cast<float>(i), 0, 0));
    scene.nodes.push_back(node);
    const Written written = Write(scene);
    EXPECT_EQ(written.layout.nodes[0].keys, 3);
    ExpectSceneReproduced(scene, written);
    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0);
    UpdateScene(*loaded.scene, 0.0f);
    // Before the first frame the object holds its first pose, x = 0.
    EXPECT_NEAR(NodeAs<ObjectNode>(loaded.Nodes()[0])->world.m[12], 0.0f, 1e-6f);
}

TEST(SceneWriter, SplitMeshPartsShareTheMotionAndChildrenFollowTheFirst)
{
    // A strip of 6,000 quads: 12,000 triangles on one surface, more than one
    // surface may hold.
    ImportScene scene;
    scene.lastFrame = 9;
    ImportMesh strip;
    strip.name = "strip";
    // 6,001 pairs of points, 12,002 points and 12,000 triangles, above what one surface may hold,
    // so the strip is written as two parts.
    for (int i = 0; i <= 6000; ++i) {
        strip.points.push_back({static_cast<float>(i) * 0.01f, 0, 0});
        strip.points.push_back({static_cast<float>(i) * 0.01f, 1, 0});
    }
    for (uint32_t i = 0; i < 6000; ++i) {
        strip.triangles.push_back({2 * i, 2 * i + 1, 2 * i + 3, 0});
        strip.triangles.push_back({2 * i, 2 * i + 3, 2 * i + 2, 0});
    }
    strip.surfaces.push_back(ImportSurface{});
    scene.meshes.push_back(strip);
    scene.meshes.push_back(Cube("cube"));
    ImportNode parent;
    parent.name = "strip";
    parent.kind = ImportNodeKind::Mesh;
    parent.mesh = 0;
    ImportNode child;
    child.name = "rider";
    child.kind = ImportNodeKind::Mesh;
    child.mesh = 1;
    child.parent = 0;
    for (int i = 0; i < 10; ++i) {
        // Heading i squared, so the parent's motion is not a straight line.
        parent.poses.push_back(Pose(0, 0, static_cast<float>(i), static_cast<float>(i) * static_cast<float>(i)));
        child.poses.push_back(Pose(1, 2, 3));
    }
    scene.nodes = {parent, child};
    const Written written = Write(scene);
    ASSERT_EQ(written.objects[0].parts.size(), 2u);
    // The child is parented to the first part alone.
    EXPECT_NE(written.text.find("ParentObject 1\n"), std::string::npos);
    EXPECT_EQ(written.text.find("ParentObject 2\n"), std::string::npos);
    ExpectSceneReproduced(scene, written);

    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0);
    int triangles = 0;
    const std::vector<SceneNode *> nodes = loaded.Nodes();
    for (int i = 0; i < 2; ++i)
        triangles += NodeAs<ObjectNode>(nodes[i])->polygonCount;
    EXPECT_EQ(triangles, 12000);
    for (int frame = 0; frame < 10; ++frame) {
        UpdateScene(*loaded.scene, static_cast<float>(frame));
        // Both parts must have exactly the same world matrix, bit for bit.
        EXPECT_EQ(std::memcmp(&NodeAs<ObjectNode>(nodes[0])->world, &NodeAs<ObjectNode>(nodes[1])->world,
                              sizeof(Matrix4)),
                  0);
    }
}

TEST(SceneWriter, MorphingMeshBlendsTowardsItsTarget)
{
    ImportScene scene;
    scene.lastFrame = 20;
    ImportMesh mesh = Cube("blob");
    for (const ImportVec3 &p : mesh.points)
        mesh.morphTarget.push_back({p.x * 2, p.y * 2, p.z * 2});
    for (int i = 0; i <= 20; ++i)
        mesh.morphWeight.push_back(0.5f - 0.5f * std::cos(static_cast<float>(i) / 3));
    scene.meshes.push_back(mesh);
    ImportNode node;
    node.name = "blob";
    node.kind = ImportNodeKind::Mesh;
    node.mesh = 0;
    scene.nodes.push_back(node);
    const Written written = Write(scene);
    ASSERT_EQ(written.objects[0].morphTargets.size(), 1u);
    EXPECT_NE(written.text.find("Metamorph (envelope)\n"), std::string::npos);
    // The target is written as the second object in the file.
    EXPECT_NE(written.text.find("MorphTarget 2\n"), std::string::npos);
    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0) << written.text;
    const std::vector<SceneNode *> nodes = loaded.Nodes();
    ObjectNode *object = NodeAs<ObjectNode>(nodes[0]);
    ObjectNode *target = NodeAs<ObjectNode>(nodes[1]);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(object->morphTarget, target);
    ASSERT_EQ(object->vertexCount, target->vertexCount);
    for (int i = 0; i < object->vertexCount; ++i) {
        EXPECT_FLOAT_EQ(target->vertices[i].position.x, 2 * object->vertices[i].position.x);
        EXPECT_FLOAT_EQ(target->vertices[i].position.y, 2 * object->vertices[i].position.y);
    }
    for (int f = 0; f <= 20; ++f) {
        UpdateScene(*loaded.scene, static_cast<float>(f));
        // The engine's morph value must follow the weight within 1.01e-4.
        EXPECT_NEAR(object->morph.current[0], mesh.morphWeight[f], 1.01e-4) << "frame " << f;
        // The target is never seen: scaled to nothing.
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ(target->world.m[e], 0.0f);
    }
}

TEST(SceneWriter, NodesUnderCamerasAndLightsAreBakedRelativeToTheirMeshAncestor)
{
    ImportScene scene = AnimatedScene();
    // A cube carried by the point light, which hangs under the null.
    ImportNode rider;
    rider.name = "rider";
    rider.kind = ImportNodeKind::Mesh;
    rider.mesh = 0;
    // Node 5 is the Lamp, itself under the Rotor, so the cube must be baked relative to the Rotor.
    rider.parent = 5;
    for (int i = 0; i < 60; ++i)
        rider.poses.push_back(Pose(1, 0, 0, static_cast<float>(i)));
    scene.nodes.push_back(rider);
    // The lamp turns, so the cube's pose relative to the null is a product.
    for (int i = 0; i < 60; ++i)
        scene.nodes[5].poses[i].heading = 2.0f * static_cast<float>(i);
    const Written written = Write(scene);
    ExpectSceneReproduced(scene, written);
}

// A cube at the origin with a child cube that travels 20 units along x
// over two seconds: its rest pose alone is no frame of the animation.
ImportScene TravellingChildScene()
{
    ImportScene scene;
    scene.lastFrame = 48;
    scene.meshes.push_back(Cube("cube"));
    ImportNode still, traveller;
    still.name = "still";
    // Chained assignments give both nodes the same kind and mesh.
    still.kind = traveller.kind = ImportNodeKind::Mesh;
    still.mesh = traveller.mesh = 0;
    traveller.name = "traveller";
    traveller.parent = 0;
    for (int f = 0; f <= 48; ++f) {
        still.poses.push_back(Pose(0, 0, 0));
        // The child moves from x = 0 to x = 20 over 48 frames while its parent stays at the
        // origin.
        traveller.poses.push_back(Pose(20.0f * f / 48, 0, 0));
    }
    scene.nodes = {still, traveller};
    return scene;
}

// A flat square of side 4 lying on the ground plane, seen edge-on from the
// side.
ImportScene GroundSquareScene()
{
    ImportScene scene;
    ImportMesh square;
    square.name = "floor";
    square.points = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    square.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    square.surfaces.resize(1);
    square.surfaces[0].name = "Floor";
    scene.meshes.push_back(square);
    ImportNode node;
    node.name = "floor";
    node.kind = ImportNodeKind::Mesh;
    node.mesh = 0;
    node.poses.push_back(Pose(0, 0, 0));
    scene.nodes.push_back(node);
    return scene;
}

TEST(SceneWriter, WithoutCameraADefaultOneLooksDownAtTheWholeAnimation)
{
    // Each case is named by the text in its failure messages.
    for (const auto &[what, scene] : {std::pair{"a child leaving its rest pose", TravellingChildScene()},
                                      std::pair{"a flat model on the ground", GroundSquareScene()}}) {
        const Written written = Write(scene);
        Loaded loaded(written);
        ASSERT_EQ(loaded.code, 0) << what;
        ASSERT_NE(loaded.scene->activeCamera, nullptr) << what;
        const CameraNode &camera = *loaded.scene->activeCamera;
        for (int frame = 0; frame <= scene.lastFrame; ++frame) {
            UpdateScene(*loaded.scene, static_cast<float>(frame));
            // Every corner of every mesh is in front of the camera and within its view.
            for (size_t n = 0; n < scene.nodes.size(); ++n) {
                const Matrix4 world = SourceWorld(scene, static_cast<int>(n), frame);
                for (const ImportVec3 &p : scene.meshes[scene.nodes[n].mesh].points) {
                    // A mesh point taken into world space, then into camera space.
                    const Vector3 seen = TransformPoint(TransformPoint({p.x, p.y, p.z}, world), camera.transform);
                    ASSERT_GT(seen.z, 0.0f) << what << " frame " << frame;
                    // With zoom 3.2, |y / z| must stay under 1 / 3.2, and |x / z| under 4 / 3 of
                    // that for the 640 x 480 view Loaded sets.
                    EXPECT_LT(std::fabs(seen.y / seen.z), 1.0f / 3.2f) << what << " frame " << frame;
                    EXPECT_LT(std::fabs(seen.x / seen.z), 1.0f / 3.2f * 4 / 3) << what << " frame " << frame;
                }
            }
            // It looks down from above the ground at an angle: the ground is
            // never seen edge-on.
            const Vector3 forward = Normalized({camera.transform.m[2], camera.transform.m[6], camera.transform.m[10]});
            // Forward y between -0.9 and -0.4: looking down, but neither level with the ground nor
            // straight down.
            EXPECT_LT(forward.y, -0.4f) << what;
            EXPECT_GT(forward.y, -0.9f) << what;
        }
        EXPECT_TRUE(Noted(written, "the scene has no camera: a default one looks down at the whole animation"))
            << what;
    }
}

TEST(SceneWriter, WithoutLightsAKeyAndAFillLightShowTheShapes)
{
    ImportScene scene = TravellingChildScene();
    const Written written = Write(scene);
    Loaded loaded(written);
    ASSERT_EQ(loaded.code, 0);
    // Added default lights come with ambient light; a scene with its own light gets none, as
    // checked at the end.
    EXPECT_NEAR(loaded.scene->ambientIntensity, 0.2f, 1e-6);
    std::vector<const LightNode *> lights;
    for (const LightNode *light = loaded.scene->firstLight; light != nullptr; light = light->nextLight)
        lights.push_back(light);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_STREQ(lights[0]->name, " KeyLight"); // the engine keeps the blank after LightName
    EXPECT_STREQ(lights[1]->name, " FillLight");
    UpdateScene(*loaded.scene, 0);
    const CameraNode &camera = *loaded.scene->activeCamera;
    const Vector3 forward = Normalized({camera.transform.m[2], camera.transform.m[6], camera.transform.m[10]});
    const Vector3 right = Normalized({camera.transform.m[0], camera.transform.m[4], camera.transform.m[8]});
    float intensities[2];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lights[i]->lightType, 0) << lights[i]->name; // distant: no flare, no fall-off
        intensities[i] = lights[i]->intensity.value;
        // Each light shines along its local +z taken through its world matrix.
        const Vector3 shines = Normalized(TransformPoint({0, 0, 1}, lights[i]->world));
        // Both light what the camera sees, from above.
        EXPECT_GT(shines.x * forward.x + shines.y * forward.y + shines.z * forward.z, 0.2f) << lights[i]->name;
        EXPECT_LT(shines.y, -0.2f) << lights[i]->name;
        // The key from the camera's left, the fill from its right.
        const float across = shines.x * right.x + shines.y * right.y + shines.z * right.z;
        // Shining towards the camera's right means coming from its left.
        EXPECT_TRUE(i == 0 ? across > 0.2f : across < -0.2f) << lights[i]->name << " " << across;
    }
    EXPECT_GT(intensities[0], 2 * intensities[1]); // the fill is the softer
    EXPECT_TRUE(Noted(written, "the scene has no lights: a key light (KeyLight)"));
    for (const std::string &warning : written.warnings)
        EXPECT_EQ(warning.find("light"), std::string::npos) << warning;

    // A scene with a light of its own gets no others and no ambient light.
    ImportNode lamp;
    lamp.name = "lamp";
    lamp.kind = ImportNodeKind::Light;
    lamp.poses.push_back(Pose(0, 5, -5));
    scene.nodes.push_back(lamp);
    const Written lit = Write(scene);
    Loaded litLoaded(lit);
    EXPECT_EQ(litLoaded.scene->lightCount, 1);
    EXPECT_EQ(litLoaded.scene->ambientIntensity, 0.0f);
    EXPECT_FALSE(Noted(lit, "no lights"));
}

TEST(SceneWriter, OneMeshOneNullCameraAndThreeLightsLoadThroughLoadScene)
{
    ImportScene scene;
    scene.meshes.push_back(Cube("cube"));
    ImportNode mesh, null, camera, sun, lamp, spot;
    mesh.name = "cube";
    mesh.kind = ImportNodeKind::Mesh;
    mesh.mesh = 0;
    null.name = "pivot";
    null.kind = ImportNodeKind::Null;
    camera.name = "camera";
    camera.kind = ImportNodeKind::Camera;
    camera.poses.push_back(Pose(0, 0, -10));
    camera.zoom.push_back(2.0f);
    sun.kind = ImportNodeKind::Light;
    sun.light = ImportLightKind::Distant;
    sun.name = "sun";
    lamp.kind = ImportNodeKind::Light;
    lamp.light = ImportLightKind::Point;
    lamp.name = "lamp";
    spot.kind = ImportNodeKind::Light;
    spot.light = ImportLightKind::Spot;
    spot.name = "spot";
    // Order: pivot 0, cube 1 under the pivot, camera 2, then the three lights; only the camera has
    // a pose.
    scene.nodes = {null, mesh, camera, sun, lamp, spot};
    scene.nodes[1].parent = 0;
    scene.camera = 2;
    const Written written = Write(scene);

    std::vector<DataFile> files;
    for (const WrittenFile &file : written.files)
        files.push_back({file.name, file.data});
    files.push_back(TextFile("scene.lws", written.text));
    EngineStateGuard guard;
    SceneData data(DataAccess::PlainFiles, files);
    TheDisplay = DisplayState{};
    void *handle = nullptr;
    // LoadScene hands the scene back through handle.
    LoadScene(&handle, "scene.lws"); // a failure ends the test program
    Scene *loaded = static_cast<Scene *>(handle);
    EXPECT_EQ(loaded->errorCode, 0);
    // The scene's own three lights, with no defaults added.
    EXPECT_EQ(loaded->lightCount, 3);
    int objects = 0, nulls = 0, cameras = 0, lights = 0;
    for (SceneNode *node = loaded->firstNode; node != nullptr; node = node->next) {
        objects += NodeAs<ObjectNode>(node) != nullptr;
        nulls += NodeAs<NullNode>(node) != nullptr;
        cameras += NodeAs<CameraNode>(node) != nullptr;
        lights += NodeAs<LightNode>(node) != nullptr;
    }
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(cameras, 1);
    EXPECT_EQ(lights, 3);
    FreeScene(loaded);
}

TEST(SceneWriter, NamesStayUniqueAndWithinTheirLimits)
{
    ImportScene scene;
    scene.meshes.push_back(Cube("A mesh with a long name"));
    scene.meshes.push_back(Cube("A mesh with a long name"));
    scene.meshes.push_back(Cube("A MESH with another name"));
    // Three mesh nodes, all with the same name.
    for (int i = 0; i < 3; ++i) {
        ImportNode mesh;
        mesh.name = "mesh node";
        mesh.kind = ImportNodeKind::Mesh;
        mesh.mesh = i;
        scene.nodes.push_back(mesh);
    }
    for (int i = 0; i < 12; ++i) {
        ImportNode null;
        // Odd nulls share one long name; even ones have none and need a default.
        null.name = i % 2 ? "A null with a very long name" : "";
        null.kind = ImportNodeKind::Null;
        scene.nodes.push_back(null);
        ImportNode light;
        light.name = "A light with a name far longer than thirty-one characters";
        light.kind = ImportNodeKind::Light;
        scene.nodes.push_back(light);
    }
    const Written written = Write(scene);
    std::set<std::string> files, nulls, lights;
    for (const MeshObjects &objects : written.objects) {
        for (const std::string &name : objects.parts) {
            EXPECT_TRUE(IsShortFileName(name)) << name;
            std::string lower = name;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(files.insert(lower).second) << name;
        }
    }
    std::istringstream lines(written.text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("AddNullObject ", 0) == 0) {
            const std::string name = line.substr(14);
            // Null names hold at most 11 characters and must not be empty; light names below hold
            // at most 31.
            EXPECT_LE(name.size(), 11u);
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(nulls.insert(name).second) << name;
        } else if (line.rfind("LightName ", 0) == 0) {
            const std::string name = line.substr(10);
            EXPECT_LE(name.size(), 31u);
            EXPECT_TRUE(lights.insert(name).second) << name;
        }
    }
    EXPECT_EQ(nulls.size(), 12u);
    EXPECT_EQ(lights.size(), 12u);
    Loaded loaded(written);
    EXPECT_EQ(loaded.code, 0);
}

TEST(SceneWriter, NamesAreWrittenInTheNearestAsciiAndStayUnique)
{
    const std::pair<const char *, const char *> clean[] = {
        {"tête", "tete"}, {"pagne arrière", "pagne_arriere"}, {"Straße", "Strasse"},
        {"Œil façade", "OEil_facade"}, {"Привет", "Privet"}, {"plain", "plain"}, {"\xff\xfe", "Null"},
    };
    // Accents are dropped, letters like ß and Œ spelled out, Cyrillic transliterated and blanks
    // turned to underscores; when nothing usable remains, the fallback given is used.
    for (const auto &[name, expected] : clean)
        EXPECT_EQ(CleanName(name, kNullNameLimit + 20, "Null"), expected) << name;
    // The extension is dropped and the stem cut to eight characters.
    EXPECT_EQ(ShortStem("pagne arrière.png", "image"), "pagne_ar");
    EXPECT_EQ(ShortStem("Tête.glb", "image"), "tete");

    ImportScene scene;
    scene.meshes.push_back(Cube("tête"));
    scene.meshes.push_back(Cube("tete"));
    for (const char *name : {"tête", "tete", "pagne arrière"}) {
        ImportNode null;
        null.name = name;
        null.kind = ImportNodeKind::Null;
        scene.nodes.push_back(null);
    }
    for (int mesh = 0; mesh < 2; ++mesh) {
        ImportNode node;
        node.name = "m";
        node.kind = ImportNodeKind::Mesh;
        node.mesh = mesh;
        scene.nodes.push_back(node);
    }
    const Written written = Write(scene);
    EXPECT_EQ(written.objects.at(0).parts.at(0), "tete.lwo");
    // The second mesh cleans to the same name as the first, so it takes the suffix 1.
    EXPECT_EQ(written.objects.at(1).parts.at(0), "tete1.lwo");
    std::vector<std::string> nulls;
    std::istringstream lines(written.text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("AddNullObject ", 0) == 0)
            nulls.push_back(line.substr(14));
    // The third null's name is cut to the 11 character limit.
    EXPECT_EQ(nulls, (std::vector<std::string>{"tete", "tete1", "pagne_arrie"}));
}

TEST(SceneWriter, EmptySceneStillLoadsWithItsDefaultCamera)
{
    const Written written = Write(ImportScene{});
    Loaded loaded(written);
    EXPECT_EQ(loaded.code, 0) << written.text;
    // Even a scene with no nodes gets a default camera.
    EXPECT_NE(loaded.scene->activeCamera, nullptr);
}

TEST(SceneWriter, WriteImportGivesImagesObjectsAndTheSceneThatNamesThem)
{
    ImportScene scene = AnimatedScene();
    ImportImage image;
    image.sourceName = "Checker Board.png";
    image.width = 64;
    image.height = 64;
    image.rgb.assign(64 * 64 * 3, 200);
    scene.images.push_back(image);
    ImportMesh &cube = scene.meshes[0];
    cube.surfaces[0].image = 0;
    for (const ImportVec3 &p : cube.points)
        cube.uvs.push_back({p.x / 2 + 0.5f, 0.5f - p.y / 2});
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings;
    WriteImport(scene, "animated.lws", files, warnings);
    // Files come in order: images, objects, then the scene that names them.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "checker_.jpg");
    EXPECT_EQ(files[1].name, "cube.lwo");
    EXPECT_EQ(files[2].name, "animated.lws");

    std::vector<DataFile> data;
    for (const WrittenFile &file : files)
        data.push_back({file.name, file.data});
    EngineStateGuard guard;
    SceneData installed(DataAccess::PlainFiles, data);
    TheDisplay = DisplayState{};
    void *handle = nullptr;
    LoadScene(&handle, "animated.lws");
    Scene *loaded = static_cast<Scene *>(handle);
    // The second node after the list head, Body in the source order, after the Rotor null.
    const ObjectNode *object = NodeAs<ObjectNode>(loaded->firstNode->next->next);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->surfaces[0].imageName, "checker_.jpg");
    // The engine's coordinates are the source's.
    for (int i = 0; i < object->vertexCount; ++i) {
        const MeshVertex &v = object->vertices[i];
        // The cube's x and y, from -1 to 1, map to 0 to 1 as the source coordinates did.
        EXPECT_NEAR(v.u, v.position.x / 2 + 0.5f, 1e-5);
        EXPECT_NEAR(v.v, 0.5f - v.position.y / 2, 1e-5);
    }
    FreeScene(loaded);
}
