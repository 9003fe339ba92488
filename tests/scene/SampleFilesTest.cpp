// Real LightWave files made by others, loaded as a new user would: every one
// is outside what the engine reads, and each is refused cleanly.
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/SceneLoader.h"

#include "support/MessagePatterns.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The samples' folder comes from a macro that must be defined when this file is compiled.
const std::string kSamples = VELTRA_SAMPLES_DIR;

std::string Sample(const std::string &path)
{
    return kSamples + "/" + path;
}

// The bytes are taken as they are, so the sample's own line endings reach the scene loader
// unchanged.
std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SampleFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests skip rather than fail when either sample folder is missing.
        if (!std::filesystem::is_directory(kSamples + "/lwo") || !std::filesystem::is_directory(kSamples + "/lws"))
            GTEST_SKIP() << "no sample files at " << kSamples;
    }
};

} // namespace

TEST_F(SampleFiles, ObjectsOfPolygonsBeyondTrianglesEndTheProcessNamingTheFile)
{
    for (const char *name : {"ConcavePolygon.lwo", "sphere_with_mat_gloss_10pc.lwo", "box0.5.lwo"}) {
        SCOPED_TRACE(name);
        // No in-memory files are given; the loader is handed the sample's full path instead.
        SceneData data(DataAccess::PlainFiles, {});
        const std::string path = Sample(std::string("lwo/") + name);
        ObjectNode node;
        EXPECT_EXIT(LoadObjectFile(node, path.c_str()), testing::ExitedWithCode(1), "^Error: " + Literal(path) + "\n$");
    }
}

// simple_cube.lwo is of the later format, and the loader answers with a result code rather than
// ending the process.
TEST_F(SampleFiles, ObjectOfTheLaterFormatIsABadFile)
{
    SceneData data(DataAccess::PlainFiles, {});
    ObjectNode node;
    EXPECT_EQ(LoadObjectFile(node, Sample("lwo/simple_cube.lwo").c_str()), kObjectBadFormat);
}

TEST_F(SampleFiles, ScenesNamingTheObjectsStopAtTheirNames)
{
    struct Case {
        const char *object;
        std::string expected;
    };
    const Case cases[] = {
        {"ConcavePolygon.lwo", Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
        {"sphere_with_mat_gloss_10pc.lwo", Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
        {"simple_cube.lwo", Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
        // Only three characters after the first dot count: "box0.5.l" is asked for.
        {"box0.5.lwo", Notices({"Error: LWO Loading Error", "Error: No File"})},
    };
    // The scene names the object under "Objects\", while the data holds it under its bare name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        SceneData data(DataAccess::PlainFiles,
                       {TextFile("scene.lws", SceneHeader() + ObjectBlock(std::string("Objects\\") + c.object) + CameraBlock()),
                        {c.object, ReadFile(Sample(std::string("lwo/") + c.object))}});
        void *handle = nullptr;
        // The process ends before the handle could be filled, so it is never read.
        EXPECT_EXIT(LoadScene(&handle, "scene.lws"), testing::ExitedWithCode(1), c.expected);
    }
}

TEST_F(SampleFiles, ScenesStopAtTheirObjectsName)
{
    // Both sample scenes name simple_cube.lwo, whose name is too long for the 8+3 check.
    for (const char *name : {"move_x.lws", "move_x_oldformat_56.lws"}) {
        SCOPED_TRACE(name);
        SceneData data(DataAccess::PlainFiles, {});
        const std::string path = Sample(std::string("lws/") + name);
        void *handle = nullptr;
        EXPECT_EXIT(LoadScene(&handle, path.c_str()), testing::ExitedWithCode(1),
                    Notices({"Error: LWO Name Too Long (Must Be 8+3)"}));
    }
}

TEST_F(SampleFiles, ScenesWithTheObjectRenamedStopAtTheirMotions)
{
    // A user who shortens the object's name gets one step further.
    struct Case {
        const char *scene;
        std::string expected;
    };
    const Case cases[] = {
        // The later scene format keeps each channel in a block of its own.
        {"move_x.lws", Notices({"Error: Motion Files Not Supported"})},
        // The older one reads, and the object it names is of the later format.
        {"move_x_oldformat_56.lws", Notices({"Error: LWO Loading Error", "Error: Bad File Format"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        // "cube.lwo" fits the 8+3 limit, so the scene gets past the name check; the same sample
        // bytes are served under the new name.
        const std::string text = Replace(ReadText(Sample(std::string("lws/") + c.scene)), "simple_cube.lwo", "cube.lwo");
        SceneData data(DataAccess::PlainFiles,
                       {TextFile("scene.lws", text), {"cube.lwo", ReadFile(Sample("lwo/simple_cube.lwo"))}});
        void *handle = nullptr;
        EXPECT_EXIT(LoadScene(&handle, "scene.lws"), testing::ExitedWithCode(1), c.expected);
    }
}
