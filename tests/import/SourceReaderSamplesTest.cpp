// The reader on the sample scenes in samples/import (skipped when they are
// absent): every node's world matrix at every frame against assimp's own,
// no angle jumping between frames, FBX's pivot helpers folded, mirrors kept,
// gimbal lock crossed, cameras' zoom and direction, lights, an embedded
// image, a rigid skin split onto its bone, and the losses reported.
#include "SourceReaderTestHelpers.h"

#include "tools/import/SourceReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {

using reader_test::AllWarnings;
using reader_test::Find;
using reader_test::Read;
using reader_test::Warned;

const std::string Samples = std::string(VELTRA_SAMPLES_DIR) + "/import/";

bool Exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

#define SAMPLE(name)                                                                                                   \
    const std::string path = Samples + name;                                                                           \
    if (!Exists(path))                                                                                                 \
        GTEST_SKIP() << path << " is absent";

int Count(const ImportScene &scene, ImportNodeKind kind)
{
    int count = 0;
    for (const ImportNode &node : scene.nodes)
        count += node.kind == kind ? 1 : 0;
    return count;
}

// The scene's shape every sample must have: parents first, a pose per
// frame, no helper of assimp's left; and a glTF read again with tinygltf.
void ExpectParentsFirst(const ImportScene &scene)
{
    EXPECT_FALSE(Warned(scene, "cannot be read again") || Warned(scene, "do not pair")) << AllWarnings(scene);
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        EXPECT_LT(scene.nodes[i].parent, static_cast<int>(i)) << scene.nodes[i].name;
        EXPECT_EQ(scene.nodes[i].poses.size(), static_cast<size_t>(scene.lastFrame - scene.firstFrame + 1));
        EXPECT_EQ(scene.nodes[i].name.find("$AssimpFbx$"), std::string::npos) << scene.nodes[i].name;
    }
}

Vector3 Normalized(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

float Dot(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Row r of an engine matrix: where the local axis r goes in the world.
Vector3 Row(const Matrix4 &m, int r)
{
    return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]};
}

// A camera or light node of the scene sits where assimp's node of its name
// is and looks (its +z) along the source's direction `look`, given in that
// node's space (right-handed, before the mirror), at every frame.
void ExpectViewLooksAlong(const std::string &path, const ImportScene &scene, int index, const aiVector3D &look)
{
    Assimp::Importer importer;
    const aiScene *source = importer.ReadFile(path, reader_test::ReaderFlags);
    ASSERT_NE(source, nullptr);
    const aiNode *node = source->mRootNode->FindNode(scene.nodes[index].name.c_str());
    ASSERT_NE(node, nullptr);
    for (int f = 0; f <= scene.lastFrame - scene.firstFrame; ++f) {
        const Matrix4 reference =
            reader_test::ReferenceWorld(*source, *node, (scene.firstFrame + f) / double(scene.framesPerSecond));
        const Matrix4 world = reader_test::WorldMatrices(scene, f)[index];
        // The mirror turns the local direction's z around too.
        const Vector3 expected = Normalized({look.x * reference.m[0] + look.y * reference.m[4] - look.z * reference.m[8],
                                             look.x * reference.m[1] + look.y * reference.m[5] - look.z * reference.m[9],
                                             look.x * reference.m[2] + look.y * reference.m[6] - look.z * reference.m[10]});
        EXPECT_GT(Dot(Normalized(Row(world, 2)), expected), 0.99999f) << scene.nodes[index].name << " frame " << f;
        const float size = std::max(1.0f, reader_test::LargestElement(reference));
        for (int i = 12; i < 15; ++i)
            EXPECT_NEAR(world.m[i], reference.m[i], 1e-4 * size) << scene.nodes[index].name << " frame " << f;
    }
}

