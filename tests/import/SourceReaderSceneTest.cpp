// The reader on scenes made in memory (ReadLoadedSource), for what no
// exporter writes but a damaged file may hand over: keys at huge or
// infinite times, faces naming points the mesh does not have; and skins
// whose polygons span two bones.
#include "tools/import/SourceReader.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Warned(const ImportScene &scene, const std::string &part)
{
    for (const std::string &line : scene.warnings)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// A scene of a root named "Root" with one child, "a".
std::unique_ptr<aiScene> SceneWithANode()
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("Root");
    aiNode *child = new aiNode("a");
    child->mParent = scene->mRootNode;
    scene->mRootNode->mNumChildren = 1;
    scene->mRootNode->mChildren = new aiNode *[1]{child};
    return scene;
}

// One animation of node "a": position keys at the times given, the key
// at time t at (1, 2, 3) x (t + 1).
void AddKeys(aiScene &scene, const std::vector<double> &ticks, double ticksPerSecond, double duration = 0)
{
    auto *channel = new aiNodeAnim();
    channel->mNodeName = aiString(std::string("a"));
    channel->mNumPositionKeys = static_cast<unsigned>(ticks.size());
    channel->mPositionKeys = new aiVectorKey[ticks.size()];
    for (size_t k = 0; k < ticks.size(); ++k)
        channel->mPositionKeys[k] = aiVectorKey(ticks[k], aiVector3D(1, 2, 3) * static_cast<float>(k + 1));
    auto *animation = new aiAnimation();
    animation->mTicksPerSecond = ticksPerSecond;
    animation->mDuration = duration;
    animation->mNumChannels = 1;
    animation->mChannels = new aiNodeAnim *[1]{channel};
    scene.mNumAnimations = 1;
    scene.mAnimations = new aiAnimation *[1]{animation};
}

// A mesh on node "a" with the faces and points given.
void AddMesh(aiScene &scene, const std::vector<std::vector<unsigned>> &faces,
             const std::vector<aiVector3D> &points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
{
    auto *mesh = new aiMesh();
    mesh->mNumVertices = static_cast<unsigned>(points.size());
    mesh->mVertices = new aiVector3D[points.size()];
    std::copy(points.begin(), points.end(), mesh->mVertices);
    mesh->mNumFaces = static_cast<unsigned>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f) {
        mesh->mFaces[f].mNumIndices = static_cast<unsigned>(faces[f].size());
        mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
        std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
    }
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh *[1]{mesh};
    aiNode *node = scene.mRootNode->mChildren[0];
    node->mNumMeshes = 1;
    node->mMeshes = new unsigned[1]{0};
}

// Bones for every point of the scene's mesh, each with full weight: "Root"
// for the points of rootPoints, "a" for the others.
void AddRigidBones(aiScene &scene, const std::vector<unsigned> &rootPoints = {0, 1})
{
    aiMesh &mesh = *scene.mMeshes[0];
    auto bone = [](const char *name, std::vector<unsigned> points) {
        auto *b = new aiBone();
        b->mName = aiString(std::string(name));
        b->mNumWeights = static_cast<unsigned>(points.size());
        b->mWeights = new aiVertexWeight[points.size()];
        for (size_t i = 0; i < points.size(); ++i)
            b->mWeights[i] = aiVertexWeight(points[i], 1.0f);
        return b;
    };
    mesh.mNumBones = 2;
    std::vector<unsigned> others;
    for (unsigned p = 0; p < mesh.mNumVertices; ++p)
        if (std::find(rootPoints.begin(), rootPoints.end(), p) == rootPoints.end())
            others.push_back(p);
    mesh.mBones = new aiBone *[2]{bone("Root", rootPoints), bone("a", others)};
}

ImportScene Read(const aiScene &source, int frameLimit = ReadOptions().frameLimit)
{
    ReadOptions options;
    options.frameLimit = frameLimit;
    ImportScene scene;
    ReadLoadedSource(source, "scene.fbx", options, scene);
    return scene;
}

struct LongKeyCase {
    const char *what;
    double ticks;
    double ticksPerSecond;
};

class SourceReaderLongKey : public ::testing::TestWithParam<LongKeyCase> {};

TEST_P(SourceReaderLongKey, CutsTheFrameRangeAtTheLimitWithAWarning)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddKeys(*source, {GetParam().ticks}, GetParam().ticksPerSecond);
    const ImportScene scene = Read(*source, 100);
    EXPECT_EQ(scene.lastFrame, 99);
    EXPECT_TRUE(Warned(scene, "only its first 100 frames are kept"));
    ASSERT_FALSE(scene.nodes.empty());
    EXPECT_EQ(scene.nodes[0].poses.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Times, SourceReaderLongKey,
    ::testing::Values(LongKeyCase{"JustPastTheLimit", 101, 24}, LongKeyCase{"PastAnyInt", 1e30, 24},
                      LongKeyCase{"Infinite", std::numeric_limits<double>::infinity(), 24}),
    [](const ::testing::TestParamInfo<LongKeyCase> &info) { return std::string(info.param.what); });

TEST(SourceReaderScene, AnAnimationWithinTheLimitKeepsEveryFrame)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddKeys(*source, {48}, 24);
    const ImportScene scene = Read(*source, 100);
    EXPECT_EQ(scene.lastFrame, 48);
    EXPECT_FALSE(Warned(scene, "frames are kept"));
}

// Between a key and one at a NaN time no interpolation holds: the key
// before holds, and nothing past the two keys is read.
TEST(SourceReaderScene, AKeyAtANaNTimeLeavesTheKeyBeforeHolding)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddKeys(*source, {0, std::numeric_limits<double>::quiet_NaN()}, 24, 48);
    const ImportScene scene = Read(*source);
    ASSERT_EQ(scene.lastFrame, 48);
    ASSERT_EQ(scene.nodes.size(), 1u);
    for (const ImportPose &pose : scene.nodes[0].poses) {
        EXPECT_FLOAT_EQ(pose.position.x, 1);
        EXPECT_FLOAT_EQ(pose.position.y, 2);
        EXPECT_FLOAT_EQ(pose.position.z, -3);
    }
}

TEST(SourceReaderScene, TrianglesNamingMissingPointsAreLeftOutWithAWarning)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddMesh(*source, {{0, 1, 2}, {0, 1, 3}, {7, 0, 1}});
    const ImportScene scene = Read(*source);
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].triangles.size(), 1u);
    EXPECT_EQ(scene.meshes[0].points.size(), 3u);
    EXPECT_TRUE(Warned(scene, "2 faces name points it does not have"));
}

TEST(SourceReaderScene, ARigidSkinWithATriangleNamingAMissingPointStaysWhole)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddMesh(*source, {{0, 1, 2}, {5, 1, 2}});
    AddRigidBones(*source);
    const ImportScene scene = Read(*source);
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].triangles.size(), 1u);
    EXPECT_TRUE(Warned(scene, "1 faces name points it does not have"));
}

// A polygon whose last corner follows another bone than the rest moves with
// neither: the skin is not rigid.
TEST(SourceReaderScene, APolygonOnTwoBonesKeepsTheBindPose)
{
    std::unique_ptr<aiScene> source = SceneWithANode();
    AddMesh(*source, {{0, 1, 2, 3}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    AddRigidBones(*source, {0, 1, 2});
    const ImportScene scene = Read(*source);
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].triangles.size(), 2u);
    EXPECT_TRUE(Warned(scene, "only its bind pose is kept"));
}

} // namespace
