// veltra-sync-tool: the sync file from the command line. Checks a file, lists a
// module's played rows, and imports GNU Rocket's tracks.
#include "sync/DataFiles.h"
#include "sync/ModuleUnroller.h"
#include "sync/SyncFile.h"
#include "tools/sync-tool/RocketImport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Prefix of every error and warning line.
constexpr const char *kProgram = "veltra-sync-tool";

// Printed to stderr for a bad command line and to stdout for --help.
constexpr const char *kUsage =
    "usage: veltra-sync-tool check FILE.sync\n"
    "       veltra-sync-tool rows MODULE\n"
    "       veltra-sync-tool import-rocket --bpm B --rows-per-beat R [--offset S]\n"
    "                        [--module MODULE | --stream NAME] TRACKS.rocket FILE.sync\n"
    "\n"
    "check reads a sync file as the library does and lists its tracks (keys,\n"
    "and those at rows the music never plays), or says what is wrong with it.\n"
    "\n"
    "rows unrolls a tracker module as libopenmpt plays it and lists its played\n"
    "rows, \"order:row start-seconds\" a line.\n"
    "\n"
    "import-rocket moves the tracks of GNU Rocket's XML save file into a sync\n"
    "file. Rocket row n is at S + n * 60 / (B * R) seconds of the music (S is 0\n"
    "unless given), and its key goes to the played row that starts nearest\n"
    "then; Rocket's step, linear, smooth and ramp keys keep their type. When\n"
    "FILE.sync is there its music and rows are used and its other tracks kept\n"
    "(a track of the same name is replaced); --module unrolls that module\n"
    "instead, and the file names it by its file name, as a host loads it. A\n"
    "new file needs --module, or --stream for an MP3 stream, whose grid is\n"
    "then B beats a minute of R rows from S seconds, 4 beats a bar.\n"
    "\n"
    "Keys past the music's end, and a second key on one played row, are left\n"
    "out with a warning. Refused, with exit status 1 and nothing written: a\n"
    "sync file or Rocket file that does not read, a module libopenmpt does not\n"
    "read, a track name a sync file cannot keep.\n";

// Prints the message to stderr and gives exit status 1 for the command to return from main.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 1;
}

// Each FileRead outcome gives its own message; the trailing return covers a value outside the
// three cases.
bool ReadText(const std::string &path, std::string &text, std::string &error)
{
    std::vector<uint8_t> bytes;
    switch (ReadPlainFile(path, bytes)) {
    case FileRead::Read:
        text.assign(bytes.begin(), bytes.end());
        return true;
    case FileRead::Missing:
        error = path + ": there is no such file";
        return false;
    case FileRead::Failed:
        error = path + ": the file cannot be read";
        return false;
    }
    return false;
}

// A missing module and an unreadable one get the same message; the bytes then go to UnrollModule
// with the path as the name.
bool Unroll(const std::string &path, UnrolledModule &module, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (ReadPlainFile(path, bytes) != FileRead::Read) {
        error = path + ": the module cannot be read";
        return false;
    }
    return UnrollModule(bytes, path, module, error);
}

int Check(const std::string &path)
{
    std::string text, error;
    SyncDocument document;
    if (!ReadText(path, text, error))
        return Fail(error);
    const ReadOutcome read = ParseSyncText(text, path, document);
    if (!read.ok)
        return Fail(read.error);
    // A stream document prints 0 played rows here; only a module's row count is shown.
    std::printf("%s: %s \"%s\", %d played rows, %zu tracks\n", path.c_str(),
                document.music.kind == MusicKind::Module ? "module" : "stream", document.music.name.c_str(),
                document.music.kind == MusicKind::Module ? document.timeBase.RowCount() : 0, document.tracks.Count());
    // Tracks are listed in IdsByName order. The count of keys at unplayed rows is shown only when
    // it is above zero.
    for (uint32_t id : document.tracks.IdsByName()) {
        const Track &track = document.tracks.At(id);
        std::printf("  %s: %zu keys", track.Name().c_str(), track.Keys().size());
        if (track.UnreachableCount() > 0)
            std::printf(", %zu where the music never plays", track.UnreachableCount());
        std::printf("\n");
    }
    return 0;
}

int Rows(const std::string &path)
{
    UnrolledModule module;
    std::string error;
    if (!Unroll(path, module, error))
        return Fail(error);
    const TimeBase &rows = module.timeBase;
    // One line per played row: its order:row label and start time with six decimals, then the
    // music's end time.
    for (int32_t i = 0; i < rows.RowCount(); ++i)
        std::printf("%s %.6f\n", rows.Label(rows.PositionOf(i)).c_str(), rows.StartOf(i));
    std::printf("end %.6f\n", rows.EndSeconds());
    return 0;
}

struct ImportArguments {
    RocketGrid grid;
    std::string module;
    std::string stream;
    // Kept apart from stream because "--stream" with an empty name still counts as given, while
    // --module is tested by emptiness.
    bool streamGiven = false;
    std::string rocket;
    std::string sync;
};

// The whole word must be a finite number. "12x" fails because end stops at 'x', "" fails because
// end stays at text, and "inf" or "nan" fail on isfinite.
bool ReadNumber(const char *text, double &number)
{
    char *end = nullptr;
    number = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(number);
}