TEST(SourceReaderSamples, BoxFbxFoldsItsGeometryHelpers)
{
    SAMPLE("box.fbx");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    ASSERT_EQ(scene.nodes.size(), 1u);
    EXPECT_EQ(scene.nodes[0].name, "root");
    EXPECT_EQ(scene.nodes[0].kind, ImportNodeKind::Mesh);
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].points.size(), 8u); // welded: the cube has no texture coordinates
    EXPECT_EQ(scene.meshes[0].triangles.size(), 12u);
    EXPECT_NEAR(scene.meshes[0].surfaces.at(0).color[0], 0.992157, 1e-5);
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 1);
}

TEST(SourceReaderSamples, PivotsFoldAndMirrorsSurvive)
{
    SAMPLE("cubes_with_mirroring_and_pivot.fbx");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    ASSERT_EQ(scene.nodes.size(), 4u);
    // Two nodes named Cube1, under different parents, both kept.
    const int first = Find(scene, "Cube1"), second = Find(scene, "Cube1", 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(scene.nodes[first].parent, Find(scene, "Cube2"));
    EXPECT_EQ(scene.nodes[second].parent, Find(scene, "Cube3"));
    const ImportPose &mirror = scene.nodes[Find(scene, "Cube2")].poses[0];
    EXPECT_LT(mirror.scale.x * mirror.scale.y * mirror.scale.z, 0);
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 4);
}

TEST(SourceReaderSamples, SpiderHasItsMeshesCameraAndLamp)
{
    SAMPLE("spider.fbx");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    EXPECT_EQ(Count(scene, ImportNodeKind::Mesh), 19);
    EXPECT_EQ(Count(scene, ImportNodeKind::Camera), 1);
    EXPECT_EQ(Count(scene, ImportNodeKind::Light), 1);
    const int camera = Find(scene, "Camera");
    ASSERT_GE(camera, 0);
    EXPECT_EQ(scene.camera, camera);
    // FBX keeps the horizontal field of view (0.857556) and the aspect (16:9).
    const double yfov = 2 * std::atan(std::tan(0.857556 / 2) / 1.77778);
    EXPECT_NEAR(scene.nodes[camera].zoom.at(0), 1 / std::tan(yfov / 2), 1e-3);
    ExpectViewLooksAlong(path, scene, camera, aiVector3D(1, 0, 0)); // FBX cameras look along +x
    // The textures were on another machine.
    EXPECT_TRUE(Warned(scene, "image drkwood2.jpg of material BeinTex: not found")) << AllWarnings(scene);
    EXPECT_TRUE(scene.images.empty());
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 19);
}

TEST(SourceReaderSamples, AnimatedSkeletonCrossesGimbalLockSmoothly)
{
    SAMPLE("animation_with_skeleton.fbx");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    EXPECT_EQ(scene.framesPerSecond, 24);
    EXPECT_EQ(scene.lastFrame, 20);
    EXPECT_LT(reader_test::LargestAngleStep(scene), 180.0f);
    const reader_test::WorldCheck check = reader_test::ExpectWorldsMatchAssimp(path, scene);
    EXPECT_TRUE(check.sawGimbal);
    EXPECT_GE(check.nodes, 17);
    // Bones at pitch -90: heading and bank stay where they were.
    for (const ImportNode &node : scene.nodes)
        for (size_t f = 1; f < node.poses.size(); ++f)
            if (std::fabs(std::fabs(node.poses[f].pitch) - 90) < 0.01f) {
                EXPECT_LT(std::fabs(node.poses[f].heading - node.poses[f - 1].heading), 10) << node.name << " " << f;
                EXPECT_LT(std::fabs(node.poses[f].bank - node.poses[f - 1].bank), 10) << node.name << " " << f;
            }
    EXPECT_TRUE(Warned(scene, "mesh Cube.001: skinned to 14 bones with blended weights")) << AllWarnings(scene);
    const int light = Find(scene, "Light");
    ASSERT_GE(light, 0);
    EXPECT_EQ(scene.nodes[light].kind, ImportNodeKind::Light);
    EXPECT_EQ(scene.camera, Find(scene, "Camera"));
    ExpectViewLooksAlong(path, scene, scene.camera, aiVector3D(1, 0, 0));
}

