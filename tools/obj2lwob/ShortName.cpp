/*
 * Checks and suggests 8.3 names. IsNameCharacter sets which characters a name may hold. IsNamePart
 * checks one part against that set and a length limit. KeptCharacters builds a part by dropping
 * the characters that are not allowed. A name's extension, taken after its first dot, may not hold
 * another dot, so "a.b.c" is never short.
 */
#include "tools/obj2lwob/ShortName.h"

namespace {

bool IsNameCharacter(char c)
{
    // Everything up to ',' in ASCII fails: control characters, the blank and !"#$%&'()*+,. Any
    // byte from 127 up also fails, whether char is signed or not.
    return c > ',' && c < 127 && c != '\\' && c != '/' && c != '.';
}

bool IsNamePart(std::string_view part, size_t longest)
{
    if (part.empty() || part.size() > longest)
        return false;
    for (char c : part)
        if (!IsNameCharacter(c))
            return false;
    return true;
}

std::string KeptCharacters(std::string_view text, size_t longest)
{
    std::string kept;
    for (char c : text)
        if (IsNameCharacter(c) && kept.size() < longest)
            kept += c;
    return kept;
}

} // namespace

bool IsShortFileName(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return IsNamePart(name, 8);
    return IsNamePart(name.substr(0, dot), 8) && IsNamePart(name.substr(dot + 1), 3);
}

std::string SuggestShortFileName(std::string_view name, std::string_view fallbackExtension)
{
    const size_t firstDot = name.find('.');
    std::string base = KeptCharacters(name.substr(0, firstDot), 8);
    if (base.empty())
        base = "object";
    const size_t lastDot = name.rfind('.');
    const std::string_view ownExtension = lastDot == std::string_view::npos ? "" : name.substr(lastDot + 1);
    // The extension comes from after the last dot. "my model.v2.obj" gives "mymodel.obj".
    // "scene.data" has a four-character extension, so it falls back and gives "scene.lwo" when the
    // fallback is "lwo".
    const std::string extension = IsNamePart(ownExtension, 3) ? std::string(ownExtension)
                                                              : std::string(fallbackExtension);
    return extension.empty() ? base : base + "." + extension;
}
