/*
 * Finds where the user's settings and lock files live and turns any text into a file name.
 * SafeFileName percent-encodes every byte outside a plain set and caps long results with a hash.
 * The directory functions build their paths from environment variables, falling back to the
 * password database or /tmp. MakeDirectories creates a path before files go into it.
 */
#include "platform/win/UserFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kLongestEncodedName = 200;

bool IsPlainByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

uint64_t Fnv1a(const std::string &text)
{
    // Each byte is XORed in and then multiplied, so every byte of the text changes the suffix.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string HomeDirectory()
{
    const char *home = std::getenv("HOME");
    // An empty or relative HOME is ignored in favour of the password database; with neither, the
    // result is empty.
    if (home != nullptr && home[0] == '/')
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

// A directory that exists, is no symbolic link, belongs to this user and is
// closed to everybody else.
bool IsPrivateDirectory(const std::string &path)
{
    struct stat info{};
    // lstat does not follow a final symbolic link, so a link fails; the 077 mask rejects any group
    // or other permission bit.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

std::string SafeFileName(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : text) {
        if (IsPlainByte(c)) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    if (name.size() > kLongestEncodedName) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(Fnv1a(text)));
        // This leaves room for the 17-character suffix ('~' and 16 hex digits), so the name is at
        // most 200 bytes.
        size_t keep = kLongestEncodedName - 17;
        // For example, an escape starting at 181 moves the cut from 183 back to 181.
        while (keep > 0 && keep < name.size() && (name[keep - 1] == '%' || (keep >= 2 && name[keep - 2] == '%')))
            --keep; // never cut an escape in two
        name = name.substr(0, keep) + suffix;
    }
    return name;
}

std::string SettingsDirectory()
{
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return std::string(configHome) + "/VeltraDX7";
    std::string home = HomeDirectory();
    if (home.empty())
        return {};
    return home + "/.config/VeltraDX7";
}

bool MakeDirectories(const std::string &directory)
{
    if (directory.empty())
        return false;
    // The search starts at 1 so that a leading '/' yields no empty prefix; each prefix is created
    // in turn, and the npos pass handles the full path.
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string part = directory.substr(0, slash);
        // EEXIST also covers a file in the way, which the final stat rejects.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info{};
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrivateRuntimeDirectory()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime))
        return runtime;
    std::string fallback = "/tmp/veltradx7-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // An existing fallback owned by someone else or open to others gives an empty result.
    return IsPrivateDirectory(fallback) ? fallback : std::string();
}
