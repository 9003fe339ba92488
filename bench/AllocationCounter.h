// Heap allocations of the whole benchmark program: every malloc, calloc and
// realloc, C++ allocations included. Sanitizer builds bring an allocator of
// their own; there nothing is counted.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Allocations since the program started; 0 when they cannot be counted.
uint64_t HeapAllocations();
// Reports allocs_per_iter, the allocations since before divided by the
// iterations of the timed loop; -1 when they cannot be counted.
void ReportAllocations(benchmark::State &state, uint64_t before);
