// Reading part of a file: the bytes [offset, offset + length) of a path, as
// archive members are played in place. Length 0 means "to the end of the
// file". Never reads outside the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FileRange {
public:
    FileRange() = default;
    ~FileRange();
    FileRange(const FileRange &) = delete;
    FileRange &operator=(const FileRange &) = delete;

    // False when the file cannot be opened or is shorter than the range.
    bool Open(const char *path, uint64_t offset, uint64_t length);
    // Copies a whole range of memory instead of a file.
    void Adopt(const uint8_t *bytes, uint64_t length);

    uint64_t Size() const { return length_; }
    // Reads up to count bytes at position (relative to the range); the count read.
    size_t ReadAt(uint64_t position, void *destination, size_t count) const;
    // The whole range in memory; false when it is larger than limit.
    bool ReadAll(std::vector<uint8_t> &bytes, uint64_t limit) const;

private:
    int descriptor_ = -1;
    std::vector<uint8_t> memory_;
    uint64_t offset_ = 0;
    uint64_t length_ = 0;
};
