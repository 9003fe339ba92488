// The process's resident set size, for the soak run: sampled every so many
// frames, it must not grow after the first sample beyond a tolerance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Resident bytes of this process, from /proc/self/statm; 0 when unreadable.
uint64_t ResidentBytes();

// The resident pages from the text of a statm file ("size resident shared
// ..."); 0 when the text holds no second number.
uint64_t ResidentPagesFromStatm(const std::string &statm);

// How far the largest later sample lies above the first (0 when none does).
uint64_t GrowthAfterFirst(const std::vector<uint64_t> &samples);
