// The viewer's own reading and copying of virtual disk archives ("VLDX"): a
// member's contents, and a private copy of an archive with more members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ExtraMember {
    std::string name;
    std::vector<uint8_t> data;
};

// The contents of the first member whose name begins with name, inflated
// when compressed; none when the archive cannot be read or holds no such
// member.
std::optional<std::vector<uint8_t>> ReadArchiveMember(const std::string &archive, const std::string &name);

// Writes target: the archive's members as they are, then the extra members,
// stored. The engine finds the first member whose name begins with a name it
// asks for, so the archive's own members win over the extra ones. False when
// the archive cannot be read (the engine then reports it in its own words)
// or target cannot be written.
bool CopyArchiveWithMembers(const std::string &archive, const std::string &target,
                            const std::vector<ExtraMember> &extras);
