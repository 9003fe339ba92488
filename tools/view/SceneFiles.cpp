/*
 * Reads scene text and LightWave LWOB object bytes for the names of the files a load opens and for
 * counts of surfaces. SceneObjectNames takes the LoadObject lines and reduces each to a bare name
 * through EngineFileName. ReadObjectReferences walks the IFF chunks with big-endian sizes,
 * counting SRFS names and collecting TIMG paths from the sub-chunks of SURF chunks.
 * ReadSceneReferences reads each distinct object once through the caller's reader and adds its
 * surfaces for every line. A chunk that runs past its bounds stops the walk, so a cut-off file
 * gives the results read so far.
 */
#include "tools/view/SceneFiles.h"

#include <cstring>
#include <map>
#include <sstream>
#include <strings.h>

namespace {

bool IsNameCharacter(unsigned char c)
{
    // Blanks, commas, control bytes, slashes, backslashes and bytes from 127 up end a name; colons
    // and dots do not.
    return c > ',' && c < 127 && c != '\\' && c != '/';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

uint32_t LoadU32(const std::vector<uint8_t> &bytes, size_t at)
{
    // Big-endian; the caller makes sure that at + 4 <= bytes.size().
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
}

uint16_t LoadU16(const std::vector<uint8_t> &bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

bool IdAt(const std::vector<uint8_t> &bytes, size_t at, const char *id)
{
    return at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, id, 4) == 0;
}

// A name ending in a zero byte, at most up to end; its length with the zero
// byte and the pad byte that makes it even.
std::string NameAt(const std::vector<uint8_t> &bytes, size_t at, size_t end, size_t &length)
{
    std::string name;
    size_t i = at;
    while (i < end && bytes[i] != 0)
        name.push_back(static_cast<char>(bytes[i++]));
    // "ab" then a zero byte gives 3, padded to 4; "abc" gives 4. With no zero byte before end, one
    // byte past the name is still counted.
    length = i - at + 1;
    length += length % 2;
    return name;
}

// Each step advances at least 2 bytes, so the loop ends; an empty name made of a lone zero byte
// still counts as one.
int CountNames(const std::vector<uint8_t> &bytes, size_t at, size_t end)
{
    int count = 0;
    while (at < end) {
        size_t length = 0;
        NameAt(bytes, at, end, length);
        at += length;
        ++count;
    }
    return count;
}

// The images of a SURF chunk's sub-chunks.
void ReadSurface(const std::vector<uint8_t> &bytes, size_t at, size_t end, std::vector<std::string> &images)
{
    size_t length = 0;
    // The surface's own name is skipped before its sub-chunks.
    NameAt(bytes, at, end, length);
    at += length;
    // Each sub-chunk is a 4-byte id, a 16-bit size and its data; a sub-chunk running past the
    // chunk ends the read.
    while (at + 6 <= end) {
        const uint16_t size = LoadU16(bytes, at + 4);
        const size_t data = at + 6;
        if (data + size > end)
            return;
        if (IdAt(bytes, at, "TIMG")) {
            size_t ignored = 0;
            const std::string path = NameAt(bytes, data, data + size, ignored);
            // "(none)" in any case and empty paths are left out.
            if (strcasecmp(path.c_str(), "(none)") != 0 && !path.empty())
                images.push_back(EngineFileName(path));
        }
        at = data + size;
    }
}

} // namespace

// For "LoadObject Objects\ship.lwob", the first dot after index 0 sets the end at 4 characters
// past it; the walk back stops at the backslash, giving "ship.lwo". Without a dot, trailing line
// ends are skipped and the last run of name characters is taken: "LoadObject box\r" gives "box".
std::string EngineFileName(const std::string &path)
{
    const size_t length = path.size();
    const size_t dot = length > 1 ? path.find('.', 1) : std::string::npos;
    size_t end = length;
    size_t begin = length;
    if (dot != std::string::npos) {
        begin = dot;
        end = begin + 4 < length ? begin + 4 : length;
    } else {
        while (begin > 0 && IsLineEnd(path[begin - 1]))
            --begin;
    }
    while (begin > 0 && IsNameCharacter(static_cast<unsigned char>(path[begin - 1])))
        --begin;
    while (end > begin && IsLineEnd(path[end - 1]))
        --end;
    return path.substr(begin, end - begin);
}

std::vector<std::string> SceneObjectNames(const std::string &sceneText)
{
    std::vector<std::string> names;
    std::istringstream lines(sceneText);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("LoadObject", 0) == 0) {
            std::string name = EngineFileName(line);
            if (!name.empty())
                names.push_back(name);
        }
    return names;
}

ObjectReferences ReadObjectReferences(const std::vector<uint8_t> &lwob)
{
    ObjectReferences references;
    // The IFF size at offset 4 is not used; the chunks start at 12, after the 12-byte header.
    if (!IdAt(lwob, 0, "FORM") || !IdAt(lwob, 8, "LWOB"))
        return references;
    size_t at = 12;
    while (at + 8 <= lwob.size()) {
        const size_t data = at + 8;
        // The sum is taken in 64 bits, so a size near 2^32 cannot wrap past the bounds check where
        // size_t is 32 bits.
        const uint64_t end = data + static_cast<uint64_t>(LoadU32(lwob, at + 4));
        if (end > lwob.size())
            break;
        if (IdAt(lwob, at, "SRFS"))
            references.surfaces += CountNames(lwob, data, end);
        else if (IdAt(lwob, at, "SURF"))
            ReadSurface(lwob, data, end, references.images);
        at = end;
    }
    return references;
}

// Lines naming ship, ship and rock, with 3 and 2 surfaces, call readObject twice and give objects
// {ship, rock} and 3 + 3 + 2 = 8 surfaces. An unreadable object is still listed but adds no images
// or surfaces.
SceneReferences ReadSceneReferences(const std::string &sceneText, const ObjectFileReader &readObject)
{
    SceneReferences scene;
    std::map<std::string, ObjectReferences> objects;
    for (const std::string &name : SceneObjectNames(sceneText)) {
        auto found = objects.find(name);
        if (found == objects.end()) {
            scene.objects.push_back(name);
            const std::optional<std::vector<uint8_t>> bytes = readObject(name);
            found = objects.emplace(name, bytes ? ReadObjectReferences(*bytes) : ObjectReferences{}).first;
            scene.images.insert(found->second.images.begin(), found->second.images.end());
        }
        scene.surfaces += found->second.surfaces;
    }
    return scene;
}
