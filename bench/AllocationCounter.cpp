#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

// Stands in front of glibc's allocator to count.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELTRA_COUNTS_ALLOCATIONS 1
namespace {
std::atomic<uint64_t> allocationCount;
}
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

void *malloc(size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}
#endif

uint64_t HeapAllocations()
{
#ifdef VELTRA_COUNTS_ALLOCATIONS
    return allocationCount.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

void ReportAllocations(benchmark::State &state, uint64_t before)
{
#ifdef VELTRA_COUNTS_ALLOCATIONS
    state.counters["allocs_per_iter"] =
        double(HeapAllocations() - before) / double(std::max<int64_t>(state.iterations(), 1));
#else
    (void)before;
    state.counters["allocs_per_iter"] = -1;
#endif
}