TEST(SourceReaderSamples, ARigidSkinFollowsItsBone)
{
    SAMPLE("box_nested_animation.dae");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    EXPECT_EQ(scene.framesPerSecond, 24); // COLLADA counts seconds
    EXPECT_EQ(scene.lastFrame, 40);
    EXPECT_FALSE(Warned(scene, "skinned")) << AllWarnings(scene);
    const int bone = Find(scene, "Armature_Bone");
    const int part = Find(scene, "Cube");
    ASSERT_GE(bone, 0);
    ASSERT_GE(part, 0);
    EXPECT_EQ(scene.nodes[part].kind, ImportNodeKind::Mesh);
    EXPECT_EQ(scene.nodes[part].parent, bone);
    EXPECT_EQ(Find(scene, "Cube", 1), -1); // the mesh's own node, left empty, is gone
    reader_test::ExpectWorldsMatchAssimp(path, scene, false, {"Cube"});

    // At every frame the part's points are where assimp's skinning puts
    // the mesh's vertices: the bone's world x its offset (the inverse bind
    // matrix) x the vertex. (This file's bind pose is not its nodes' rest
    // pose, so the box does not sit where the mesh's own node is.)
    Assimp::Importer importer;
    const aiScene *source = importer.ReadFile(path, reader_test::ReaderFlags);
    ASSERT_NE(source, nullptr);
    const aiNode *meshNode = source->mRootNode->FindNode("Cube");
    ASSERT_NE(meshNode, nullptr);
    const aiMesh *mesh = source->mMeshes[meshNode->mMeshes[0]];
    ASSERT_EQ(mesh->mNumBones, 1u);
    const aiNode *boneNode = source->mRootNode->FindNode(mesh->mBones[0]->mName);
    ASSERT_NE(boneNode, nullptr);
    const ImportMesh &points = scene.meshes.at(scene.nodes[part].mesh);
    EXPECT_EQ(points.triangles.size(), 12u);
    for (int f = 0; f <= scene.lastFrame; ++f) {
        const Matrix4 bone = reader_test::ReferenceWorld(*source, *boneNode, f / double(scene.framesPerSecond));
        std::vector<Vector3> skinned;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D inBone = mesh->mBones[0]->mOffsetMatrix * mesh->mVertices[v];
            skinned.push_back(TransformPoint({inBone.x, inBone.y, -inBone.z}, bone));
        }
        const Matrix4 world = reader_test::WorldMatrices(scene, f)[part];
        for (const ImportVec3 &p : points.points) {
            const Vector3 placed = TransformPoint({p.x, p.y, p.z}, world);
            float nearest = 1e9f;
            for (const Vector3 &q : skinned)
                nearest = std::min(nearest, std::hypot(placed.x - q.x, placed.y - q.y, placed.z - q.z));
            EXPECT_LT(nearest, 1e-4f) << "frame " << f;
        }
    }
}

TEST(SourceReaderSamples, ColladaLights)
{
    SAMPLE("lights.dae");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    EXPECT_TRUE(scene.meshes.empty()); // assimp's skeleton mesh is no mesh of the scene
    EXPECT_EQ(Count(scene, ImportNodeKind::Light), 5);
    EXPECT_EQ(scene.nodes.at(Find(scene, "Lamp")).light, ImportLightKind::Point);
    EXPECT_EQ(scene.nodes.at(Find(scene, "Sun")).light, ImportLightKind::Distant);
    const ImportNode &spot = scene.nodes.at(Find(scene, "Spot"));
    EXPECT_EQ(spot.light, ImportLightKind::Spot);
    EXPECT_NEAR(spot.coneAngle, 22.5, 1e-3); // half of COLLADA's 45-degree falloff angle
    EXPECT_NEAR(spot.intensity, 1, 1e-6);
    EXPECT_TRUE(Warned(scene, "light Hemi: an ambient light")) << AllWarnings(scene);
    // In world space, though the source has them under its (turned) root:
    // the engine would not turn a distant light with its parent.
    for (const ImportNode &node : scene.nodes) {
        if (node.kind == ImportNodeKind::Light) {
            EXPECT_EQ(node.parent, -1) << node.name;
        }
    }
    // COLLADA's lights shine along -z.
    ExpectViewLooksAlong(path, scene, Find(scene, "Sun"), aiVector3D(0, 0, -1));
    ExpectViewLooksAlong(path, scene, Find(scene, "Spot"), aiVector3D(0, 0, -1));
}

