// Writes the seed inputs of every fuzz target, made with the test fixture
// writers: small valid files of each kind, each exercising a different part
// of its reader. Run by hand when the seeds should change:
//
//     build/default/fuzz/seeds/veltra_fuzz_seeds fuzz/corpus
//
// Every seed is named seed-<what>, so that inputs the fuzzer adds later sit
// beside them.
#include "fuzz/ImportInput.h"
#include "platform/win/SettingsFile.h"
#include "scene/Motion.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/ModuleWriter.h"
#include "support/SceneScript.h"
#include "sync/link/MessageWriter.h"
#include "tools/vdisk/ArchiveWriter.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The root folder named on the command line; main sets it before any seed function runs, and every
// Write puts its file in a subfolder of it named after the fuzz target.
std::filesystem::path outputFolder;

// Each call makes one file, <folder>/<target>/seed-<what>, creating the target's folder on first
// use; a second call with the same target and name replaces the earlier file.
void Write(const std::string &target, const std::string &what, const std::vector<uint8_t> &bytes)
{
    std::filesystem::path folder = outputFolder / target;
    std::filesystem::create_directories(folder);
    // Binary mode writes the bytes exactly as given, with no newline translation, which matters
    // for the CRLF and binary seeds.
    std::ofstream(folder / ("seed-" + what), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies each character of the text as one byte, with no terminating zero.
std::vector<uint8_t> BytesOf(const std::string &text)
{
    return {text.begin(), text.end()};
}

// ------------------------------------------------------------------ objects

Bytes TexturedObject()
{
    // Polygon surface numbers go up to 2, one for each of the two names listed. The surfaces
    // differ in their texture sub-chunks: planar against cylindrical mapping, an image path with a
    // folder against a bare file name, and a VDIF sub-chunk of two zero bytes. An empty CRVS chunk
    // sits among them.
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
    // A single triangle on one surface, with a three-byte PCHS chunk and a spherical texture map.
    return LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"Ball"}),
                     PolygonsChunk({{{0, 1, 2}, 1}}), Chunk("PCHS", {1, 2, 3}),
                     SurfaceChunk("Ball", {NameSubChunk("CTEX", "Spherical Image Map"), WordSubChunk("TFLG", 1),
                                           FloatSubChunk("TFP1", 2), NameSubChunk("TIMG", "ball.jpg")})});
}

void ObjectSeeds()
{
    // The same SquareObject bytes are reused by the scene and archive seeds below.
    Write("object", "square", SquareObject());
    Write("object", "textured", TexturedObject());
    Write("object", "spherical", SphericalObject());
}

// ------------------------------------------------------------------ scenes

std::string RichScene()
{
    // Five items are loaded in order: Square, Textured, two copies of Ball and the null Pivot. If
    // counted from 1 in load order, ParentObject 1 is Square, MorphTarget 4 is the second Ball,
    // and the camera's TargetObject 5 is the null.
    std::string scene = SceneHeader();
    scene += "FirstFrame 1\nLastFrame 60\nFrameStep 1\nFramesPerSecond 30\n\n";
    // The first object is written inline rather than through ObjectBlock, so that it can carry a
    // three-key motion at frames 0, 30 and 60, an end behaviour and a pivot point.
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
    // The zoom envelope falls from 3.2 at frame 0 to 1.6 at frame 60.
    scene += CameraBlock("TargetObject 5\n" + EnvelopeBlock("ZoomFactor", {{3.2f, 0}, {1.6f, 60}}, 1));
    return scene;
}

// Appends a line "==> name" and then the raw bytes. One input can then carry both the scene text
// and the object files it loads. Each part starts on a new line after the preceding text.
std::string Part(const std::string &name, const Bytes &bytes)
{
    return "\n==> " + name + "\n" + std::string(bytes.begin(), bytes.end());
}

