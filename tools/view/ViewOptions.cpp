/*
 * Turns the viewer's command-line words into ViewOptions and tells an MP3 stream from a module by
 * the file's extension, with kViewUsage as the help text. ReadViewOptions fills options while it
 * reads, so a false return can leave some fields already set.
 */
#include "tools/view/ViewOptions.h"

#include <cctype>
#include <charconv>

const char *const kViewUsage =
    "usage: veltra-view [OPTIONS] [--watch] SCENE.lws\n"
    "       veltra-view [OPTIONS] ARCHIVE SCENE.lws\n"
    "\n"
    "Plays a LightWave scene in a loop from its first to its last frame at its\n"
    "frames per second, with camera 1. With ARCHIVE, SCENE and the files it\n"
    "names are members of that virtual disk archive.\n"
    "\n"
    "  --frames N     draw N frames, one scene frame each, and end; without a\n"
    "                 display the scene is drawn once from first to last frame\n"
    "                 (VELTRA_CAPTURE=DIR keeps every frame as a PNG in DIR)\n"
    "  --music FILE   play a module or an MP3 file (by its extension) beside it\n"
    "  --setup        choose the display in the engine's setup dialog first\n"
    "  --start FRAME  begin at scene frame FRAME\n"
    "  --camera C     begin with camera C when the scene has it\n"
    "  --paused       begin paused\n"
    "  --watch        load the scene, its objects and its images again whenever\n"
    "                 one of them is saved, keeping the frame, the camera and\n"
    "                 the pause; a save the engine refuses shows the engine's\n"
    "                 message and the scene plays on as it was until the files\n"
    "                 load again. One line per reload on standard output. Runs\n"
    "                 until closed, also without a display\n"
    "\n"
    "Keys: Space pauses, Left and Right step one frame while paused, 1 to 9\n"
    "choose the camera, F shows or hides the frame rate, Escape quits.\n";

namespace {

bool ReadNumber(const std::string &word, long &number)
{
    const char *end = word.data() + word.size();
    // from_chars reads base ten with no leading whitespace or plus sign; a value too large for
    // long gives result_out_of_range, and trailing text such as "12x" fails because stop does not
    // reach end.
    const auto [stop, error] = std::from_chars(word.data(), end, number);
    return error == std::errc() && stop == end && !word.empty();
}

bool ReadCount(const std::string &word, long &count)
{
    // Only negatives are refused, so "--frames 0" passes.
    return ReadNumber(word, count) && count >= 0;
}

} // namespace

bool ReadViewOptions(const std::vector<std::string> &words, ViewOptions &options)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < words.size(); ++i) {
        // An option that needs a value but is the last word makes the whole line fail.
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--frames") {
            // The pre-increment consumes the value word, so the loop does not read it again as an
            // option or a file.
            if (!hasValue || !ReadCount(words[++i], options.frames))
                return false;
        } else if (words[i] == "--music") {
            if (!hasValue || words[i + 1].empty())
                return false;
            options.music = words[++i];
        } else if (words[i] == "--setup") {
            options.setup = true;
        } else if (words[i] == "--start") {
            long frame = 0;
            if (!hasValue || !ReadNumber(words[++i], frame))
                return false;
            options.start = frame;
        } else if (words[i] == "--camera") {
            long camera = 0;
            // Cameras from 1 to 65535 fit the unsigned short that the camera is later cast to.
            if (!hasValue || !ReadNumber(words[++i], camera) || camera < 1 || camera > 65535)
                return false;
            options.camera = static_cast<int>(camera);
        } else if (words[i] == "--paused") {
            options.paused = true;
        } else if (words[i] == "--watch") {
            options.watch = true;
        } else if (words[i] == "--check") {
            options.check = true;
        } else if (words[i].size() > 1 && words[i][0] == '-') {
            return false;
        } else {
            files.push_back(words[i]);
        }
    }
    // One file is the scene; two are the archive followed by the scene.
    if (files.empty() || files.size() > 2)
        return false;
    if (files.size() == 2)
        options.archive = files[0];
    options.scene = files.back();
    // Watching and checking read plain files.
    if ((options.watch || options.check) && !options.archive.empty())
        return false;
    // --check must stand alone with its scene: {"--check", "a.lws"} passes, and adding any other
    // option fails.
    return !(options.check && words.size() != 2);
}

bool IsMp3Name(const std::string &name)
{
    // The last dot decides, so "song.MP3" gives "MP3", lowered to "mp3", which is true, while
    // "a.mp3.xm" gives "xm", which is false; a name with no dot counts as a module.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "mp3" || extension == "mp2" || extension == "mp1";
}
