// The settings store: each key of HKEY_CURRENT_USER is one text file in the
// settings folder (platform/win/SettingsFile.h has its form). Key paths are
// compared without regard to ASCII case, as the registry does; the file name
// is the lower-cased path made safe, so no key can name a file outside the
// folder. Every change rewrites the file through a temporary file and a
// rename, so a reader never sees half a file. The file is not forced to disk
// (the setup dialog writes eleven values in a row): after a power cut a
// damaged file reads as a missing key and the dialog simply asks again.
#include "platform/win/SettingsFile.h"
#include "platform/win/UserFiles.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kLargestFile = 4u << 20;
constexpr size_t kLongestName = 16383;
constexpr size_t kLargestData = 1u << 20;

// One version of a key's file. Every write replaces the file by a rename,
// so a new version has a new inode; size and time are compared as well for
// files changed in place by other programs.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified = {};

    bool operator==(const FileVersion &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

struct OpenKey {
    std::string path; // as given, backslash-separated
    std::string file;
    // The values as last read and the version of the file they came from: an
    // enumeration reads and parses the file once, not once for every value.
    std::vector<SettingsValue> values;
    FileVersion version;
    bool loaded = false;
};

std::vector<std::unique_ptr<OpenKey>> &OpenKeys()
{
    static std::vector<std::unique_ptr<OpenKey>> keys;
    return keys;
}

OpenKey *FindOpenKey(HKEY key)
{
    for (const auto &open : OpenKeys())
        if (reinterpret_cast<HKEY>(open.get()) == key)
            return open.get();
    return nullptr;
}

std::string TrimBackslashes(const std::string &path)
{
    size_t first = path.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    return path.substr(first, path.find_last_not_of('\\') - first + 1);
}

// The full path of subKey under key; false for a key that is neither the
// current user's root nor open.
bool FullPath(HKEY key, const char *subKey, std::string &path)
{
    std::string below = TrimBackslashes(subKey != nullptr ? subKey : "");
    if (key == HKEY_CURRENT_USER) {
        path = below;
        return true;
    }
    const OpenKey *parent = FindOpenKey(key);
    if (parent == nullptr)
        return false;
    path = below.empty() ? parent->path : parent->path.empty() ? below : parent->path + "\\" + below;
    return true;
}

std::string FileOfPath(const std::string &path)
{
    std::string folded = path;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return SettingsDirectory() + "/" + SafeFileName(folded) + ".settings";
}

bool ReadText(const std::string &file, std::string &text)
{
    FILE *stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return false;
    // Read in blocks, so that a small file costs no more than its size.
    text.clear();
    char block[16384];
    size_t count = 0;
    while (text.size() < kLargestFile &&
           (count = std::fread(block, 1, std::min(sizeof block, kLargestFile - text.size()), stream)) > 0)
        text.append(block, count);
    std::fclose(stream);
    return true;
}

// The key's values as far as they are valid; false when the key is missing.
bool LoadValues(const std::string &file, std::vector<SettingsValue> &values)
{
    std::string text;
    return ReadText(file, text) && ParseSettings(text, values);
}

// The key's values as its file holds them now, read again only when the
// file has changed since the last read; null when the key is missing.
const std::vector<SettingsValue> *CurrentValues(OpenKey &key)
{
    struct stat info{};
    if (stat(key.file.c_str(), &info) != 0) {
        key.loaded = false;
        return nullptr;
    }
    FileVersion now{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    if (!key.loaded || !(key.version == now)) {
        key.loaded = LoadValues(key.file, key.values);
        key.version = now;
    }
    return key.loaded ? &key.values : nullptr;
}

bool WriteAtomically(const std::string &file, const std::string &text)
{
    std::string temporary = file + ".XXXXXX";
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    bool written = fchmod(descriptor, 0600) == 0;
    for (size_t done = 0; written && done < text.size();) {
        ssize_t count = write(descriptor, text.data() + done, text.size() - done);
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    written = close(descriptor) == 0 && written;
    if (written && std::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

HKEY NewOpenKey(const std::string &path, const std::string &file)
{
    auto open = std::make_unique<OpenKey>();
    open->path = path;
    open->file = file;
    OpenKeys().push_back(std::move(open));
    return reinterpret_cast<HKEY>(OpenKeys().back().get());
}

} // namespace

LONG RegOpenKeyExA(HKEY key, const char *subKey, DWORD, REGSAM, PHKEY result)
{
    std::string path;
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (!FullPath(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    if (SettingsDirectory().empty())
        return ERROR_FILE_NOT_FOUND;
    std::string file = FileOfPath(path);
    std::vector<SettingsValue> values;
    if (!LoadValues(file, values))
        return ERROR_FILE_NOT_FOUND;
    *result = NewOpenKey(path, file);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char *subKey, DWORD, char *, DWORD, REGSAM,
                     const SECURITY_ATTRIBUTES *, PHKEY result, DWORD *disposition)
{
    std::string path;
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (!FullPath(key, subKey, path))
        return ERROR_INVALID_HANDLE;
    if (!MakeDirectories(SettingsDirectory()))
        return ERROR_ACCESS_DENIED;
    std::string file = FileOfPath(path);
    struct stat info{};
    bool exists = stat(file.c_str(), &info) == 0;
    if (!exists && !WriteAtomically(file, FormatSettings({})))
        return ERROR_ACCESS_DENIED;
    if (disposition != nullptr)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewOpenKey(path, file);
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, char *name, DWORD *nameLength, DWORD *, DWORD *type,
                   BYTE *data, DWORD *dataLength)
{
    OpenKey *open = FindOpenKey(key);
    if (open == nullptr)
        return ERROR_INVALID_HANDLE;
    if (name == nullptr || nameLength == nullptr || (data != nullptr && dataLength == nullptr))
        return ERROR_INVALID_PARAMETER;
    const std::vector<SettingsValue> *values = CurrentValues(*open);
    if (values == nullptr || index >= values->size())
        return ERROR_NO_MORE_ITEMS;
    const SettingsValue &value = (*values)[index];
    if (value.name.size() + 1 > *nameLength)
        return ERROR_MORE_DATA;
    if (data != nullptr && value.data.size() > *dataLength) {
        *dataLength = static_cast<DWORD>(value.data.size());
        return ERROR_MORE_DATA;
    }
    std::copy(value.name.begin(), value.name.end(), name);
    name[value.name.size()] = '\0';
    *nameLength = static_cast<DWORD>(value.name.size());
    if (type != nullptr)
        *type = value.type;
    if (data != nullptr)
        std::copy(value.data.begin(), value.data.end(), data);
    if (dataLength != nullptr)
        *dataLength = static_cast<DWORD>(value.data.size());
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char *name, DWORD, DWORD type, const BYTE *data, DWORD dataLength)
{
    const OpenKey *open = FindOpenKey(key);
    if (open == nullptr)
        return ERROR_INVALID_HANDLE;
    std::string valueName = name != nullptr ? name : "";
    if ((data == nullptr && dataLength != 0) || dataLength > kLargestData || valueName.size() > kLongestName)
        return ERROR_INVALID_PARAMETER;
    std::vector<SettingsValue> values;
    LoadValues(open->file, values); // a vanished or damaged file starts afresh
    std::string bytes = data != nullptr ? std::string(reinterpret_cast<const char *>(data), dataLength) : std::string();
    auto same = std::find_if(values.begin(), values.end(), [&](const SettingsValue &value) {
        return strcasecmp(value.name.c_str(), valueName.c_str()) == 0;
    });
    if (same != values.end()) {
        same->type = type;
        same->data = bytes;
    } else {
        values.push_back({valueName, type, bytes});
    }
    return WriteAtomically(open->file, FormatSettings(values)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegCloseKey(HKEY key)
{
    auto &keys = OpenKeys();
    auto open = std::find_if(keys.begin(), keys.end(),
                             [&](const auto &candidate) { return reinterpret_cast<HKEY>(candidate.get()) == key; });
    if (open == keys.end())
        return ERROR_INVALID_HANDLE;
    keys.erase(open);
    return ERROR_SUCCESS;
}
