/*
 * Implements the archive fixture: the constructor fills a ConfigureVLDX7 record naming a temporary
 * archive file, and each test picks a mode and then writes and opens archives through the fixture.
 * Free helpers read and patch little-endian 32-bit fields and locate the directory and its 64-byte
 * entries, so tests can damage a built archive. Others make deterministic scene-like text and
 * noise.
 */
#include "ArchiveFixture.h"
#include "vdisk/FileAccess.h"

#include <cstdio>
#include <cstdlib>
#include <random>

ArchiveFixture::ArchiveFixture()
{
    archivePath_ = temp_.file("data.vdk");
    config_.Size = sizeof(ConfigureVLDX7);
    config_.ApplicationName = const_cast<char *>("VirtualDiskTest");
    // The record points into archivePath_'s buffer, so archivePath_ must not change while the
    // fixture lives.
    config_.ArchiveFileName = archivePath_.data();
    config_.BitsPerPixel = 32;
}

ArchiveFixture::~ArchiveFixture()
{
    // The archive is closed before the caching block is freed through CacheBuffer1.
    CloseVirtualDisk();
    std::free(TheFileAccess.CacheBuffer1);
}

void ArchiveFixture::UseMode(int32_t mode)
{
    // Any earlier block is freed before StartFileAccess starts the mode again.
    std::free(TheFileAccess.CacheBuffer1);
    config_.FileAccessMode = static_cast<signed char>(mode);
    StartFileAccess(mode);
}

bool ArchiveFixture::OpenArchiveBytes(const std::vector<uint8_t> &bytes)
{
    // Closing first lets the archive file be rewritten even when a test reopens mid-way.
    CloseVirtualDisk();
    WriteFile(archivePath_, bytes);
    return OpenVirtualDisk(config_.ArchiveFileName);
}

bool ArchiveFixture::OpenArchive(const std::vector<ArchiveMember> &members)
{
    return OpenArchiveBytes(BuildArchive(members));
}

uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t at)
{
    // Byte at is bits 0-7 and at + 3 is bits 24-31; .at throws on an offset past the end.
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 |
           uint32_t(bytes.at(at + 2)) << 16 | uint32_t(bytes.at(at + 3)) << 24;
}

void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(value >> (8 * i));
}

size_t DirectoryOffset(const std::vector<uint8_t> &bytes)
{
    // The value at offset 4 plus the 8-byte header: a value of 100 puts the directory at 108.
    return size_t(GetU32(bytes, 4)) + 8;
}

size_t EntryOffset(const std::vector<uint8_t> &bytes, uint32_t index)
{
    // Entries follow the 4-byte entryCount, 64 bytes each, so entry 2 starts 132 bytes into the
    // directory.
    return DirectoryOffset(bytes) + 4 + 64 * size_t(index);
}

std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string SceneLikeText(size_t minimumLength)
{
    // Seed 7 makes the text, and so its compressed size, the same on every run; whole object
    // blocks are appended, so the text can pass minimumLength.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-500.0, 500.0);
    std::string text = "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame 900\r\nFramesPerSecond 30\r\n";
    char line[96];
    for (int object = 1; text.size() < minimumLength; ++object) {
        std::snprintf(
            line, sizeof line,
            "LoadObject Objects\\part%03d.lwo\r\nObjectMotion (unnamed)\r\n  9\r\n  12\r\n",
            object);
        text += line;
        for (int key = 0; key < 12; ++key) {
            std::snprintf(line, sizeof line, "  %.6f %.6f %.6f %.4f %.4f %.4f 1 1 1\r\n",
                          value(random), value(random), value(random), value(random) / 10,
                          value(random) / 10, value(random) / 10);
            text += line;
            std::snprintf(line, sizeof line, "  %d 0 0.0 0.0 0.0\r\n", key * 75);
            text += line;
        }
        text += "EndBehavior 1\r\nShadowOptions 7\r\n\r\n";
    }
    return text;
}

std::vector<uint8_t> NoiseBytes(size_t length, uint32_t seed)
{
    // A fixed seed gives identical bytes for equal length and seed.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    for (uint8_t &byte : bytes)
        byte = uint8_t(random());
    return bytes;
}
