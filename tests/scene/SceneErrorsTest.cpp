/*
 * Runs LoadScene on scene texts that must end the process with exit code 1, matching all of
 * standard error against a pattern. Each case supplies the scene text and optional extra files;
 * ExpectLoadFails adds the scene as "scene.lws" and the square object as "cube.lwo", so most cases
 * can load a valid object. Errors found while reading the scene show one notice, object loader
 * failures show "LWO Loading Error" followed by the loader's own message, and a few fatal errors
 * print only "Error: " and their text. The cases are grouped by file-level, block, name, reference
 * and object failures.
 */
#include "scene/SceneLoader.h"

#include "support/LwobWriter.h"
#include "support/MessagePatterns.h"
#include "support/SceneFixtures.h"
#include "support/SceneScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fatal error shows its text under the caption "Error".
std::string Fatal(const char *text)
{
    // Anchored at both ends, so standard error must be exactly this one line.
    return "^Error: " + Literal(text) + "\n$";
}

struct FailingScene {
    const char *what;
    std::string text;
    std::string expected; // pattern of everything on standard error
    // Extra files for the case, beside the scene and cube.lwo that ExpectLoadFails always adds.
    std::vector<DataFile> files = {};
};

// The case's own files come first, then scene.lws and cube.lwo are appended, all served only for
// this call.
void ExpectLoadFails(const FailingScene &c)
{
    SCOPED_TRACE(c.what);
    std::vector<DataFile> files = c.files;
    files.push_back(TextFile("scene.lws", c.text));
    files.push_back({"cube.lwo", SquareObject()});
    SceneData data(DataAccess::PlainFiles, files);
    void *handle = nullptr;
    EXPECT_EXIT(LoadScene(&handle, "scene.lws"), testing::ExitedWithCode(1), c.expected);
}

// The camera block comes last; a scene without one fails with "No Camera Defined".
std::string WithCamera(const std::string &body)
{
    return SceneHeader() + body + CameraBlock();
}

// A plain object block for the cube.lwo that ExpectLoadFails always supplies.
const std::string kObject = ObjectBlock("cube.lwo");

} // namespace

TEST(SceneErrorsDeathTest, FileLevelFailures)
{
    // An empty file is reported as corrupted, a scene that runs out of lines inside a block as a
    // read failure, and a text beginning "LWOB" as a bad file. A key count of 2000000000 with
    // fewer keys in the file also runs out of lines.
    const FailingScene cases[] = {
        {"an empty file", "", Notices({"Error: File Corrupted"})},
        {"a file of only its first line", "LWSC\n", Notices({"Error: Fgets Error"})},
        {"an object file given as scene", "LWOB\n1\n\n", Notices({"Error: Bad File ;("})},
        {"a block the file ends in", SceneHeader() + "LoadObject cube.lwo\n" + StillMotion("ObjectMotion (unnamed)"),
         Notices({"Error: Fgets Error"})},
        {"a light at the end of the file", SceneHeader() + "AddLight\n", Notices({"Error: Fgets Error"})},
        {"more keys than the file holds",
         SceneHeader() + "LoadObject cube.lwo\nObjectMotion (unnamed)\n  9\n  2000000000\n", Notices({"Error: Fgets Error"})},
        {"no camera", SceneHeader() + kObject + NullBlock("N"), Notices({"Error: No Camera Defined"})},
    };
    for (const FailingScene &c : cases)
        ExpectLoadFails(c);
}

TEST(SceneErrorsDeathTest, MissingSceneFile)
{
    SceneData data(DataAccess::PlainFiles, {});
    void *handle = nullptr;
    // A missing scene file is fatal, unlike a missing object file, which LoadObjectFile only
    // reports.
    EXPECT_EXIT(LoadScene(&handle, "missing.lws"), testing::ExitedWithCode(1), Notices({"Error: No File"}));
}

