// 8.3 file names: the engine finds objects and images by names of at most
// eight characters, a dot and at most three more.
#pragma once

#include <string>
#include <string_view>

// One to eight characters, then optionally a dot and one to three more;
// none of them a blank, a path separator, another dot or one of
// !"#$%&'()*+, (which end a name when the engine cuts it out of a path).
bool IsShortFileName(std::string_view name);

// An 8.3 name close to the given one: the characters the engine keeps, the
// first eight of the part before the first dot, and the given extension
// (without its dot) when the name's own is not usable.
std::string SuggestShortFileName(std::string_view name, std::string_view fallbackExtension);
