// veltra-obj2lwob: converts a Wavefront OBJ file into a LightWave object file
// the engine loads.
#include "tools/obj2lwob/Converter.h"
#include "tools/obj2lwob/ShortName.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Prefix of every message the program prints.
constexpr const char *kProgram = "veltra-obj2lwob";

constexpr const char *kUsage =
    "usage: veltra-obj2lwob [--map planar|cylindrical|spherical] [--axis x|y|z] INPUT.obj [OUTPUT.lwo]\n"
    "\n"
    "Converts a Wavefront OBJ file and its MTL files, read by assimp as\n"
    "veltra-import reads them, into a LightWave object (LWOB) for VeltraDX7.\n"
    "OUTPUT defaults to INPUT with the extension .lwo and must be an 8.3 name,\n"
    "the only kind the engine loads.\n"
    "\n"
    "  - Faces of any size are split into triangles; OBJ's right-handed\n"
    "    coordinates become LightWave's left-handed ones (z changes sign).\n"
    "  - Every material used becomes a surface with its Kd colour; faces\n"
    "    whose corners have different normals (smooth-shaded) make the\n"
    "    surface smooth.\n"
    "  - LWOB objects carry no texture coordinates: the OBJ's vt values are\n"
    "    not used. A material's map_Kd image is projected onto its surface\n"
    "    instead, by the map --map chooses (planar by default), along the\n"
    "    axis --axis chooses (z for planar maps, y for the others), over the\n"
    "    surface's bounding box. The engine loads JPEG images with 8.3 names.\n"
    "\n"
    "Refused, with exit status 1 and no file written: an input not named .obj,\n"
    "a file assimp cannot read (its message is shown), a file without faces,\n"
    "more than 16384 points (one per vertex and surface), more than 10922\n"
    "triangles on one surface, an output name that is not 8.3.\n";

// Filled by ReadArguments. Options not given keep the values ConvertOptions starts with.
struct Arguments {
    ConvertOptions options;
    std::string input;
    std::string output;
};

// On an unknown word, returns false and leaves kind as it was.
bool ReadMapKind(const std::string &word, MapKind &kind)
{
    if (word == "planar")
        kind = MapKind::Planar;
    else if (word == "cylindrical")
        kind = MapKind::Cylindrical;
    else if (word == "spherical")
        kind = MapKind::Spherical;
    else
        return false;
    return true;
}

bool ReadAxis(const std::string &word, ConvertOptions &options)
{
    if (word == "x")
        options.axis = MapAxis::X;
    else if (word == "y")
        options.axis = MapAxis::Y;
    else if (word == "z")
        options.axis = MapAxis::Z;
    else
        return false;
    return true;
}

// Options may come before or after the file names, and a later one replaces an earlier one. A lone
// "-" counts as a file name; any other word beginning with '-' fails. False makes main print the
// usage and exit with 2.
bool ReadArguments(const std::vector<std::string> &words, Arguments &arguments)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--map") {
            // An option needs a following word. "--map" as the last word fails, and so does "--map
            // --axis z", because "--axis" is read as the map kind.
            if (!hasValue || !ReadMapKind(words[++i], arguments.options.map))
                return false;
        } else if (words[i] == "--axis") {
            if (!hasValue || !ReadAxis(words[++i], arguments.options))
                return false;
        } else if (words[i].size() > 1 && words[i][0] == '-') {
            return false;
        } else {
            files.push_back(words[i]);
        }
    }
    if (files.empty() || files.size() > 2)
        return false;
    arguments.input = files[0];
    // The default keeps the input's directory: "models/car.obj" gives "models/car.lwo". "a.b.obj"
    // gives "a.b.lwo", which Convert then refuses as not 8.3.
    arguments.output =
        files.size() == 2 ? files[1] : std::filesystem::path(files[0]).replace_extension(".lwo").string();
    return true;
}

// Prints "veltra-obj2lwob: message" on stderr; the 1 it returns becomes the exit status.
int Refuse(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// Open, write and close failures all leave the stream failed, and that is checked once after
// close. The path is then removed, with its error ignored, so no partial file stays behind.
bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file)
        return true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

int Convert(const Arguments &arguments)
{
    const std::string name = std::filesystem::path(arguments.output).filename().string();
    // The output name is checked before the input is read, so a bad name is refused without
    // converting. For "out/LongObjectName.lwo", the suggestion keeps the directory:
    // "out/LongObje.lwo".
    if (!IsShortFileName(name)) {
        const std::filesystem::path suggestion =
            std::filesystem::path(arguments.output).replace_filename(SuggestShortFileName(name, "lwo"));
        return Refuse("'" + name + "' is not an 8.3 name, which the engine needs to load an object; " +
                      "try '" + suggestion.string() + "'");
    }
    Conversion conversion;
    // Only a ConversionError is caught here and turned into a refusal with status 1.
    try {
        conversion = ConvertObj(arguments.input, arguments.options);
    } catch (const ConversionError &error) {
        return Refuse(error.what());
    }
    // Warnings go to stderr before the write, so they show even when writing fails.
    for (const std::string &warning : conversion.warnings)
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning.c_str());
    if (!WriteFile(arguments.output, WriteLwob(conversion.object)))
        return Refuse(arguments.output + ": cannot write the file");
    const LwobObject &object = conversion.object;
    std::printf("%s: %zu points, %zu triangles, %zu surfaces\n", arguments.output.c_str(), object.points.size(),
                object.triangles.size(), object.surfaces.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Help is given only when it is the sole word. Alongside other words, "--help" is an unknown
    // option and gives the usage on stderr with status 2.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Arguments arguments;
    if (!ReadArguments(words, arguments)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Convert(arguments);
}