TEST(SceneErrorsDeathTest, BlockFailures)
{
    // Motions with six channels and envelopes with nine are refused, while the other cases write
    // motions of nine. A motion named by a file rather than "(unnamed)" is refused. A key count of
    // zero or less, or no motion block at all, fails the key check for objects, nulls and lights.
    // EndBehavior must start its line, and the last two cases end the process without printing
    // anything.
    const FailingScene cases[] = {
        {"a motion of six channels",
         WithCamera("LoadObject cube.lwo\n" + MotionBlock("ObjectMotion (unnamed)", {PoseKey(0, 0, 0, 0)}, 6) + "\n"),
         Notices({"Error: Unknown Channels Type"})},
        {"an envelope of nine channels",
         WithCamera(LightBlock("L", "LgtIntensity (envelope)\n  9\n  1\n  1\n  0\nEndBehavior 1\n")),
         Notices({"Error: Unknown Channels Type"})},
        {"a motion kept in a file of its own", WithCamera(LightBlock("L", "") + "AddLight\nLightName M\nLightMotion light.mot\n\n"),
         Notices({"Error: Motion Files Not Supported"})},
        {"an object motion kept in a file", WithCamera("LoadObject cube.lwo\nObjectMotion walk.mot\n\n"),
         Notices({"Error: Motion Files Not Supported"})},
        {"an envelope without keys", WithCamera(LightBlock("L", "LgtIntensity (envelope)\n  1\n  0\nEndBehavior 1\n")),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"a motion without keys", WithCamera("LoadObject cube.lwo\nObjectMotion (unnamed)\n  9\n  0\n\n"),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"a negative key count", WithCamera("AddNullObject N\nObjectMotion (unnamed)\n  9\n  -3\n\n"),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"an object without a motion", WithCamera("LoadObject cube.lwo\nShowObject 6 7\n\n"),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"a null without a motion", WithCamera("AddNullObject N\n\n"),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"a light without a motion", WithCamera("AddLight\nLightName L\nLightType 1\n\n"),
         Notices({"Error: No At Least One Key At 0 Frame Defined."})},
        {"a light without its name", WithCamera("AddLight\nLightType 1\n\n"), Notices({"Error: File Corrupted"})},
        {"an indented end of an envelope",
         WithCamera(LightBlock("L", "LgtIntensity (envelope)\n  1\n  1\n  1\n  0\n  EndBehavior 1\n")),
         Notices({"Error: File Corrupted"})},
        {"a morph without its target line",
         WithCamera(ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0.0f, 0}}) + "ParentObject 1\n")),
         Notices({"Error: File Corrupted"})},
        {"a flare ring of size 0", WithCamera(LightBlock("L", "FlareRingSize 0\n")), "^$"},
        {"a morph that is not an envelope", WithCamera(ObjectBlock("cube.lwo", "Metamorph 0.5\n")), "^$"},
    };
    for (const FailingScene &c : cases)
        ExpectLoadFails(c);
}

TEST(SceneErrorsDeathTest, NameFailures)
{
    // The directory before the object name is not counted: "cubecubes" has nine characters. Null
    // and light names are counted with their leading blank, so 12 becomes 13 and 32 becomes 33,
    // both over their limits, and all three cases print the same message.
    const FailingScene cases[] = {
        {"an object name of nine and three", WithCamera(ObjectBlock("Objects\\cubecubes.lwo")),
         Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
        {"a null name of thirteen with its blank", WithCamera(NullBlock("Twelve Chars")),
         Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
        {"a light name of thirty-three with its blank", WithCamera(LightBlock(std::string(32, 'L'))),
         Notices({"Error: LWO Name Too Long (Must Be 8+3)"})},
    };
    for (const FailingScene &c : cases)
        ExpectLoadFails(c);
}

TEST(SceneErrorsDeathTest, ReferenceFailures)
{
    // Parents and targets are numbered over objects and nulls together from 1, so a light plus one
    // object and one null leave 3 beyond the end. A morph target must be an object, and a target
    // with three points is refused for a cube of four.
    const FailingScene cases[] = {
        {"a parent beyond the objects and nulls",
         SceneHeader() + LightBlock("L") + kObject + NullBlock("N", "ParentObject 3\n") + CameraBlock(),
         Notices({"Error: Can't Find Parent Object"})},
        {"a negative parent", WithCamera(ObjectBlock("cube.lwo", "ParentObject -1\n")),
         Notices({"Error: Can't Find Parent Object"})},
        {"a camera parent beyond the nodes", SceneHeader() + kObject + CameraBlock("ParentObject 2\n"),
         Notices({"Error: Can't Find Parent Object"})},
        {"a camera target beyond the nodes", SceneHeader() + kObject + CameraBlock("TargetObject 2\n"),
         Notices({"Error: Can't Find Target Object"})},
        {"a light target beyond the nodes", WithCamera(kObject + LightBlock("L", "TargetObject 5\n")),
         Notices({"Error: Can't Find Target Object"})},
        {"a morph target that is a null",
         WithCamera(ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0.0f, 0}}) + "MorphTarget 2\n") + NullBlock("N")),
         Notices({"Error: Can't Find Target Object"})},
        {"a morph target with fewer vertices",
         WithCamera(ObjectBlock("cube.lwo", EnvelopeBlock("Metamorph", {{0.0f, 0}}) + "MorphTarget 2\n") +
                    ObjectBlock("tri.lwo")),
         Notices({"Error: Morph Target Has Fewer Vertices Than Its Object"}),
         {{"tri.lwo", LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"S"}),
                                PolygonsChunk({{{0, 1, 2}, 1}})})}}},
    };
    for (const FailingScene &c : cases)
        ExpectLoadFails(c);
}

