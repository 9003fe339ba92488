// A whole data file read at once through the file access layer, in whatever
// mode the engine reads files.
#pragma once

#include <cstdint>
#include <vector>

// The file's bytes; false when it cannot be opened, its size cannot be
// found, or fewer bytes arrive than it holds.
bool ReadWholeFile(const char *name, std::vector<uint8_t> &bytes);
