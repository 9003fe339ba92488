// The demo's hand-written LightWave scenes loaded by the engine with the
// generated objects: every object file is found, every parent, target and
// morph target resolves, and the cameras and lights the demo drives exist.
#include "tools/democontent/DemoObjects.h"
#include "tools/democontent/LwobEncoder.h"

#include "scene/SceneLoader.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace democontent;

// The expected number of cameras, lights and objects in one scene file.
struct SceneCase {
    const char *file;
    int cameras;
    int lights;
    int objects;
};

std::string ReadSceneText(const std::string &name)
{
    // A missing file gives an empty string, which the test stops on before loading.
    std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/examples/demo/content/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<DataFile> ObjectFiles()
{
    // Each generated object is encoded under its file name, so the scene's references to objects
    // resolve against these files.
    std::vector<DataFile> files;
    for (const NamedMesh &object : DemoObjects())
        files.push_back({object.fileName, EncodeLwob(object.mesh)});
    return files;
}

class DemoScene : public testing::TestWithParam<SceneCase> {};

} // namespace

TEST_P(DemoScene, LoadsWithTheGeneratedObjects)
{
    std::string text = ReadSceneText(GetParam().file);
    ASSERT_FALSE(text.empty()) << GetParam().file;
    std::vector<DataFile> files = ObjectFiles();
    // The scene itself goes in beside the objects, so the loader finds all of them the same way.
    files.push_back(TextFile(GetParam().file, text));
    SceneData data(DataAccess::PlainFiles, files);

    void *handle = nullptr;
    // LoadScene fills handle with the scene; it stays null when loading fails, which the assertion
    // below catches.
    LoadScene(&handle, GetParam().file);
    auto *scene = static_cast<Scene *>(handle);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->framesPerSecond, 30.0f);
    int cameras = 0, lights = 0, objects = 0;
    for (SceneNode *node = scene->firstNode; node != nullptr; node = node->next) {
        if (auto *object = NodeAs<ObjectNode>(node)) {
            ++objects;
            // A node with a nonzero parent index must have had its parent found, and one without
            // must have none.
            EXPECT_EQ(object->parentIndex != 0, object->parent != nullptr);
            if (object->morphing != 0) {
                ASSERT_NE(object->morphTarget, nullptr);
                // A morph target must have exactly as many vertices as the object that morphs into
                // it.
                EXPECT_EQ(NodeAs<ObjectNode>(object->morphTarget)->vertexCount, object->vertexCount);
            }
        } else if (auto *camera = NodeAs<CameraNode>(node)) {
            ++cameras;
            EXPECT_NE(camera->target, nullptr) << "every camera of the demo looks at something";
        } else if (auto *light = NodeAs<LightNode>(node)) {
            ++lights;
            // Light types below 2; the message names them as distant and point lights.
            EXPECT_LT(light->lightType, 2) << "distant and point lights";
        }
    }
    EXPECT_EQ(cameras, GetParam().cameras);
    EXPECT_EQ(lights, GetParam().lights);
    // The scene's own light count must agree with the light nodes walked above.
    EXPECT_EQ(scene->lightCount, GetParam().lights);
    EXPECT_EQ(objects, GetParam().objects);
    FreeScene(scene);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DemoScene,
                         testing::Values(SceneCase{"intro.lws", 2, 3, 6}, SceneCase{"morph.lws", 2, 4, 10},
                                         SceneCase{"logo.lws", 3, 3, 10}, SceneCase{"screens.lws", 2, 2, 8}),
                         [](const testing::TestParamInfo<SceneCase> &info) {
                             // Test names come from the file name up to its first dot: "intro.lws"
                             // becomes "intro".
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });
