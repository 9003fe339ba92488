// Names the writers give: 8.3 file names for objects and images, unique in
// the output folder whatever the file system's case rules; null names of at
// most 11 characters and light names of at most 31, unique in the scene
// (docs/formats.md).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

constexpr size_t kNullNameLimit = 11;
constexpr size_t kLightNameLimit = 31;

// A UTF-8 name in the nearest ASCII (ICU's Any-Latin and Latin-ASCII
// transliterations: "tête" becomes "tete", "Привет" "Privet"); characters
// without one are left as they are, invalid bytes as U+FFFD.
std::string AsciiName(std::string_view name);

// The stem of an 8.3 name made from any name: the file name without its
// folders and extension, in ASCII (AsciiName), lowercase letters, digits,
// '_' and '-' only, at most eight characters; fallback when nothing is left.
std::string ShortStem(std::string_view name, std::string_view fallback);

// Scene names (nulls, lights, surfaces): in ASCII (AsciiName), printable
// characters only, blanks as '_', at most limit characters; fallback when
// nothing is left.
std::string CleanName(std::string_view name, size_t limit, std::string_view fallback);

// Hands out names no other of the set has: the wanted one, or its
// beginning with a number after it, within the length limit. File names
// are compared without regard to case.
class UniqueNames {
public:
    explicit UniqueNames(bool ignoreCase) : ignoreCase_(ignoreCase) {}

    // stem (cut to limit) or stem's beginning followed by 1, 2, ...
    std::string Take(const std::string &stem, size_t limit);
    // An 8.3 name: Take(stem, 8) + "." + extension.
    std::string TakeFile(const std::string &stem, const std::string &extension);

private:
    bool Free(const std::string &name) const;
    void Add(const std::string &name);

    bool ignoreCase_;
    std::set<std::string> taken_;
};
