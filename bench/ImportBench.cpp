// The importer's conversion time for a large animated scene: 100 nodes under
// one root, each with a mesh of 1,000 triangles (100,000 in all) and a motion
// of its own keyed at every one of 1,000 frames, made with assimp's own
// structures and exported by assimp as binary glTF, then read and written by
// veltra-import's reader and writers (the files stay in memory). One
// iteration is one whole conversion.
//
// The scene writer's key reduction alone on the longest motions the importer
// takes (36,000 frames): one node whose every frame needs checking, written
// to a scene file in memory. One iteration is one scene file.
#include "tools/import/SceneWriter.h"
#include "tools/import/SourceReader.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr unsigned kNodes = 100;
constexpr unsigned kTrianglesPerMesh = 1000;
constexpr unsigned kFrames = 1000;
constexpr double kFramesPerSecond = 24.0;

// A strip of triangles over a wavy sheet: points 2 by (triangles / 2 + 1).
aiMesh *MakeMesh()
{
    auto *mesh = new aiMesh();
    const unsigned columns = kTrianglesPerMesh / 2 + 1;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 2 * columns;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned i = 0; i < columns; ++i) {
        const float x = static_cast<float>(i) * 0.01f;
        mesh->mVertices[2 * i] = aiVector3D(x, std::sin(x * 7.0f), 0.0f);
        mesh->mVertices[2 * i + 1] = aiVector3D(x, std::sin(x * 7.0f), 0.1f);
    }
    mesh->mNumFaces = kTrianglesPerMesh;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned t = 0; t < kTrianglesPerMesh; ++t) {
        const unsigned base = 2 * (t / 2);
        aiFace &face = mesh->mFaces[t];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        const unsigned corners[2][3] = {{base, base + 1, base + 2}, {base + 1, base + 3, base + 2}};
        for (int c = 0; c < 3; ++c)
            face.mIndices[c] = corners[t % 2][c];
    }
    return mesh;
}

// Node n turns about its own axis and bobs up and down, keyed at every frame.
aiNodeAnim *MakeChannel(unsigned n)
{
    auto *channel = new aiNodeAnim();
    channel->mNodeName = aiString("node" + std::to_string(n));
    channel->mNumPositionKeys = kFrames;
    channel->mNumRotationKeys = kFrames;
    channel->mPositionKeys = new aiVectorKey[kFrames];
    channel->mRotationKeys = new aiQuatKey[kFrames];
    for (unsigned f = 0; f < kFrames; ++f) {
        const double time = f / kFramesPerSecond;
        const float phase = static_cast<float>(f) * 0.05f + static_cast<float>(n);
        channel->mPositionKeys[f] = aiVectorKey(time, aiVector3D(static_cast<float>(n % 10) * 3.0f,
                                                                 std::sin(phase), static_cast<float>(n / 10) * 3.0f));
        channel->mRotationKeys[f] = aiQuatKey(time, aiQuaternion(aiVector3D(0, 1, 0), phase));
    }
    return channel;
}

std::unique_ptr<aiScene> MakeScene()
{
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial *[1]{new aiMaterial()};
    scene->mNumMeshes = kNodes;
    scene->mMeshes = new aiMesh *[kNodes];
    scene->mRootNode->mNumChildren = kNodes;
    scene->mRootNode->mChildren = new aiNode *[kNodes];
    auto *animation = new aiAnimation();
    animation->mTicksPerSecond = 1.0; // keys in seconds
    animation->mDuration = (kFrames - 1) / kFramesPerSecond;
    animation->mNumChannels = kNodes;
    animation->mChannels = new aiNodeAnim *[kNodes];
    for (unsigned n = 0; n < kNodes; ++n) {
        scene->mMeshes[n] = MakeMesh();
        auto *node = new aiNode("node" + std::to_string(n));
        node->mParent = scene->mRootNode;
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{n};
        scene->mRootNode->mChildren[n] = node;
        animation->mChannels[n] = MakeChannel(n);
    }
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation *[1]{animation};
    return scene;
}

// The scene as a .glb file in a temporary folder, made once and removed
// when the program ends.
class SourceFile {
public:
    SourceFile()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "veltra-import-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr)
            return;
        folder_ = folder;
        Assimp::Exporter exporter;
        const std::unique_ptr<aiScene> scene = MakeScene();
        if (exporter.Export(scene.get(), "glb2", folder + "/sheets.glb") != AI_SUCCESS)
            std::fprintf(stderr, "import bench: %s\n", exporter.GetErrorString());
        else
            path_ = folder + "/sheets.glb";
    }
    ~SourceFile()
    {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    const std::string &path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

void ConvertLargeAnimatedScene(benchmark::State &state)
{
    static const SourceFile file;
    const std::string &source = file.path();
    if (source.empty()) {
        state.SkipWithError("the source scene could not be made");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        ImportScene scene;
        std::string error;
        if (!ReadSource(source, ReadOptions{}, scene, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<WrittenFile> files;
        std::vector<std::string> warnings;
        WriteImport(scene, "sheets.lws", files, warnings);
        bytes = 0;
        for (const WrittenFile &file : files)
            bytes += file.data.size();
        benchmark::DoNotOptimize(files.data());
    }
    state.counters["written_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ConvertLargeAnimatedScene)->Unit(benchmark::kSecond)->Iterations(3);

// The importer's frame limit.
constexpr int kLongMotionFrames = 36000;

// One null with the given pose at every frame, and a second one holding
// still at (1, 1, 1) so that the scene's size, and with it the position
// tolerance, does not depend on the motion (about 1.7e-4).
ImportScene LongMotionScene(ImportPose (*poseAt)(int frame, std::mt19937 &random))
{
    ImportScene scene;
    scene.lastFrame = kLongMotionFrames - 1;
    ImportNode moving;
    moving.name = "moving";
    std::mt19937 random(1);
    for (int f = 0; f < kLongMotionFrames; ++f)
        moving.poses.push_back(poseAt(f, random));
    ImportNode corner;
    corner.name = "corner";
    corner.poses.push_back({});
    corner.poses.back().position = {1, 1, 1};
    scene.nodes = {moving, corner};
    return scene;
}

void WriteLongMotion(benchmark::State &state, ImportPose (*poseAt)(int frame, std::mt19937 &random))
{
    const ImportScene scene = LongMotionScene(poseAt);
    SceneLayout layout;
    for (auto _ : state) {
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(WriteScene(scene, {}, warnings, &layout));
    }
    state.counters["keys"] = layout.nodes.empty() ? 0.0 : layout.nodes.front().keys;
}

// x jitters by up to twice the position tolerance at every frame.
void WriteJitteringMotion(benchmark::State &state)
{
    WriteLongMotion(state, [](int, std::mt19937 &random) {
        ImportPose pose;
        pose.position.x = 0.5f + std::uniform_real_distribution<float>(-3.4e-4f, 3.4e-4f)(random);
        return pose;
    });
}
BENCHMARK(WriteJitteringMotion)->Unit(benchmark::kMillisecond);

// A node turning 97.3 degrees a frame: its continuous heading grows past
// three million degrees, where single precision steps by a quarter degree,
// far above the 0.01-degree tolerance, so that the values the engine
// interpolates miss frames the exact values would not.
void WriteSpinningMotion(benchmark::State &state)
{
    WriteLongMotion(state, [](int frame, std::mt19937 &) {
        ImportPose pose;
        pose.heading = std::fmod(static_cast<float>(frame) * 97.3f, 360.0f) - 180.0f;
        return pose;
    });
}
BENCHMARK(WriteSpinningMotion)->Unit(benchmark::kMillisecond);

} // namespace
