/*
 * Text helpers for scene lines: moving between space-separated fields, converting numbers in the C
 * locale, matching keyword prefixes, trimming line ends and cutting a file name out of a path.
 */
#include "scene/SceneText.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

const char *NextField(const char *position)
{
    // For "PivotPoint 1 2 3", the first call stops on the space after the keyword and the next on
    // the space after 1. The number readers skip that leading space.
    if (*position != '\0')
        ++position;
    while (*position != '\0' && *position != ' ')
        ++position;
    return position;
}

const char *FieldAt(const char *line, size_t index)
{
    const size_t length = std::strlen(line);
    return line + (index < length ? index : length);
}

int32_t ReadInt(const char *position)
{
    const long value = std::strtol(position, nullptr, 10);
    // long can be wider than int32_t, so "3000000000" is clamped to the int32_t maximum instead of
    // wrapping.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float ReadFloat(const char *position)
{
    // Scene files always use a decimal point, whatever locale the host set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // The locale is created once; if that fails, strtod runs in the host's locale.
    if (cLocale == static_cast<locale_t>(0))
        return static_cast<float>(std::strtod(position, nullptr));
    return static_cast<float>(strtod_l(position, nullptr, cLocale));
}

bool StartsWith(const char *text, const char *keyword)
{
    return std::strncmp(text, keyword, std::strlen(keyword)) == 0;
}

bool StartsWith(const char *text, const char *keyword, size_t length)
{
    return std::strncmp(text, keyword, length) == 0;
}

void StripLineEnd(char *line)
{
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
}

namespace {

bool IsNameCharacter(unsigned char c)
{
    return c > ',' && c < 127 && c != '\\' && c != '/';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

std::string ExtractFileName(const char *path)
{
    const size_t length = std::strlen(path);
    // The dot search starts at the second character, so a dot in the first position is never taken
    // as the extension dot.
    const char *dot = length > 1 ? std::strchr(path + 1, '.') : nullptr;

    size_t end = length;
    size_t begin = length;
    if (dot != nullptr) {
        begin = static_cast<size_t>(dot - path);
        end = begin + 4 < length ? begin + 4 : length;
    } else {
        while (begin > 0 && IsLineEnd(path[begin - 1]))
            --begin;
    }
    while (begin > 0 && IsNameCharacter(static_cast<unsigned char>(path[begin - 1])))
        --begin;
    while (end > begin && IsLineEnd(path[end - 1]))
        --end;
    return std::string(path + begin, end - begin);
}