TEST(SceneErrorsDeathTest, ObjectFailuresShowTheLoadersMessageSecond)
{
    // Only a names chunk, so no points; the scene stops with the mesh check's plain message rather
    // than a loader notice.
    const Bytes noPoints = LwobFile({SurfaceNamesChunk({"S"})});
    const Bytes quad = LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), SurfaceNamesChunk({"S"}),
                                 PolygonsChunk({{{0, 1, 2, 3}, 1}})});
    // Each loader result code appears second under "LWO Loading Error"; 10923 triangles on one
    // surface exceeds the 10922 limit, and a quadrangle prints only its file name.
    const FailingScene cases[] = {
        {"a missing object", WithCamera(ObjectBlock("gone.lwo")),
         Notices({"Error: LWO Loading Error", "Error: No File"})},
        {"an object of another format", WithCamera(ObjectBlock("bad.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Bad File Format"}),
         {{"bad.lwo", ByteWriter().Id("FORM").U4(4).Id("LWO2").bytes()}}},
        {"an object with too many triangles on a surface", WithCamera(ObjectBlock("big.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Too Many Triangles In One Surface - Must Be At Most 10922"}),
         {{"big.lwo", LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"S"}),
                                PolygonsChunk(std::vector<LwobPolygon>(10923, LwobPolygon{{0, 1, 2}, 1}))})}}},
        {"an object that ends after FORM", WithCamera(ObjectBlock("short.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Fread Error"}), {{"short.lwo", {'F', 'O', 'R', 'M'}}}},
        {"an object cut off inside its points", WithCamera(ObjectBlock("cut.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Fread Error"}),
         {{"cut.lwo", LwobFile({ByteWriter().Id("PNTS").U4(48).F4(1).F4(2).F4(3).bytes()})}}},
        {"an object with empty surface names", WithCamera(ObjectBlock("names.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Zero Length in a Chunk"}),
         {{"names.lwo", LwobFile({Chunk("SRFS", {})})}}},
        {"an object with a chunk of a later format", WithCamera(ObjectBlock("tags.lwo")),
         Notices({"Error: LWO Loading Error", "Error: No Chunks"}), {{"tags.lwo", LwobFile({Chunk("TAGS", {0, 0})})}}},
        {"an object without triangles", WithCamera(ObjectBlock("flat.lwo")),
         Notices({"Error: LWO Loading Error", "Error: No Triangles"}),
         {{"flat.lwo", LwobFile({PointsChunk({{0, 0, 0}}), SurfaceNamesChunk({"S"}), Chunk("POLS", {})})}}},
        {"an object with surface number 0", WithCamera(ObjectBlock("zero.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Zero Surface"}),
         {{"zero.lwo", LwobFile({PointsChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), SurfaceNamesChunk({"S"}),
                                 PolygonsChunk({{{0, 1, 2}, 0}})})}}},
        {"an object of 16,385 points", WithCamera(ObjectBlock("many.lwo")),
         Notices({"Error: LWO Loading Error", "Error: Too Much Vertices - Must Be Less Than 65536"}),
         {{"many.lwo", LwobFile({PointsChunk(std::vector<LwobPoint>(16385, LwobPoint{0, 0, 0}))})}}},
        {"a quadrangle", WithCamera(ObjectBlock("quad.lwo")), Fatal("quad.lwo"), {{"quad.lwo", quad}}},
        {"an object without points", WithCamera(ObjectBlock("empty.lwo")),
         Fatal("Can't Be No Vertices In A Mesh"), {{"empty.lwo", noPoints}}},
    };
    for (const FailingScene &c : cases)
        ExpectLoadFails(c);
}
