// veltra-import: converts a glTF, FBX, COLLADA or OBJ scene into the
// LightWave objects, JPEG images and LightWave scene the engine loads.
#include "tools/import/OutputFolder.h"
#include "tools/import/SceneWriter.h"
#include "tools/import/SourceReader.h"
#include "tools/import/Watch.h"
#include "tools/import/WrittenNames.h"
#include "tools/obj2lwob/ShortName.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Prefix of every line written to stderr and of the summary line.
constexpr const char *kProgram = "veltra-import";

// Goes to stdout for --help (exit 0) and to stderr for arguments that cannot be read (exit 2).
constexpr const char *kUsage =
    "usage: veltra-import [--fps N] [--camera NAME] [--animation NAME|NUMBER] [--force] [--watch] SOURCE OUTDIR\n"
    "       veltra-import --list SOURCE\n"
    "\n"
    "Converts a scene (glTF 2.0 .gltf or .glb, FBX, COLLADA .dae or Wavefront\n"
    "OBJ) into files VeltraDX7 loads, all with 8.3 names: one LightWave object\n"
    "(LWOB) per mesh or part of a mesh, one LightWave scene (LWSC) named after\n"
    "the source, and the images as JPEG. docs/formats.md tells what each\n"
    "feature of the source becomes; every loss is one warning line.\n"
    "\n"
    "  --fps N        frames per second (default: the source's rate where it\n"
    "                 has one, else 24)\n"
    "  --camera NAME  the camera node to use (default: the first)\n"
    "  --animation NAME|NUMBER\n"
    "                 the animation to convert, by name or by number from 1\n"
    "                 (default: the one that moves the most nodes, the longest\n"
    "                 of those); only one is ever converted\n"
    "  --list         list the source's animations and write nothing\n"
    "  --force        write into OUTDIR even when it holds files\n"
    "  --watch        convert again whenever the source's folder changes, until\n"
    "                 interrupted (implies --force after the first conversion)\n"
    "\n"
    "A source the library cannot read ends with its message and exit status 1;\n"
    "nothing is written unless the whole conversion succeeds.\n";

// output stays empty with --list.
struct Arguments {
    ReadOptions options;
    std::string source;
    std::string output;
    bool force = false;
    bool watch = false;
    bool list = false;
};

bool ReadNumber(const std::string &word, float &value)
{
    char *end = nullptr;
    value = std::strtof(word.c_str(), &end);
    // The whole word must parse and lie in (0, 1000]: "24" passes, while "24fps", "0" and "nan"
    // fail.
    return end != word.c_str() && *end == '\0' && value > 0 && value <= 1000;
}

bool ReadArguments(const std::vector<std::string> &words, Arguments &arguments)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < words.size(); ++i) {
        // Checked before ++i, so an option ending the line fails instead of reading past the end.
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--fps") {
            if (!hasValue || !ReadNumber(words[++i], arguments.options.framesPerSecond))
                return false;
        } else if (words[i] == "--camera") {
            if (!hasValue)
                return false;
            arguments.options.camera = words[++i];
        } else if (words[i] == "--animation") {
            if (!hasValue)
                return false;
            arguments.options.animation = words[++i];
        } else if (words[i] == "--list") {
            arguments.list = true;
        } else if (words[i] == "--force") {
            arguments.force = true;
        } else if (words[i] == "--watch") {
            arguments.watch = true;
        } else if (words[i].size() > 1 && words[i][0] == '-') {
            return false;
        } else {
            paths.push_back(words[i]);
        }
    }
    // --list takes SOURCE alone and a conversion takes SOURCE and OUTDIR; --list with --watch is
    // refused.
    if (paths.size() != (arguments.list ? 1u : 2u) || (arguments.list && arguments.watch))
        return false;
    arguments.source = paths[0];
    if (!arguments.list)
        arguments.output = paths[1];
    return true;
}

