// Writes the seed inputs of every fuzz target, made with the test fixture
// writers: small valid files of each kind, each exercising a different part
// of its reader. Run by hand when the seeds should change:
//
//     build/default/fuzz/seeds/veltra_fuzz_seeds fuzz/corpus
//
// Every seed is named seed-<what>, so that inputs the fuzzer adds later sit
// beside them.
#include "platform/win/SettingsFile.h"
#include "scene/Motion.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/ModuleWriter.h"
#include "support/SceneScript.h"
#include "tools/vdisk/ArchiveWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path outputFolder;

void Write(const std::string &target, const std::string &what, const std::vector<uint8_t> &bytes)
{
    std::filesystem::path folder = outputFolder / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("seed-" + what), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> BytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

// ------------------------------------------------------------------ objects

Bytes TexturedObject()
{
    return LwobFile({PointsChunk({{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 2, 1}}),
                     SurfaceNamesChunk({"Stone", "Glow"}),
                     PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}, {{2, 3, 4}, 2}}),
                     Chunk("CRVS", {}),
                     SurfaceChunk("Stone", {ColorSubChunk(128, 128, 128), WordSubChunk("FLAG", 4),
                                            NameSubChunk("CTEX", "Planar Image Map"), WordSubChunk("TFLG", 4),
                                            VectorSubChunk("TSIZ", 2, 1, 1), VectorSubChunk("TCTR", 0, 0.5f, 0),
                                            NameSubChunk("TIMG", "Images\\stone.jpg"), FloatSubChunk("TOPC", 0.5f)}),
                     SurfaceChunk("Glow", {NameSubChunk("LTEX", "Cylindrical Image Map"), WordSubChunk("TFLG", 2),
                                           VectorSubChunk("TSIZ", 1, 1, 1), FloatSubChunk("TFP0", 1),
                                           NameSubChunk("TIMG", "glow.jpg"), SubChunk("VDIF", {0, 0})})});
}

Bytes SphericalObject()
{
    return LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"Ball"}),
                     PolygonsChunk({{{0, 1, 2}, 1}}), Chunk("PCHS", {1, 2, 3}),
                     SurfaceChunk("Ball", {NameSubChunk("CTEX", "Spherical Image Map"), WordSubChunk("TFLG", 1),
                                           FloatSubChunk("TFP1", 2), NameSubChunk("TIMG", "ball.jpg")})});
}

void ObjectSeeds()
{
    Write("object", "square", SquareObject());
    Write("object", "textured", TexturedObject());
    Write("object", "spherical", SphericalObject());
}

// ------------------------------------------------------------------ scenes

std::string RichScene()
{
    std::string scene = SceneHeader();
    scene += "FirstFrame 1\nLastFrame 60\nFrameStep 1\nFramesPerSecond 30\n\n";
    scene += "LoadObject Objects\\Square.lwo\n" +
             MotionBlock("ObjectMotion (unnamed)", {PoseKey(0, 0, 0, 0), PoseKey(30, 1, 2, 3), PoseKey(60, 0, 0, 0)}) +
             "EndBehavior 2\nPivotPoint 0 0.5 0\n\n";
    scene += ObjectBlock("Objects\\Textured.lwo", "ParentObject 1\n");
    scene += ObjectBlock("Ball.lwo", EnvelopeBlock("Metamorph", {{0, 0}, {1, 30}}, 2) + "MorphTarget 4\n");
    scene += ObjectBlock("Ball.lwo");
    scene += NullBlock("Pivot", "ParentObject 2\n");
    scene += "AmbientColor 255 255 255\nAmbIntensity 0.25\n\n";
    scene += LightBlock("Lamp", "LightColor 255 128 0\n" + EnvelopeBlock("LgtIntensity", {{0, 0}, {1.5f, 60}}, 2) +
                                    "LightType 1\nLightRange 25\nLensFlare 1\nFlareIntensity 0.5\nFlareRingSize 2.5\n");
    scene += LightBlock("Spot", "TargetObject 1\nLightType 2\nConeAngle 30\nEdgeAngle 5\n");
    scene += CameraBlock("TargetObject 5\n" + EnvelopeBlock("ZoomFactor", {{3.2f, 0}, {1.6f, 60}}, 1));
    return scene;
}

std::string Part(const std::string &name, const Bytes &bytes)
{
    return "\n==> " + name + "\n" + std::string(bytes.begin(), bytes.end());
}

void SceneSeeds()
{
    Write("scene", "one-object", BytesOf(SceneHeader() + ObjectBlock("square.lwo") + CameraBlock() +
                                         Part("square.lwo", SquareObject())));
    std::string objects =
        Part("Square.lwo", SquareObject()) + Part("Textured.lwo", TexturedObject()) + Part("Ball.lwo", SphericalObject());
    Write("scene", "rich", BytesOf(RichScene() + objects));
    Write("scene", "rich-crlf", BytesOf(WithCrLf(RichScene()) + objects));
}

// ------------------------------------------------------------------ archives

void ArchiveSeeds()
{
    std::vector<ArchiveMember> members = {
        {"scene.lws", BytesOf(SceneHeader() + ObjectBlock("square.lwo") + CameraBlock()), false},
        {"square.lwo", SquareObject(), false},
        {"wood.jpg", MakeJpeg(16, 16, JpegKind::Baseline, 200, 100, 50), false},
    };
    Write("archive", "stored", BuildArchive(members));
    for (ArchiveMember &member : members)
        member.compress = true;
    Write("archive", "compressed", BuildArchive(members));
    members[1].compress = false;
    members.push_back({"scene.lws.old", BytesOf("LWSC\r\n1\r\n\r\nFirstFrame 1\r\n"), true});
    members.push_back({"empty", {}, false});
    Write("archive", "mixed", BuildArchive(members));
}

