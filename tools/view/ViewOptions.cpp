#include "tools/view/ViewOptions.h"

#include <cctype>
#include <charconv>

const char *const kViewUsage =
    "usage: veltra-view [--frames N] [--music FILE] [--setup] SCENE.lws\n"
    "       veltra-view [--frames N] [--music FILE] [--setup] ARCHIVE SCENE.lws\n"
    "\n"
    "Plays a LightWave scene in a loop from its first to its last frame at its\n"
    "frames per second, with camera 1. With ARCHIVE, SCENE and the files it\n"
    "names are members of that virtual disk archive.\n"
    "\n"
    "  --frames N    draw N frames, one scene frame each, and end; without a\n"
    "                display the scene is drawn once from first to last frame\n"
    "                (VELTRA_CAPTURE=DIR keeps every frame as a PNG in DIR)\n"
    "  --music FILE  play a module or an MP3 file (by its extension) beside it\n"
    "  --setup       choose the display in the engine's setup dialog first\n"
    "\n"
    "Keys: Space pauses, Left and Right step one frame while paused, 1 to 9\n"
    "choose the camera, F shows or hides the frame rate, Escape quits.\n";

namespace {

bool ReadCount(const std::string &word, long &count)
{
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, count);
    return error == std::errc() && stop == end && count >= 0;
}

} // namespace

bool ReadViewOptions(const std::vector<std::string> &words, ViewOptions &options)
{
    std::vector<std::string> files;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool hasValue = i + 1 < words.size();
        if (words[i] == "--frames") {
            if (!hasValue || !ReadCount(words[++i], options.frames))
                return false;
        } else if (words[i] == "--music") {
            if (!hasValue || words[i + 1].empty())
                return false;
            options.music = words[++i];
        } else if (words[i] == "--setup") {
            options.setup = true;
        } else if (words[i].size() > 1 && words[i][0] == '-') {
            return false;
        } else {
            files.push_back(words[i]);
        }
    }
    if (files.empty() || files.size() > 2)
        return false;
    if (files.size() == 2)
        options.archive = files[0];
    options.scene = files.back();
    return true;
}

bool IsMp3Name(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "mp3" || extension == "mp2" || extension == "mp1";
}