void SceneSeeds()
{
    // The smallest scene: a header, one object, the default camera and that object's file.
    Write("scene", "one-object", BytesOf(SceneHeader() + ObjectBlock("square.lwo") + CameraBlock() +
                                         Part("square.lwo", SquareObject())));
    // The part names are bare file names, while RichScene loads some objects through an
    // "Objects\\" folder.
    std::string objects =
        Part("Square.lwo", SquareObject()) + Part("Textured.lwo", TexturedObject()) + Part("Ball.lwo", SphericalObject());
    Write("scene", "rich", BytesOf(RichScene() + objects));
    // WithCrLf is applied only to the scene text. The binary object parts are appended unchanged,
    // so both rich seeds share the same object bytes.
    Write("scene", "rich-crlf", BytesOf(WithCrLf(RichScene()) + objects));
}

// ------------------------------------------------------------------ archives

void ArchiveSeeds()
{
    // The third field is each member's compress flag, so all three start out stored.
    std::vector<ArchiveMember> members = {
        {"scene.lws", BytesOf(SceneHeader() + ObjectBlock("square.lwo") + CameraBlock()), false},
        {"square.lwo", SquareObject(), false},
        {"wood.jpg", MakeJpeg(16, 16, JpegKind::Baseline, 200, 100, 50), false},
    };
    Write("archive", "stored", BuildArchive(members));
    // The same three members, now all compressed, so the two archives differ only in storage.
    for (ArchiveMember &member : members)
        member.compress = true;
    Write("archive", "compressed", BuildArchive(members));
    // The mixed archive has five members. The scene and the image are compressed and the object is
    // stored. They are joined by a compressed CRLF text member and an empty stored one.
    members[1].compress = false;
    members.push_back({"scene.lws.old", BytesOf("LWSC\r\n1\r\n\r\nFirstFrame 1\r\n"), true});
    members.push_back({"empty", {}, false});
    Write("archive", "mixed", BuildArchive(members));
}

// ------------------------------------------------------------------ keyframes

void Append(std::vector<uint8_t> &bytes, const void *value, size_t size)
{
    // Copies the value's bytes in host memory order, so the keyframe seeds take the byte order of
    // the machine that builds them.
    const auto *first = static_cast<const uint8_t *>(value);
    bytes.insert(bytes.end(), first, first + size);
}

// The argument's own type fixes how many bytes are written. Track casts the key count and the
// linear flag to uint8_t so that each takes one byte.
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
    // The header is 2 + 1 + 8 × 4 = 35 bytes, namely the int16_t end behaviour, the one-byte key
    // count and eight floats, followed by the keys.
    std::vector<uint8_t> bytes;
    Append(bytes, endBehavior);
    // The count is cut to one byte, so a list of 256 keys would be written as a count of 0.
    Append(bytes, static_cast<uint8_t>(keys.size()));
    // Exactly eight frames are always written. For example, {0, 5, -1} becomes 0, 5, -1, 0, 0, 0,
    // 0, 0, and any frames after the eighth are dropped.
    for (size_t i = 0; i < 8; ++i)
        Append(bytes, i < frames.size() ? frames[i] : 0.0f);
    for (const SceneKey &key : keys) {
        // Writes as many floats as key.values holds; every key built here carries nine.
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
    // The frame list asks for a time before the only key, at -1.
    Write("keyframes", "one-key", Track(1, {PoseKey(0, 1, 2, 3)}, {0, 5, -1}));
    // The second key is given by its fields directly. Frames 45 and -10 fall after the last key
    // and before the first.
    Write("keyframes", "linear",
          Track(1, {PoseKey(0, 0, 0, 0), {{1, 2, 3, 90, 0, 0, 1, 1, 1}, 30, 1}}, {0, 15, 30, 45, -10, 2.5f}));
    // A key with non-zero tension, continuity and bias, so that the spline path is taken.
    SceneKey tense = PoseKey(20, 4, 0, 0);
    tense.tension = 0.5f;
    tense.continuity = -0.5f;
    tense.bias = 1;
    // Frames 80 and 123.5 lie past the last key at 40, so the repeat end behaviour decides their
    // values.
    Write("keyframes", "spline-repeat",
          Track(kEndBehaviorRepeat, {PoseKey(0, 0, 0, 0), PoseKey(10, 1, 1, 1), tense, PoseKey(40, 0, 2, 0)},
                {0, 5, 10, 15, 25, 40, 80, 123.5f}));
    // Two keys share frame 5, and the frames asked for fall on either side of it and on it.
    Write("keyframes", "shared-frames", Track(2, {PoseKey(0, 0, 0, 0), PoseKey(5, 1, 0, 0), PoseKey(5, 2, 0, 0)},
                                              {4, 5, 6, 11}));
}

