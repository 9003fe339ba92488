/*
 * Backs a FileRange with either an open descriptor plus an offset and length inside a regular
 * file, or a private copy of bytes. ReadAt picks between the two by whether the descriptor is set,
 * and ReadAll reads the whole range through ReadAt.
 */
#include "platform/sound/FileRange.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRange::~FileRange()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool FileRange::Open(const char *path, uint64_t offset, uint64_t length)
{
    if (path == nullptr)
        return false;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info{};
    // Only regular files pass, so st_size is a true length. An offset equal to the size passes and
    // gives an empty range.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || offset > static_cast<uint64_t>(info.st_size)) {
        close(descriptor);
        return false;
    }
    uint64_t available = static_cast<uint64_t>(info.st_size) - offset;
    // Example: a 1,000-byte file at offset 200 gets length 800 from 0, and a length of 900 fails
    // below.
    if (length == 0)
        length = available;
    if (length > available) {
        close(descriptor);
        return false;
    }
    // The fields are set only after every check passes, so a failed Open leaves the object as it
    // was.
    descriptor_ = descriptor;
    offset_ = offset;
    length_ = length;
    return true;
}

void FileRange::Adopt(const uint8_t *bytes, uint64_t length)
{
    memory_.assign(bytes, bytes + length);
    length_ = length;
}

size_t FileRange::ReadAt(uint64_t position, void *destination, size_t count) const
{
    if (position >= length_)
        return 0;
    // Example: with length 800, reading 100 bytes at position 750 reads 50.
    count = static_cast<size_t>(std::min<uint64_t>(count, length_ - position));
    if (descriptor_ < 0) {
        std::memcpy(destination, memory_.data() + position, count);
        return count;
    }
    size_t done = 0;
    // pread may return fewer bytes than asked, so it is called again. On 0 or an error the loop
    // stops and a short count is returned.
    while (done < count) {
        ssize_t got = pread(descriptor_, static_cast<char *>(destination) + done, count - done,
                            static_cast<off_t>(offset_ + position + done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool FileRange::ReadAll(std::vector<uint8_t> &bytes, uint64_t limit) const
{
    if (length_ > limit)
        return false;
    bytes.resize(static_cast<size_t>(length_));
    // A short read makes ReadAll false.
    return ReadAt(0, bytes.data(), bytes.size()) == bytes.size();
}
