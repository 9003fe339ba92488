// Counts every allocation of the benchmark program through the global
// operator new, which this program replaces. Sanitizer builds bring an
// allocator of their own: there nothing is counted and NewCounting() is
// false. C allocations (malloc in the libraries below the engine) are not
// seen here.
#pragma once

#include <cstdint>

bool NewCounting();
uint64_t NewCount();