// ------------------------------------------------------------------ the rest

void JpegSeeds()
{
    // Four image kinds at different sizes; the progressive one also passes an extra true argument.
    Write("jpeg", "baseline-16", MakeJpeg(16, 16, JpegKind::Baseline, 200, 100, 50));
    Write("jpeg", "progressive-64x32", MakeJpeg(64, 32, JpegKind::Progressive, 10, 20, 30, true));
    Write("jpeg", "grayscale-32", MakeJpeg(32, 32, JpegKind::Grayscale, 90, 90, 90));
    Write("jpeg", "cmyk-16", MakeJpeg(16, 16, JpegKind::Cmyk, 1, 2, 3));
}

void SettingsSeeds()
{
    // Stores the four bytes of the value in host order as the value's data.
    auto dword = [](const char *name, uint32_t value) {
        return SettingsValue{name, REG_DWORD, std::string(reinterpret_cast<const char *>(&value), 4)};
    };
    // Ten DWORD values, then a string value that holds double quotes, a backslash and a control
    // byte, which a text format must carry through unchanged.
    std::vector<SettingsValue> saved = {
        dword("Width", 640),    dword("Height", 480),  dword("BitsDepth", 32),  dword("TxtDepth", 0),
        dword("Texturing", 2),  dword("Fps", 1),       dword("Priority", 32),   dword("DevNumber", 0),
        dword("ModeNumber", 3), dword("SoundDevice", 0),
        {"Veltra", REG_SZ, "VeltraDX7 v1.0, \"quoted\" \\ \x01"},
    };
    Write("settings", "saved", BytesOf(FormatSettings(saved)));
    // The binary data is built with an explicit length of 3, so its leading zero byte is kept. The
    // other values are type 7 with no data and a DWORD only two bytes long. The text appended
    // after the formatted part adds a comment line, a blank line, a line ending in LF alone and a
    // DWORD at the largest 32-bit value.
    Write("settings", "other-types",
          BytesOf(FormatSettings({{"Blob", REG_BINARY, std::string("\x00\xff\x10", 3)},
                                  {"Other", 7, ""},
                                  {"Short", REG_DWORD, "ab"}}) +
                  "# a comment\r\n\r\ndword \"Late\" 4294967295\n"));
}

// Reads a whole test fixture from the source tree, whose location comes from the VELTRA_SOURCE_DIR
// build definition.
std::vector<uint8_t> Fixture(const char *name)
{
    std::ifstream stream(std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The first frame of the 44.1 kHz fixture (156 bytes) after an ID3v2 tag of
// 4,096 bytes: a stream of a single frame.
std::vector<uint8_t> OneFrameAfterATag()
{
    // An ID3v2 header: "ID3", version 3.0, no flags, then the tag size as four bytes of seven bits
    // each. 4096 gives 0, 0, 32, 0, and 4096 zero bytes of tag body follow.
    constexpr uint32_t kTagSize = 4096;
    std::vector<uint8_t> stream = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0})
        stream.push_back(static_cast<uint8_t>(kTagSize >> shift & 0x7F));
    stream.resize(stream.size() + kTagSize, 0);
    std::vector<uint8_t> fixture = Fixture("tone-44k-stereo.mp3");
    // Takes only the first 156 bytes of the fixture, so the stream ends right after one frame.
    stream.insert(stream.end(), fixture.begin(), fixture.begin() + 156);
    return stream;
}

