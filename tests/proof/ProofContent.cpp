/*
 * Writes the proof run's files into one folder: a generated LightWave object of a textured square,
 * a scene text placing four copies of it under a turning null with a lamp, a sun and a camera, two
 * generated JPEG images, a generated module, and copies of the flare image and the MP3 fixture
 * from the source tree. Names must agree across files: the scene loads square.lwo and the object's
 * surface loads tile.jpg.
 */
#include "ProofContent.h"

#include "scene/Surface.h"
#include "support/JpegWriter.h"
#include "support/LwobWriter.h"
#include "support/ModuleWriter.h"
#include "support/SceneScript.h"
#include "support/TempDir.h"

#include <filesystem>

namespace {

// A square of two triangles with the tile image projected on both sides.
Bytes TexturedSquare()
{
    // Both triangles name surface index 1, the first entry of the names chunk, and the
    // double-sided flag makes them visible from either side.
    return LwobFile({PointsChunk({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}), SurfaceNamesChunk({"Tile"}),
                     PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
                     SurfaceChunk("Tile", {ColorSubChunk(200, 200, 200), WordSubChunk("FLAG", kSurfaceDoubleSided),
                                           NameSubChunk("CTEX", "Planar Image Map"),
                                           NameSubChunk("TIMG", "tile.jpg"), WordSubChunk("TFLG", 4),
                                           VectorSubChunk("TSIZ", 2, 2, 1), FloatSubChunk("TOPC", 1.0f)})});
}

// Four squares circling a null, a point light with its flare, a sun, a camera.
std::string SceneText()
{
    SceneKey still = PoseKey(0, 0, 0, 0);
    SceneKey turned = PoseKey(proof::kSceneLength, 0, 0, 0);
    turned.values[3] = 360.0f; // heading: one turn over the scene
    std::string text = SceneHeader() + MovedNull("Hub", {still, turned});
    for (int i = 0; i < 4; ++i) {
        // For i from 0 to 3 this places the squares at (-2,-2), (2,-2), (-2,2) and (2,2).
        float x = static_cast<float>(i % 2) * 4.0f - 2.0f, y = static_cast<float>(i / 2) * 4.0f - 2.0f;
        SceneKey first = PoseKey(0, x, y, 0), last = PoseKey(proof::kSceneLength, x, y, 1.5f);
        last.values[5] = 180.0f; // bank
        // Parenting to object 1 hangs each square from the Hub null written before them, so the
        // hub's turn carries them round.
        text += MovedObject("square.lwo", {first, last}, "ParentObject 1\n");
    }
    text += MovedLight("Lamp", {PoseKey(0, -3, 2, -3), PoseKey(proof::kSceneLength, 3, 2, -3)},
                       "LightColor 255 220 180\nLgtIntensity 1\nLightType 1\nLightRange 20\n");
    text += LightBlock("Sun", "LightColor 255 255 255\nLgtIntensity 0.8\nLightType 0\n");
    text += MotionBlock("CameraMotion (unnamed)", {PoseKey(0, 0, 0, -12)}) + "ZoomFactor 3.2\n\n";
    return text;
}

} // namespace

void WriteProofContent(const std::string &folder)
{
    auto path = [&](const char *name) { return folder + "/" + name; };
    // Overwriting lets the content be written again into a folder that already holds it; without
    // it copy_file throws on the existing file.
    std::filesystem::copy_file(std::string(VELTRA_SOURCE_DIR) + "/data/flare.jpg", path("flare.jpg"),
                               std::filesystem::copy_options::overwrite_existing);
    WriteFile(path("tile.jpg"), MakeJpeg(128, 128, JpegKind::Baseline, 180, 120, 60, true));
    WriteFile(path(proof::kSpriteImage), MakeJpeg(64, 64, JpegKind::Baseline, 40, 160, 220, true));
    WriteFile(path("square.lwo"), TexturedSquare());
    WriteFile(path(proof::kSceneName), SceneText());
    WriteFile(path(proof::kModuleName), MakeTestModule(4));
    std::filesystem::copy_file(std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/tone-44k-stereo.mp3",
                               path(proof::kMp3Name), std::filesystem::copy_options::overwrite_existing);
}
