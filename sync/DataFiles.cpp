/*
 * Reads whole files into a byte vector, through the engine's data-file calls or plain stdio,
 * reporting read, missing or failed.
 */
#include "sync/DataFiles.h"

#include <VeltraDX7.h>

#include <cerrno>
#include <cstdio>

FileRead ReadEngineFile(const std::string &name, std::vector<uint8_t> &bytes)
{
    void *data = nullptr;
    unsigned long size = 0;
    if (!VeltraReadDataFile(name.c_str(), &data, &size))
        return FileRead::Missing;
    const auto *first = static_cast<const uint8_t *>(data);
    bytes.assign(first, first + size);
    VeltraFreeDataFile(data);
    return FileRead::Read;
}

FileRead ReadPlainFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    // Only ENOENT counts as Missing; any other open failure, such as denied access, is Failed.
    if (file == nullptr)
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    bytes.clear();
    uint8_t block[65536];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + count);
    // fread returns 0 on both end of file and error; ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? FileRead::Failed : FileRead::Read;
}
