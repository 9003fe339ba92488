// A converted scene drawn by the engine on the real OpenGL device, headless:
// its frames are not blank, where the source moves they change, and its
// lights (the source's, or the default ones) shade its faces apart.
#include "support/PixelScene.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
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

// The brightness of a pixel, 0 to 765.
int Brightness(uint32_t pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// The scene text without its lights and with full ambient light: every
// surface at its own colour, unshaded.
std::string Unlit(const std::string &sceneText)
{
    std::istringstream lines(sceneText);
    std::string out;
    bool inLight = false;
    for (std::string line; std::getline(lines, line);) {
        inLight = line == "AddLight" || (inLight && !line.empty());
        if (inLight)
            continue;
        out += (line.rfind("AmbIntensity", 0) == 0 ? "AmbIntensity 1" : line) + "\n";
    }
    return out;
}

// The text of the block of the guide that follows the line given, up to
// its line "EOF".
std::string GuideBlock(const std::string &guide, const std::string &opening)
{
    const size_t start = guide.find(opening + "\n");
    if (start == std::string::npos)
        return "";
    const size_t begin = start + opening.size() + 1;
    const size_t end = guide.find("\nEOF\n", begin);
    return end == std::string::npos ? "" : guide.substr(begin, end + 1 - begin);
}

std::string DecodeBase64(const std::string &text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t value = digits.find(c);
        if (value == std::string::npos)
            continue; // line breaks and padding
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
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

TEST(ImportRender, WithoutLightsTheDefaultOnesShadeTheFacesApart)
{
    TempDir work;
    WriteFile(work.file("cube.obj"), std::string(kCube));
    const Converted converted = Convert(work.file("cube.obj"), work);
    ASSERT_FALSE(converted.sceneText.empty());
    PixelScene scene(converted.sceneText, converted.files);
    int darkest = 765, brightest = 0;
    for (uint32_t pixel : scene.Render(0))
        if ((pixel & 0x00FFFFFFu) != 0) {
            darkest = std::min(darkest, Brightness(pixel));
            brightest = std::max(brightest, Brightness(pixel));
        }
    // Three faces in view, each lit apart: not one flat silhouette.
    EXPECT_GT(brightest - darkest, 60) << "darkest " << darkest << ", brightest " << brightest;
}

TEST(ImportRender, TheFirstDemosSceneShowsLitShapes)
{
    // docs/first-demo.md's export, converted as the guide converts it and
    // drawn from its camera: the light shades the cube, so its brightness
    // against the unlit image (every texel at its own colour) differs
    // across the cube, not one factor for all of it.
    const std::vector<uint8_t> text = ReadFile(std::string(VELTRA_SOURCE_DIR) + "/docs/first-demo.md");
    const std::string guide(text.begin(), text.end());
    TempDir work;
    fs::create_directory(work.file("blender"));
    const std::string gltf = GuideBlock(guide, "cat > blender/cube.gltf <<'EOF'");
    const std::string buffer = DecodeBase64(GuideBlock(guide, "base64 -d > blender/cube.bin <<'EOF'"));
    const std::string image = DecodeBase64(GuideBlock(guide, "base64 -d > blender/glow.png <<'EOF'"));
    ASSERT_FALSE(gltf.empty() || buffer.empty() || image.empty()) << "the guide's export blocks";
    WriteFile(work.file("blender/cube.gltf"), gltf);
    WriteFile(work.file("blender/cube.bin"), buffer);
    WriteFile(work.file("blender/glow.png"), image);
    const Converted converted = Convert(work.file("blender/cube.gltf"), work);
    ASSERT_FALSE(converted.sceneText.empty());
    const std::vector<uint32_t> lit = PixelScene(converted.sceneText, converted.files).Render(0);
    const std::vector<uint32_t> unlit = PixelScene(Unlit(converted.sceneText), converted.files).Render(0);
    ASSERT_EQ(lit.size(), unlit.size());
    double lowest = 1e9, highest = 0;
    size_t compared = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
        if (Brightness(unlit[i]) < 60)
            continue; // background, or too dark a texel to compare
        const double factor = static_cast<double>(Brightness(lit[i])) / Brightness(unlit[i]);
        lowest = std::min(lowest, factor);
        highest = std::max(highest, factor);
        ++compared;
    }
    EXPECT_GT(compared, 200u) << "the cube fills part of the view";
    EXPECT_GT(highest - lowest, 0.15) << "lit at " << lowest << " to " << highest << " of the unlit brightness";
    EXPECT_GT(highest, 0.3) << "the light reaches the cube";
}

#endif
