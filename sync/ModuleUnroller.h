// A module's played rows, from libopenmpt: the order list as the module
// plays it (pattern breaks, position jumps, pattern loops, speed and tempo
// changes), up to its first repeat, each row with its start time. Edit mode
// uses it; play mode reads the rows the file stored instead.
#pragma once

#include "sync/Document.h"

#include <cstdint>
#include <string>
#include <vector>

struct UnrolledModule {
    MusicIdentity identity;
    TimeBase timeBase;
};

// False, with the reason in error, when libopenmpt does not read the bytes
// as a module or the module plays no row.
bool UnrollModule(const std::vector<uint8_t> &bytes, const std::string &name, UnrolledModule &module,
                  std::string &error);
