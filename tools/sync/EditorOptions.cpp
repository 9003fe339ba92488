/*
 * Reads veltra-sync's command-line words into EditorOptions: one sync file path, two flags, and
 * options that each take the next word as their value. Numbers parse with from_chars, which must
 * consume the whole word, and are checked against the limits the time base header defines. The
 * first bad word stops reading and leaves the reason in error.
 */
#include "tools/sync/EditorOptions.h"

#include <charconv>
#include <cstdio>

const char kEditorUsage[] =
    "usage: veltra-sync FILE.sync [--music FILE] [--recover]\n"
    "                   [--bpm B] [--rows-per-beat R] [--beats-per-bar N] [--offset S]\n"
    "                   [--address A] [--port P] [--silent] [--size WxH] [--script FILE]\n"
    "  --music FILE   the module or MP3 (else the one the file names, beside it)\n"
    "  --recover      open FILE.sync.autosave's tracks, left by a session that ended unsaved\n"
    "  --bpm ...      a new file's beat grid for an MP3; for a module, where beats and bars are marked\n"
    "  --address A    where demos link (default 127.0.0.1); --port P (default 7831)\n"
    "  --silent       no sound device: the position runs on a clock\n"
    "  --script FILE  test mode: key and mouse events read from FILE (docs/sync.md)\n";

namespace {

// from_chars accepts no leading space or '+', and the stop check rejects trailing text, so "12x"
// and "" both fail. For unsigned targets such as the port, "-1" fails too.
template <typename Number>
bool ReadNumber(const std::string &word, Number &number)
{
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    return error == std::errc() && stop == end;
}

bool ReadSize(const std::string &word, int &width, int &height)
{
    // The word splits at its first 'x': "1920x1080" gives 1920 and 1080. Sizes from 320×240 to
    // 8192×8192 are accepted.
    const size_t x = word.find('x');
    return x != std::string::npos && ReadNumber(word.substr(0, x), width) && ReadNumber(word.substr(x + 1), height) &&
           width >= 320 && height >= 240 && width <= 8192 && height <= 8192;
}

bool IsValueOption(const std::string &word)
{
    // Only these options take a value; any other word starting with "--" is unknown.
    for (const char *option : {"--music", "--script", "--address", "--port", "--bpm", "--rows-per-beat",
                               "--beats-per-bar", "--offset", "--size"})
        if (word == option)
            return true;
    return false;
}

// The option's value into options; false when it is not one.
bool ReadValue(const std::string &option, const std::string &value, EditorOptions &options)
{
    BeatGrid &grid = options.grid;
    // The port must not be 0, since 0 in EditorOptions stands for the default port. The offset
    // must be at least 0, which also rejects a parsed "nan". Any name not matched here is --size,
    // as IsValueOption has already narrowed the names.
    if (option == "--music")
        options.musicPath = value;
    else if (option == "--script")
        options.script = value;
    else if (option == "--address")
        options.address = value;
    else if (option == "--port")
        return ReadNumber(value, options.port) && options.port != 0;
    else if (option == "--bpm")
        return ReadNumber(value, grid.beatsPerMinute) && grid.beatsPerMinute >= kLeastBeatsPerMinute &&
               grid.beatsPerMinute <= kMostBeatsPerMinute;
    else if (option == "--rows-per-beat")
        return ReadNumber(value, grid.rowsPerBeat) && grid.rowsPerBeat >= 1 && grid.rowsPerBeat <= kMostRowsPerBeat;
    else if (option == "--beats-per-bar")
        return ReadNumber(value, grid.beatsPerBar) && grid.beatsPerBar >= 1 && grid.beatsPerBar <= kMostBeatsPerBar;
    else if (option == "--offset")
        return ReadNumber(value, grid.offsetSeconds) && grid.offsetSeconds >= 0.0;
    else
        return ReadSize(value, options.width, options.height);
    // Reached only by the string options, which accept any non-empty value.
    return !value.empty();
}

} // namespace

bool ReadEditorOptions(const std::vector<std::string> &words, EditorOptions &options, std::string &error)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        // --recover and --silent take no value.
        if (word == "--recover") {
            options.recover = true;
        } else if (word == "--silent") {
            options.silent = true;
        } else if (word.rfind("--", 0) == 0) {
            if (!IsValueOption(word)) {
                error = "unknown option " + word;
                return false;
            }
            // The next word is taken as the value even when it starts with "--": "--music
            // --silent" names a music file "--silent".
            if (i + 1 == words.size() || !ReadValue(word, words[i + 1], options)) {
                error = i + 1 == words.size() ? word + " needs a value" : word + " " + words[i + 1] + ": not a usable value";
                return false;
            }
            // Skips the value word just read.
            ++i;
        } else if (options.syncPath.empty()) {
            options.syncPath = word;
        } else {
            error = "one sync file at a time: " + word;
            return false;
        }
    }
    // Reading fails only here when no bare word named the sync file.
    if (options.syncPath.empty())
        error = "no sync file named";
    return !options.syncPath.empty();
}