TEST(SourceReaderSamples, GltfCamerasZoomByTheirVerticalFieldOfView)
{
    SAMPLE("Cameras/Cameras.gltf");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    const int perspective = Find(scene, "nodes[1]");
    ASSERT_GE(perspective, 0);
    EXPECT_EQ(scene.camera, perspective);
    EXPECT_NEAR(scene.nodes[perspective].zoom.at(0), 1 / std::tan(0.35), 1e-5);
    EXPECT_TRUE(Warned(scene, "orthographic projection is lost")) << AllWarnings(scene);
    // glTF's cameras look along -z; assimp's copy of the node's translation
    // into the camera is not applied twice.
    ExpectViewLooksAlong(path, scene, perspective, aiVector3D(0, 0, -1));
    reader_test::ExpectWorldsMatchAssimp(path, scene, true);

    ReadOptions other;
    other.camera = "nodes[2]";
    EXPECT_EQ(Read(path, other).camera, Find(scene, "nodes[2]"));
}

TEST(SourceReaderSamples, AnEmbeddedPngIsDecoded)
{
    SAMPLE("BoxTextured.glb");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    ASSERT_EQ(scene.images.size(), 1u);
    const ImportImage &image = scene.images[0];
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    EXPECT_EQ(image.rgb.size(), static_cast<size_t>(image.width) * image.height * 3);
    EXPECT_FALSE(image.hadAlpha);
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].surfaces.at(0).image, 0);
    EXPECT_EQ(scene.meshes[0].uvs.size(), scene.meshes[0].points.size());
    EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 2);
}

TEST(SourceReaderSamples, TwoMorphTargetsAreReported)
{
    SAMPLE("AnimatedMorphCube/AnimatedMorphCube.gltf");
    const ImportScene scene = Read(path);
    ExpectParentsFirst(scene);
    EXPECT_EQ(scene.lastFrame, 101); // 4.2 seconds at 24 frames a second
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_TRUE(scene.meshes[0].morphTarget.empty());
    EXPECT_TRUE(Warned(scene, "mesh Cube: 2 morph targets; only the base shape is kept")) << AllWarnings(scene);
    reader_test::ExpectWorldsMatchAssimp(path, scene);
}

TEST(SourceReaderSamples, BlendedSkinsKeepTheirBindPose)
{
    {
        SAMPLE("simple_skin/simple_skin.gltf");
        const ImportScene scene = Read(path);
        ExpectParentsFirst(scene);
        EXPECT_TRUE(Warned(scene, "skinned to 2 bones with blended weights")) << AllWarnings(scene);
        EXPECT_EQ(scene.lastFrame, 132); // 5.5 seconds
        EXPECT_LT(reader_test::LargestAngleStep(scene), 180.0f);
        EXPECT_EQ(reader_test::ExpectWorldsMatchAssimp(path, scene).nodes, 3);
    }
    {
        SAMPLE("simple_skin/quad_skin.glb");
        const ImportScene scene = Read(path);
        ExpectParentsFirst(scene);
        EXPECT_TRUE(Warned(scene, "mesh Plane: skinned to 10 bones")) << AllWarnings(scene);
        reader_test::ExpectWorldsMatchAssimp(path, scene);
    }
}

} // namespace