// Options take the next word as their value. A known option at the very end has no value, so it
// falls to the "--" branch and is refused along with any unknown option. Every other word is a
// file. Exactly two files are needed, the Rocket file then the sync file, and --module with
// --stream is refused. --bpm and --rows-per-beat default to 0, so requiring both above 0 makes
// them mandatory; --offset may be any finite number, negative included.
bool ReadImportArguments(int count, char **words, ImportArguments &arguments)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const std::string_view word = words[i];
        const bool hasValue = i + 1 < count;
        if (word == "--bpm" && hasValue) {
            if (!ReadNumber(words[++i], arguments.grid.beatsPerMinute))
                return false;
        } else if (word == "--rows-per-beat" && hasValue) {
            if (!ReadNumber(words[++i], arguments.grid.rowsPerBeat))
                return false;
        } else if (word == "--offset" && hasValue) {
            if (!ReadNumber(words[++i], arguments.grid.offsetSeconds))
                return false;
        } else if (word == "--module" && hasValue) {
            arguments.module = words[++i];
        } else if (word == "--stream" && hasValue) {
            arguments.stream = words[++i];
            arguments.streamGiven = true;
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            files.emplace_back(word);
        }
    }
    if (files.size() != 2 || (!arguments.module.empty() && arguments.streamGiven))
        return false;
    arguments.rocket = files[0];
    arguments.sync = files[1];
    return arguments.grid.beatsPerMinute > 0.0 && arguments.grid.rowsPerBeat > 0.0;
}

// The document the tracks go into: the file that is there, with the music
// --module names unrolled in place of its rows; or a new one for the module
// or the stream.
bool TargetDocument(const ImportArguments &arguments, SyncDocument &document, std::string &error)
{
    std::vector<uint8_t> bytes;
    // Missing is not an error by itself: a new document may be built below.
    const FileRead there = ReadPlainFile(arguments.sync, bytes);
    if (there == FileRead::Failed) {
        error = arguments.sync + ": the file cannot be read";
        return false;
    }
    if (there == FileRead::Read) {
        const ReadOutcome read = ParseSyncText(std::string(bytes.begin(), bytes.end()), arguments.sync, document);
        if (!read.ok) {
            error = read.error;
            return false;
        }
    } else if (arguments.module.empty() && !arguments.streamGiven) {
        error = arguments.sync + " is not there: a new file needs --module or --stream";
        return false;
    }
    // With --module, an existing file's music and time base are replaced by the unrolled module.
    // The file records only the module's file name, not the path given.
    if (!arguments.module.empty()) {
        UnrolledModule module;
        if (!Unroll(arguments.module, module, error))
            return false;
        document.music = module.identity;
        document.music.name = std::filesystem::path(arguments.module).filename().string();
        document.timeBase = module.timeBase;
    } else if (arguments.streamGiven && there != FileRead::Read) {
        const RocketGrid &grid = arguments.grid;
        if (grid.beatsPerMinute < kLeastBeatsPerMinute || grid.beatsPerMinute > kMostBeatsPerMinute ||
            grid.rowsPerBeat != std::floor(grid.rowsPerBeat) || grid.rowsPerBeat > kMostRowsPerBeat) {
            error = "a stream's grid needs 1 to 1000 beats a minute and a whole number of rows a beat up to 64";
            return false;
        }
        document.music = {MusicKind::Stream, arguments.stream, 0, 0.0};
        // The stream's grid always has 4 beats a bar.
        document.timeBase = TimeBase::ForGrid(BeatGrid{grid.beatsPerMinute, uint32_t(grid.rowsPerBeat), 4,
                                                       grid.offsetSeconds});
    }
    // Re-places the tracks already in the document, whose time base may have just changed.
    document.tracks.PlaceAll(document.timeBase);
    return true;
}

// Order of steps: read the arguments, read the Rocket file, build the target document, then
// import. The sync file is written only after all of these succeed, so any refusal leaves it
// untouched.
int ImportRocket(int count, char **words)
{
    ImportArguments arguments;
    if (!ReadImportArguments(count, words, arguments))
        return Usage();
    std::string text, error;
    std::vector<RocketTrack> tracks;
    if (!ReadText(arguments.rocket, text, error) || !ReadRocketText(text, arguments.rocket, tracks, error))
        return Fail(error);
    SyncDocument document;
    std::vector<std::string> warnings;
    if (!TargetDocument(arguments, document, error) ||
        !ImportRocketTracks(tracks, arguments.grid, document, warnings, error))
        return Fail(error);
    // Warnings go out before the write is attempted, so they show even when the write fails.
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning.c_str());
    const WriteOutcome written = WriteSyncFile(arguments.sync, document);
    if (!written.ok)
        return Fail(written.error);
    // Counts Rocket tracks, including any whose keys were all left out.
    std::printf("%s: %zu tracks imported from %s\n", arguments.sync.c_str(), tracks.size(),
                arguments.rocket.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // With no command word, command is empty and falls through to Usage.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "check" && argc == 3)
        return Check(argv[2]);
    if (command == "rows" && argc == 3)
        return Rows(argv[2]);
    if (command == "import-rocket")
        return ImportRocket(argc - 2, argv + 2);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage();
}
