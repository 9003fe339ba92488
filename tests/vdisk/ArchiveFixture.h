// A fixture for tests of the virtual disk and the file access layer: the
// engine record saved and restored, the caching block allocated and freed,
// archives written into a temporary folder and opened as the engine does.
#pragma once

#include "support/EngineState.h"
#include "support/TempDir.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/DiskFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ArchiveFixture : public testing::Test {
protected:
    ArchiveFixture();
    ~ArchiveFixture() override;

    // Configures the engine for mode with a fresh caching block.
    void UseMode(int32_t mode);
    // Closes the archive if open, writes bytes as the archive file and opens
    // it; the result of OpenVirtualDisk.
    bool OpenArchiveBytes(const std::vector<uint8_t> &bytes);
    bool OpenArchive(const std::vector<ArchiveMember> &members);

    EngineStateGuard guard_;
    TempDir temp_;
    std::string archivePath_;
    ConfigureVLDX7 config_{};
};

// Archive bytes and their parts, for tests that damage an archive.
uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t at);
void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value);
// File offset of the directory's entryCount field.
size_t DirectoryOffset(const std::vector<uint8_t> &bytes);
// File offset of entry index, and of its fields.
size_t EntryOffset(const std::vector<uint8_t> &bytes, uint32_t index);
constexpr size_t kEntryStorage = 2;
constexpr size_t kEntryUnpackedSize = 48;
constexpr size_t kEntryPackedSize = 52;
constexpr size_t kEntryOffset = 56;

std::vector<uint8_t> Bytes(const std::string &text);
// Text that looks like a LightWave scene: keyword lines with numbers, CR LF.
std::string SceneLikeText(size_t minimumLength);
// Bytes that zlib cannot shrink.
std::vector<uint8_t> NoiseBytes(size_t length, uint32_t seed = 1);
