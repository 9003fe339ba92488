// Building virtual disk archives ("VLDX"): the header, the members' bytes in
// order, then the directory of 64-byte entries that the engine reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;          // member name (at most 43 characters)
    std::vector<uint8_t> data; // contents
    bool compress;             // store as one zlib `compress` stream
};

// The bytes of a whole archive holding the members in order.
// Throws std::invalid_argument for a name longer than 43 characters or one
// holding a NUL, and std::length_error when the archive would pass 4 GiB.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveMember> &members);
// Writes BuildArchive(members) to path; false when the file cannot be written.
bool WriteArchive(const std::string &path, const std::vector<ArchiveMember> &members);