void MusicSeeds()
{
    // The mp3 seeds keep the fixture's file name, ".mp3" included, after "seed-".
    Write("module", "protracker", MakeTestModule(2));
    for (const char *name : {"tone-22k-mono.mp3", "tone-44k-stereo.mp3"})
        Write("mp3", name, Fixture(name));
    Write("mp3", "one-frame-after-a-tag.mp3", OneFrameAfterATag());
}

// ------------------------------------------------------------ sync messages

// What one end of the sync link sent the other, after a byte naming the
// reader (0: a host, 1: the editor).
void SyncMessageSeeds()
{
    // After the reader byte, messages are appended one after another into a single input.
    std::vector<uint8_t> toHost = {0};
    AppendHello(toHost, {kLinkVersion, LinkRole::Editor, kLinkCapabilities, {MusicKind::Module, 12, 640, 78.08, "demo.xm"}});
    // A TCB key on track 0 at position {2, 16, 1}; DeleteKey below removes the same position.
    AppendSetKey(toHost, 0, {{2, 16, 1}, 60.0f, KeyType::Tcb, 0.5f, -0.25f, 1.0f});
    AppendSetKey(toHost, 1, {{0, 4, 1}, 1.0f, KeyType::Step});
    AppendDeleteKey(toHost, 0, {2, 16, 1});
    AppendSeek(toHost, 128);
    AppendPause(toHost, true);
    AppendForgetTrack(toHost, 1);
    AppendSave(toHost);
    Write("syncmessage", "editor-to-host", toHost);

    // A leading 1 makes this input go to the editor's reader.
    std::vector<uint8_t> toEditor = {1};
    AppendHello(toEditor,
                {kLinkVersion, LinkRole::Host, kLinkCapabilities, {MusicKind::Stream, 0, kMostGridRows, 0.0, "beat.mp3"}});
    AppendTrack(toEditor, 0, true, "camera:fov");
    // One key for each of four key types, the last with its own TCB values.
    const SyncKey keys[] = {{{0, 0, 1}, 45.0f, KeyType::Linear},
                            {{0, 8, 1}, 50.0f, KeyType::Smooth},
                            {{0, 16, 1}, 55.0f, KeyType::Ramp},
                            {{0, 24, 1}, 40.0f, KeyType::Tcb, -1.0f, 0.0f, 0.5f}};
    AppendKeys(toEditor, 0, keys);
    AppendPosition(toEditor, 12.5, false);
    AppendAnnounced(toEditor, 1);
    AppendSaved(toEditor, true, "demo.sync");
    Write("syncmessage", "host-to-editor", toEditor);

    // A hello whose version is one past kLinkVersion, with no capabilities and empty music
    // information.
    std::vector<uint8_t> otherVersion = {0};
    AppendHello(otherVersion, {kLinkVersion + 1, LinkRole::Editor, 0, {}});
    Write("syncmessage", "other-version", otherVersion);

    // A whole message, then one cut short.
    std::vector<uint8_t> cut = {1};
    AppendPosition(cut, 3.0, true);
    AppendTrack(cut, 1, false, "fade");
    // Drops the last three bytes. They belong to the track message, which was appended last, so
    // the position message stays whole.
    cut.resize(cut.size() - 3);
    Write("syncmessage", "cut-short", cut);
}


// ------------------------------------------------------------------ import

// An input of the import target (fuzz/ImportInput.h), value by value in the
// order the target reads them.
class ImportSeed {
public:
    // The header: format and flags, FBX's time mode, the frame rate option
    // (0: the source's), a root named "Root" with no transform.
    ImportSeed(import_input::FormatCode format, uint8_t flags, uint8_t fbxTimeMode = 0, float rate = 0)
    {
        // Every input begins this way: three bytes, two floats, two names and an identity
        // transform, in that order.
        Byte(format).Byte(flags).Byte(fbxTimeMode).Float(0).Float(rate).Name("").Name("Root").Identity();
    }