// Returns 1 so callers can return its result as their exit status.
int Refuse(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// The scene file's name: the source's own name in ASCII cut to 8.3, with .lws.
std::string SceneFileName(const std::string &source)
{
    return SuggestShortFileName(AsciiName(fs::path(source).stem().string()) + ".lws", "lws");
}

void Print(const char *kind, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, kind, line.c_str());
}

// --list: one line per animation of the source, the one converted by
// default marked.
int List(const Arguments &arguments)
{
    ImportScene scene;
    std::string error;
    // The source is read with the same options, so the marked row is the animation index the
    // reader chose; rows count from 1 while scene.animation is compared with the zero-based index.
    if (!ReadSource(arguments.source, arguments.options, scene, error))
        return Refuse(arguments.source + ": " + error);
    if (scene.animations.empty())
        std::printf("%s has no animation\n", arguments.source.c_str());
    for (size_t i = 0; i < scene.animations.size(); ++i) {
        const ImportAnimation &animation = scene.animations[i];
        std::printf("%zu  %s  %.2f seconds, moves %d node%s%s\n", i + 1,
                    animation.name.empty() ? "(unnamed)" : animation.name.c_str(), animation.seconds,
                    animation.movedNodes, animation.movedNodes == 1 ? "" : "s",
                    static_cast<int>(i) == scene.animation ? "  (converted)" : "");
    }
    return 0;
}

int Convert(const Arguments &arguments, bool force)
{
    // Checked before reading the source, so a folder that holds files is refused without any work.
    if (!force && !FolderIsEmpty(arguments.output))
        return Refuse(arguments.output + ": the folder holds files; --force writes into it all the same");
    ImportScene scene;
    std::string error;
    if (!ReadSource(arguments.source, arguments.options, scene, error))
        return Refuse(arguments.source + ": " + error);
    std::vector<WrittenFile> files;
    // Copies, so the reader's messages come first and the writer's are appended after them.
    std::vector<std::string> warnings = scene.warnings;
    std::vector<std::string> notes = scene.notes;
    WriteImport(scene, SceneFileName(arguments.source), files, warnings, &notes);
    Print("note", notes);
    Print("warning", warnings);
    // Files are placed only after the whole conversion has succeeded in memory; the notes and
    // warnings are already printed even if placing fails.
    if (!PlaceFiles(arguments.output, files, error))
        return Refuse(error);
    std::printf("%s: %zu files written to %s, scene %s\n", kProgram, files.size(), arguments.output.c_str(),
                SceneFileName(arguments.source).c_str());
    // Flushed so that the summary appears at once when stdout is a pipe and the watch loop then
    // blocks.
    std::fflush(stdout);
    return 0;
}

// Converts, then again after every change of the source's folder, until a
// signal ends the wait. A failed conversion is reported and waited out.
int ConvertOnEveryChange(const Arguments &arguments)
{
    // The watch comes first, so that a save during the first conversion is
    // not missed.
    const fs::path source = fs::absolute(arguments.source);
    // The ignored name is the output folder's last component, so an output folder inside the
    // source folder does not trigger another conversion.
    FolderWatch watch(source.parent_path().string(), fs::path(arguments.output).filename().string());
    if (!watch.Ready())
        return Refuse(source.parent_path().string() + ": cannot watch the folder");
    // Only the first conversion honours --force; the status returned is that of the last
    // conversion once a signal or failure ends the wait.
    int status = Convert(arguments, arguments.force);
    while (watch.WaitForChange())
        status = Convert(arguments, true);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's own name is left out of the words.
    const std::vector<std::string> words(argv + 1, argv + argc);
    // --help is recognised only as the sole argument.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Arguments arguments;
    if (!ReadArguments(words, arguments)) {
        std::fputs(kUsage, stderr);
        // Usage errors exit with 2, apart from the 1 of a failed read or conversion.
        return 2;
    }
    if (arguments.list)
        return List(arguments);
    if (arguments.watch)
        return ConvertOnEveryChange(arguments);
    return Convert(arguments, arguments.force);
}
