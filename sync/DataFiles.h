// Whole files for the sync library: through the engine's own file access (a
// plain file, or an archive member in either archive mode) for what a demo
// ships, and plainly for the file edit mode writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FileRead { Read, Missing, Failed };

// Through the engine's current access mode (VeltraReadDataFile).
FileRead ReadEngineFile(const std::string &name, std::vector<uint8_t> &bytes);
// A plain file, whatever the engine's access mode.
FileRead ReadPlainFile(const std::string &path, std::vector<uint8_t> &bytes);