    // Each writer returns the seed so that calls can be chained in read order.
    ImportSeed &Byte(uint8_t value)
    {
        bytes_.push_back(value);
        return *this;
    }

    ImportSeed &Bytes(const std::vector<uint8_t> &values)
    {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
        return *this;
    }

    // Eighths from -15 to 14.875 in one byte, NaN and infinity by their
    // codes, anything else raw.
    ImportSeed &Float(float value)
    {
        using namespace import_input;
        // Negative infinity falls through to the raw case. Its eighths are -inf, which equals its
        // floor but fails the >= -120 test.
        if (std::isnan(value))
            return Byte(kNaN);
        if (std::isinf(value) && value > 0)
            return Byte(kInfinity);
        // Worked values: 0.5 gives 4 eighths and one code byte; 14.875 gives 119, still coded; 15
        // gives 120 and 0.1 gives 0.8, so both are written raw as kRawFloat plus four bytes in
        // host order.
        const float eighths = value * 8;
        if (eighths == std::floor(eighths) && eighths >= -120 && eighths < 120)
            return Byte(FloatCode(static_cast<int>(eighths)));
        Byte(kRawFloat);
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        return Bytes({raw, raw + 4});
    }

    ImportSeed &Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }

    ImportSeed &Name(const std::string &name)
    {
        // A name found in kNames is written as its one-byte index, and the first match wins.
        for (size_t i = 0; i < import_input::kNameCount; ++i)
            if (name == import_input::kNames[i])
                return Byte(static_cast<uint8_t>(i));
        // Any other name is written as kRawName, a length byte and its characters, so names longer
        // than 255 characters would have their lengths cut.
        Byte(import_input::kRawName).Byte(static_cast<uint8_t>(name.size()));
        return Bytes({name.begin(), name.end()});
    }

    // Transform codes: 0 means identity, and 1 is followed by the position, the rotation as w x y
    // z, and the scale. The list lengths are not checked.
    ImportSeed &Identity() { return Byte(0); }
    ImportSeed &Trs(std::initializer_list<float> position, std::initializer_list<float> wxyz,
                    std::initializer_list<float> scale)
    {
        return Byte(1).Floats(position).Floats(wxyz).Floats(scale);
    }

    ImportSeed &Record(import_input::RecordKind kind) { return Byte(kind); }

    // A node under the node of that index, without light range metadata.
    ImportSeed &Node(uint8_t parent, const std::string &name)
    {
        // The seeds follow most Node calls with a transform and NoMetadata.
        return Record(import_input::Node).Byte(parent).Name(name);
    }
    ImportSeed &NoMetadata() { return Byte(0).Float(0); }

    // The length is written as 16 bits, low byte first; 300 bytes gives 0x2C, 0x01. Lengths over
    // 65535 lose their high bits.
    ImportSeed &Blob(const std::vector<uint8_t> &bytes)
    {
        const uint16_t size = static_cast<uint16_t>(bytes.size());
        return Byte(static_cast<uint8_t>(size & 0xff)).Byte(static_cast<uint8_t>(size >> 8)).Bytes(bytes);
    }

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A mesh record: on the node of that index, its own mesh index, material 0,
// the points (no normals, colours or second coordinate set), the faces,
// no bones or morph targets unless the caller goes on with them.
ImportSeed &MeshRecord(ImportSeed &seed, uint8_t node, const std::string &name,
                       const std::vector<std::vector<float>> &points, bool withUv,
                       const std::vector<std::vector<uint8_t>> &faces)
{
    // The point count is a single byte.
    seed.Record(import_input::Mesh).Byte(node).Byte(0).Name(name).Byte(0).Byte(static_cast<uint8_t>(points.size()));
    for (const std::vector<float> &p : points)
        seed.Floats({p[0], p[1], p[2]});
    // The per-point extras are written only when there are points: a zero byte, the UV flag, the
    // UVs if any, and another zero byte.
    if (!points.empty()) {
        seed.Byte(0).Byte(withUv ? 1 : 0);
        if (withUv)
            for (const std::vector<float> &p : points)
                seed.Floats({p[0] / 2 + 0.5f, p[1] / 2 + 0.5f});
        seed.Byte(0);
    }
    seed.Byte(static_cast<uint8_t>(faces.size()));
    for (const std::vector<uint8_t> &face : faces) {
        // Each face is written as its size minus one, then its indices. A triangle gives 2, i, j,
        // k and a single point gives 0, i.
        seed.Byte(static_cast<uint8_t>(face.size() - 1));
        for (uint8_t index : face)
            seed.Byte(index);
    }
    // Callers then add the bone count and the morph target count; the seeds below write 0 and 0
    // for neither.
    return seed;
}

