// A converted scene drawn by the engine on the real OpenGL device, headless:
// its frames are not blank, and where the source moves, they change.
#include "support/PixelScene.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#ifdef IMPORT_PROGRAM

namespace {

constexpr char kCube[] = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                         "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                         "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n";

// The converted files of a source: the scene's text apart, the rest as data
// files for the engine.
struct Converted {
    std::string sceneText;
    std::vector<DataFile> files;
};

Converted Convert(const std::string &source, const TempDir &work)
{
    const std::string output = work.file("out");
    const ProgramRun run = RunProgram({IMPORT_PROGRAM, source, output});
    EXPECT_EQ(run.status, 0) << run.err;
    Converted converted;
    if (!fs::exists(output))
        return converted;
    for (const fs::directory_entry &entry : fs::directory_iterator(output)) {
        const std::vector<uint8_t> bytes = ReadFile(entry.path().string());
        if (entry.path().extension() == ".lws")
            converted.sceneText.assign(bytes.begin(), bytes.end());
        else
            converted.files.push_back({entry.path().filename().string(), bytes});
    }
    return converted;
}

size_t LitPixels(const std::vector<uint32_t> &pixels)
{
    return static_cast<size_t>(
        std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) { return (pixel & 0x00FFFFFFu) != 0; }));
}

} // namespace

TEST(ImportRender, AConvertedObjIsSeenByTheDefaultCamera)
{
    TempDir work;
    WriteFile(work.file("cube.obj"), std::string(kCube));
    const Converted converted = Convert(work.file("cube.obj"), work);
    ASSERT_FALSE(converted.sceneText.empty());
    PixelScene scene(converted.sceneText, converted.files);
    EXPECT_GT(LitPixels(scene.Render(0)), 64u) << "the default camera sees the cube";
}

TEST(ImportRender, ConvertedSamplesDrawFramesThatAreNotBlank)
{
    const std::string samples = std::string(VELTRA_SAMPLES_DIR) + "/import/";
    struct Case {
        const char *source;
        bool moves; // the morph cube's two targets are not kept: it stands still
    };
    for (const auto &[source, moves] : {Case{"BoxTextured.glb", false}, Case{"box_nested_animation.dae", true},
                                        Case{"AnimatedMorphCube/AnimatedMorphCube.gltf", false}}) {
        if (!fs::exists(samples + source)) {
            std::printf("skipped %s: not in the samples\n", source);
            continue;
        }
        TempDir work;
        const Converted converted = Convert(samples + source, work);
        ASSERT_FALSE(converted.sceneText.empty()) << source;
        PixelScene scene(converted.sceneText, converted.files);
        const float last = static_cast<float>(scene.scene->lastFrame);
        const std::vector<uint32_t> first = scene.Render(0);
        const std::vector<uint32_t> halfway = scene.Render(last / 2);
        EXPECT_GT(LitPixels(first), 64u) << source << " at its first frame";
        EXPECT_GT(LitPixels(halfway), 64u) << source << " halfway";
        if (moves) {
            EXPECT_NE(first, halfway) << source << " moves";
        }
    }
}

#endif
