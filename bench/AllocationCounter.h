// Heap allocations of the whole benchmark program: every malloc, calloc and
// realloc, C++ allocations included. Sanitizer builds bring an allocator of
// their own; there nothing is counted.
//
// The OpenGL driver allocates for its own work inside draw calls (Mesa's
// software rasteriser does, per draw); once WatchOpenGlDriver has found the
// driver among the loaded libraries, the allocations its own code asks for
// are also counted apart, so that a frame's own allocations can be told from
// the driver's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Allocations since the program started; 0 when they cannot be counted.
uint64_t HeapAllocations();
// False where allocations cannot be counted (sanitizer builds).
bool HeapAllocationsCounted();
// Reports allocs_per_iter, the allocations since before divided by the
// iterations of the timed loop; -1 when they cannot be counted.
void ReportAllocations(benchmark::State &state, uint64_t before);

// Finds the loaded OpenGL driver (Mesa's *_dri.so or libgallium); false when
// none is loaded or allocations cannot be counted.
bool WatchOpenGlDriver();
// Allocations since WatchOpenGlDriver that the driver's code asked for.
uint64_t DriverHeapAllocations();
// Reports allocs_per_iter as above, driver_allocs_per_iter (the driver's
// share) and own_allocs_per_iter (the rest: the program's own).
void ReportAllocationsBesideDriver(benchmark::State &state, uint64_t before, uint64_t driverBefore);