// A square from -1 to 1 in the z = 0 plane, split into two triangles along the diagonal from point
// 0 to point 2.
const std::vector<std::vector<float>> kQuadPoints = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
const std::vector<std::vector<uint8_t>> kQuadTriangles = {{0, 1, 2}, {0, 2, 3}};

// A material with a base colour, two-sided as a one-byte buffer, opaque,
// with the given texture paths' codes (import_input::kTexturePaths) as its
// base-colour images.
ImportSeed &MaterialRecord(ImportSeed &seed, const std::string &name, std::initializer_list<uint8_t> textures)
{
    // The texture list ends the record: a count byte, then three bytes for each texture, namely 1,
    // the path code and 0.
    seed.Record(import_input::Material).Name(name).Byte(1).Floats({0.5f, 0.25f, 1, 0, 0, 0, 0, 0, 0});
    seed.Byte(3).Float(1).Byte(0).Byte(2).Float(1).Byte(0).Byte(static_cast<uint8_t>(textures.size()));
    for (uint8_t path : textures)
        seed.Byte(1).Byte(path).Byte(0);
    return seed;
}

// Uses libpng's simplified writing interface to build an 8-bit RGB or RGBA image in memory.
std::vector<uint8_t> MakePng(int width, int height, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = alpha ? 4 : 3;
    // The size is computed in size_t so the product cannot overflow int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    png_alloc_size_t size = 0;
    // With no buffer, this call only reports the size needed in size; the second call then writes
    // into a buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    // Shrinks the buffer to the length actually written.
    bytes.resize(size);
    return bytes;
}

