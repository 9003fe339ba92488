// democontent: writes the sample demo's generated content into a folder:
// its objects (LightWave .lwo), its textures (.jpg) and its music (demo.mod).
#include "tools/democontent/DemoObjects.h"
#include "tools/democontent/DemoSong.h"
#include "tools/democontent/DemoTextures.h"
#include "tools/democontent/LwobEncoder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Quality handed to EncodeJpeg for every texture; an empty result from the encoder counts as
// failure.
constexpr int kJpegQuality = 94;

// Succeeds only if the whole vector was written and the file closed without error; fclose still
// runs after a short write, and its own failure also counts, since buffered bytes may reach the
// file only then. On failure perror prints the path with the current errno.
bool WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written)
        std::perror(path.c_str());
    return written;
}

bool WriteObjects(const std::filesystem::path &folder)
{
    for (const democontent::NamedMesh &object : democontent::DemoObjects()) {
        // Each mesh is checked against the loader limits before it is encoded; the first problem
        // ends the run, and the objects before it are already on disk.
        std::string problem = democontent::LoaderLimitProblem(object.mesh);
        if (!problem.empty()) {
            std::fprintf(stderr, "democontent: %s: %s\n", object.fileName.c_str(), problem.c_str());
            return false;
        }
        if (!WriteFile(folder / object.fileName, democontent::EncodeLwob(object.mesh)))
            return false;
    }
    return true;
}

bool WriteTextures(const std::filesystem::path &folder)
{
    for (const democontent::NamedImage &texture : democontent::DemoTextures()) {
        std::vector<uint8_t> jpeg = democontent::EncodeJpeg(texture.image, kJpegQuality);
        if (jpeg.empty()) {
            std::fprintf(stderr, "democontent: the JPEG encoder failed on %s\n", texture.fileName.c_str());
            return false;
        }
        if (!WriteFile(folder / texture.fileName, jpeg))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly one argument is accepted. An explicit --help or -h prints usage to stdout with exit
    // code 0; a wrong argument count prints it to stderr with exit code 2.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs("usage: democontent FOLDER\n"
                   "writes the sample demo's objects (*.lwo), textures (*.jpg) and music (demo.mod)\n"
                   "into FOLDER, which is made when missing\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    // The error_code overload reports failure in error rather than throwing, and a folder that
    // already exists is not an error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "democontent: cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    // && short-circuits, so objects, textures and demo.mod are written in that order and the first
    // failing stage stops the later ones.
    bool written = WriteObjects(folder) && WriteTextures(folder) &&
                   WriteFile(folder / "demo.mod", democontent::EncodeMod(democontent::DemoSong()));
    return written ? 0 : 1;
}