// ------------------------------------------------------------------ keyframes

void Append(std::vector<uint8_t> &bytes, const void *value, size_t size)
{
    const auto *first = static_cast<const uint8_t *>(value);
    bytes.insert(bytes.end(), first, first + size);
}

template <typename T>
void Append(std::vector<uint8_t> &bytes, T value)
{
    Append(bytes, &value, sizeof value);
}

// The layout the keyframes target reads: end behaviour, key count, eight
// frames to evaluate, then per key nine values, tension, continuity, bias,
// a linear flag and the frame.
std::vector<uint8_t> Track(int16_t endBehavior, const std::vector<SceneKey> &keys, const std::vector<float> &frames)
{
    std::vector<uint8_t> bytes;
    Append(bytes, endBehavior);
    Append(bytes, static_cast<uint8_t>(keys.size()));
    for (size_t i = 0; i < 8; ++i)
        Append(bytes, i < frames.size() ? frames[i] : 0.0f);
    for (const SceneKey &key : keys) {
        Append(bytes, key.values.data(), sizeof(float) * key.values.size());
        Append(bytes, key.tension);
        Append(bytes, key.continuity);
        Append(bytes, key.bias);
        Append(bytes, static_cast<uint8_t>(key.linear));
        Append(bytes, key.frame);
    }
    return bytes;
}

void KeyframeSeeds()
{
    Write("keyframes", "one-key", Track(1, {PoseKey(0, 1, 2, 3)}, {0, 5, -1}));
    Write("keyframes", "linear",
          Track(1, {PoseKey(0, 0, 0, 0), {{1, 2, 3, 90, 0, 0, 1, 1, 1}, 30, 1}}, {0, 15, 30, 45, -10, 2.5f}));
    SceneKey tense = PoseKey(20, 4, 0, 0);
    tense.tension = 0.5f;
    tense.continuity = -0.5f;
    tense.bias = 1;
    Write("keyframes", "spline-repeat",
          Track(kEndBehaviorRepeat, {PoseKey(0, 0, 0, 0), PoseKey(10, 1, 1, 1), tense, PoseKey(40, 0, 2, 0)},
                {0, 5, 10, 15, 25, 40, 80, 123.5f}));
    Write("keyframes", "shared-frames", Track(2, {PoseKey(0, 0, 0, 0), PoseKey(5, 1, 0, 0), PoseKey(5, 2, 0, 0)},
                                              {4, 5, 6, 11}));
}

// ------------------------------------------------------------------ the rest

void JpegSeeds()
{
    Write("jpeg", "baseline-16", MakeJpeg(16, 16, JpegKind::Baseline, 200, 100, 50));
    Write("jpeg", "progressive-64x32", MakeJpeg(64, 32, JpegKind::Progressive, 10, 20, 30, true));
    Write("jpeg", "grayscale-32", MakeJpeg(32, 32, JpegKind::Grayscale, 90, 90, 90));
    Write("jpeg", "cmyk-16", MakeJpeg(16, 16, JpegKind::Cmyk, 1, 2, 3));
}

void SettingsSeeds()
{
    auto dword = [](const char *name, uint32_t value) {
        return SettingsValue{name, REG_DWORD, std::string(reinterpret_cast<const char *>(&value), 4)};
    };
    std::vector<SettingsValue> saved = {
        dword("Width", 640),    dword("Height", 480),  dword("BitsDepth", 32),  dword("TxtDepth", 0),
        dword("Texturing", 2),  dword("Fps", 1),       dword("Priority", 32),   dword("DevNumber", 0),
        dword("ModeNumber", 3), dword("SoundDevice", 0),
        {"Veltra", REG_SZ, "VeltraDX7 v1.0, \"quoted\" \\ \x01"},
    };
    Write("settings", "saved", BytesOf(FormatSettings(saved)));
    Write("settings", "other-types",
          BytesOf(FormatSettings({{"Blob", REG_BINARY, std::string("\x00\xff\x10", 3)},
                                  {"Other", 7, ""},
                                  {"Short", REG_DWORD, "ab"}}) +
                  "# a comment\r\n\r\ndword \"Late\" 4294967295\n"));
}

std::vector<uint8_t> Fixture(const char *name)
{
    std::ifstream stream(std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The first frame of the 44.1 kHz fixture (156 bytes) after an ID3v2 tag of
// 4,096 bytes: a stream of a single frame.
std::vector<uint8_t> OneFrameAfterATag()
{
    constexpr uint32_t kTagSize = 4096;
    std::vector<uint8_t> stream = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0})
        stream.push_back(static_cast<uint8_t>(kTagSize >> shift & 0x7F));
    stream.resize(stream.size() + kTagSize, 0);
    std::vector<uint8_t> fixture = Fixture("tone-44k-stereo.mp3");
    stream.insert(stream.end(), fixture.begin(), fixture.begin() + 156);
    return stream;
}

void MusicSeeds()
{
    Write("module", "protracker", MakeTestModule(2));
    for (const char *name : {"tone-22k-mono.mp3", "tone-44k-stereo.mp3"})
        Write("mp3", name, Fixture(name));
    Write("mp3", "one-frame-after-a-tag.mp3", OneFrameAfterATag());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    outputFolder = argv[1];
    ObjectSeeds();
    SceneSeeds();
    ArchiveSeeds();
    KeyframeSeeds();
    JpegSeeds();
    SettingsSeeds();
    MusicSeeds();
    return 0;
}