void ImportSeeds()
{
    using namespace import_input;
    {
        // A textured quad in a glTF scene, its image embedded.
        ImportSeed seed(Gltf, 0);
        // Root from the header is node 0, so this first node is node 1, and the mesh record points
        // at it.
        seed.Node(0, "Mesh").Trs({1, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}).NoMetadata();
        MeshRecord(seed, 1, "Mesh", kQuadPoints, true, kQuadTriangles).Byte(0).Byte(0);
        MaterialRecord(seed, "a", {0});
        seed.Record(Texture).Name("tex.png").Byte(1).Blob(MakePng(8, 8, true)).Byte(1);
        Write("import", "gltf-textured-quad", seed.bytes());
    }
    {
        // An FBX node moved, turned and scaled over a second at 24 frames
        // per second (time mode 11), under a folded pivot helper.
        ImportSeed seed(Fbx, FormatInMetadata | FbxFrameRate, 11);
        // Nodes are 1 (the pivot helper under the root) and 2 ("a" under it); the mesh sits on
        // node 2.
        seed.Node(0, "a_$AssimpFbx$_Translation").Trs({0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1}).NoMetadata();
        seed.Node(1, "a").Identity().NoMetadata();
        MeshRecord(seed, 2, "", kQuadPoints, false, kQuadTriangles).Byte(0).Byte(0);
        seed.Record(Animation).Name("Take").Floats({24, 24}).Byte(1).Byte(0).Byte(0);
        // Position, rotation and scale key counts are 3, 2 and 2. The floats below are a time and
        // then xyz for position (times 0, 12 and 24), a time and then wxyz for rotation, and a
        // time and then xyz for scale.
        seed.Name("a").Byte(3).Byte(2).Byte(2);
        seed.Floats({0, 0, 0, 0, 12, 1, 2, 3, 24, 0, 0, 5});
        seed.Floats({0, 1, 0, 0, 0, 24, 0.5f, 0, 0.5f, 0});
        seed.Floats({0, 1, 1, 1, 24, 2, 2, 2});
        Write("import", "fbx-animated-node", seed.bytes());
    }
    {
        // A COLLADA camera and spot light on nodes of their names.
        ImportSeed seed(Collada, FormatInMetadata);
        seed.Node(0, "Cam").Trs({0, 0, 10}, {1, 0, 0, 0}, {1, 1, 1}).NoMetadata();
        seed.Node(0, "Lamp").Trs({0, 5, 0}, {0.5f, -0.5f, 0, 0}, {1, 1, 1}).NoMetadata();
        seed.Record(Camera).Name("Cam").Floats({0.875f, 1.5f, 0, 0.125f, 100, 0, 0, 0, 0, 0, -1, 0, 1, 0});
        seed.Record(Light).Name("Lamp").Byte(3) /* a spot */.Floats({1, 0.5f, 0.25f, 0.5f, 0.75f, 0, 0.125f});
        seed.Floats({0, 0, 0, 0, 0, -1, 0, 1, 0});
        Write("import", "collada-camera-spot", seed.bytes());
    }
    {
        // An OBJ mesh of a triangle, a quad, a line and a point, its material's image
        // a JPEG file beside the source.
        ImportSeed seed(Obj, 0);
        // The faces have 3, 4, 2 and 1 points, so they are written with the prefixes 2, 3, 1 and
        // 0.
        MeshRecord(seed, 0, "Mesh", kQuadPoints, true, {{0, 1, 2}, {0, 1, 2, 3}, {0, 1}, {2}}).Byte(0).Byte(0);
        MaterialRecord(seed, "b", {5});
        // The JPEG bytes go in an ImageFile record rather than an embedded texture.
        seed.Record(ImageFile).Blob(MakeJpeg(16, 16, JpegKind::Baseline, 200, 100, 50));
        Write("import", "obj-polygons-image-file", seed.bytes());
    }
    {
        // A mesh skinned rigidly to two bones, half to each.
        ImportSeed seed(Fbx, FormatInMetadata);
        seed.Node(0, "Bone").Trs({0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1}).NoMetadata();
        seed.Node(1, "b").Trs({0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1}).NoMetadata();
        seed.Node(0, "Mesh").Identity().NoMetadata();
        // The nodes are Bone (1), b (2, under Bone) and Mesh (3); the first triangle uses points 0
        // to 2 and the second uses points 3 to 5.
        MeshRecord(seed, 3, "Mesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {0, 3, 0}}, false,
                   {{0, 1, 2}, {3, 4, 5}});
        // Two bones. Each gives its name, an identity transform and three (point, weight 1) pairs,
        // so each point follows one bone fully and each bone takes half the points.
        seed.Byte(2);
        seed.Name("Bone").Identity().Byte(3).Byte(0).Float(1).Byte(1).Float(1).Byte(2).Float(1);
        seed.Name("b").Identity().Byte(3).Byte(3).Float(1).Byte(4).Float(1).Byte(5).Float(1);
        // No morph targets.
        seed.Byte(0);
        seed.Record(Animation).Name("").Floats({10, 10}).Byte(1).Byte(0).Byte(0);
        // Only rotation keys for b: (1, 0, 0, 0) at time 0 and (0, 0, 0, 1) at time 10.
        seed.Name("b").Byte(0).Byte(2).Byte(0).Floats({0, 1, 0, 0, 0, 10, 0, 0, 0, 1});
        Write("import", "rigid-skin", seed.bytes());
    }
    {
        // A mesh with one morph target, its weight animated.
        ImportSeed seed(Gltf, FormatInMetadata);
        seed.Node(0, "Mesh").Identity().NoMetadata();
        // The one trailing byte is the bone count of 0; the morph target count follows on the next
        // line.
        MeshRecord(seed, 1, "Mesh", kQuadPoints, false, kQuadTriangles).Byte(0);
        // One morph target with weight 0.5, whose four points are the quad raised to z = 1.
        seed.Byte(1).Name("").Float(0.5f).Byte(4).Floats({-1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1});
        seed.Record(Animation).Name("").Floats({1, 2}).Byte(0).Byte(1).Byte(1);
        // Read as three keys on Mesh, at times 0, 1 and 2, each setting target 0 to 0, 1 and 0.25
        // in turn.
        seed.Name("Mesh").Byte(3).Float(0).Byte(1).Byte(0).Float(0).Float(1).Byte(1).Byte(0).Float(1);
        seed.Float(2).Byte(1).Byte(0).Float(0.25f).Name("Mesh");
        Write("import", "morph-weights", seed.bytes());
    }
    {
        // What no exporter writes: NaN and infinite values, a key at an
        // infinite time, faces past their points, a material past the
        // scene's, a mesh index past the scene's, a raw texture, duplicate
        // and empty names.
        ImportSeed seed(Unknown, Incomplete, 0, 30);
        // Byte 2 takes the place of a transform code and is followed by sixteen floats; i % 5 == 0
        // puts NaN at positions 0, 5, 10 and 15.
        seed.Node(0, "a").Byte(2);
        for (int i = 0; i < 16; ++i)
            seed.Float(i % 5 == 0 ? NAN : 1);
        // Where other nodes write NoMetadata's 0 and 0, this node writes 1 and -1.
        seed.Byte(1).Float(-1);
        // A second node named "a", with a zero quaternion and a negative and an infinite scale.
        seed.Node(0, "a").Trs({0, 0, 0}, {0, 0, 0, 0}, {0, -1, INFINITY}).Byte(2).Float(NAN);
        seed.Node(1, "").Identity().NoMetadata();
        // Byte 7 sits where MeshRecord writes the material, and the last coordinate is NaN.
        seed.Record(Mesh).Byte(3).Byte(0).Name("").Byte(7).Byte(3).Floats({0, 0, 0, 1, 0, 0, 0, 1, NAN});
        seed.Byte(0).Byte(0).Byte(0).Byte(2);
        seed.Byte(2).Byte(0).Byte(1).Byte(4);         // a triangle with a point past the three
        seed.Byte(3).Byte(0).Byte(1).Byte(2).Byte(3); // a quad with one
        // Zero bones and zero morph targets.
        seed.Byte(0).Byte(0);
        seed.Record(Texture).Name("").Byte(0).Byte(2).Byte(0); // 2 x 1 texels
        // Eight bytes for the two texels, four bytes each.
        seed.Bytes({1, 2, 3, 4, 5, 6, 7, 8});
        seed.Record(Mesh).Byte(1).Byte(0xff).Name("b").Bytes({0, 0, 0, 0, 0}); // an empty mesh as mesh 31
        seed.Record(Animation).Name("a").Floats({NAN, INFINITY}).Byte(1).Byte(0).Byte(0);
        seed.Name("a").Byte(2).Byte(0).Byte(0).Floats({INFINITY, 1, 1, 1, NAN, 2, 2, 2});
        // A camera and a light whose first value is NaN, the light of type 6.
        seed.Record(Camera).Name("").Floats({NAN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        seed.Record(Light).Name("").Byte(6).Floats({NAN, 0, 0, NAN, NAN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Write("import", "values-out-of-range", seed.bytes());
    }
}

} // namespace

// Expects exactly one argument, the output folder, and exits with 2 otherwise.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Must be set before any seed group writes; the groups are independent, and each fills its own
    // target folders.
    outputFolder = argv[1];
    ObjectSeeds();
    SceneSeeds();
    ArchiveSeeds();
    KeyframeSeeds();
    JpegSeeds();
    SettingsSeeds();
    MusicSeeds();
    SyncMessageSeeds();
    ImportSeeds();
    return 0;
}
