/*
 * Replaces malloc, calloc and realloc so that each call bumps a process-wide counter before going
 * on to glibc's own entry points, and counts a call apart when its return address lies in the
 * driver's executable range. Until WatchOpenGlDriver fills that range it is empty, so nothing
 * counts as the driver's; the Report functions turn counter differences into per-iteration
 * benchmark counters.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <link.h>

namespace {

std::atomic<uint64_t> allocationCount;
std::atomic<uint64_t> driverAllocationCount;
// The address range of the driver's loaded code; empty until it is watched.
std::atomic<uintptr_t> driverStart, driverEnd;

// Attribution goes by the immediate caller of the allocator, so driver allocations made through
// another library's function count only in the total.
[[maybe_unused]] void Count(const void *caller)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    const auto at = reinterpret_cast<uintptr_t>(caller);
    if (at >= driverStart.load(std::memory_order_relaxed) && at < driverEnd.load(std::memory_order_relaxed))
        driverAllocationCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// Stands in front of glibc's allocator to count.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kCounting = true;
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

// Forwarding to glibc's __libc_ entry points does not re-enter these overrides.
void *malloc(size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
}
#else
constexpr bool kCounting = false;
#endif

namespace {

double PerIteration(const benchmark::State &state, uint64_t count)
{
    // The floor of one keeps a run with no iterations from dividing by zero; 300 allocations over
    // 100 iterations give 3.
    return double(count) / double(std::max<int64_t>(state.iterations(), 1));
}

bool IsOpenGlDriver(const char *path)
{
    return std::strstr(path, "_dri.so") != nullptr || std::strstr(path, "libgallium") != nullptr;
}

// The span of the executable segments of the first driver library found.
int FindDriver(dl_phdr_info *info, size_t, void *)
{
    // Returning 0 moves dl_iterate_phdr on to the next object; returning 1 stops it and becomes
    // its result.
    if (info->dlpi_name == nullptr || !IsOpenGlDriver(info->dlpi_name))
        return 0;
    uintptr_t start = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        // dlpi_addr is the load offset, so segments at 0x1000 (size 0x5000) and 0x8000 (size
        // 0x2000) under offset 0x7f0000000000 span 0x7f0000001000 to 0x7f000000a000.
        start = std::min<uintptr_t>(start, info->dlpi_addr + segment.p_vaddr);
        end = std::max<uintptr_t>(end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    if (end == 0)
        return 0;
    driverStart.store(start);
    driverEnd.store(end);
    return 1;
}

} // namespace

uint64_t HeapAllocations()
{
    return allocationCount.load(std::memory_order_relaxed);
}

bool HeapAllocationsCounted()
{
    return kCounting;
}

void ReportAllocations(benchmark::State &state, uint64_t before)
{
    state.counters["allocs_per_iter"] = kCounting ? PerIteration(state, HeapAllocations() - before) : -1;
}

bool WatchOpenGlDriver()
{
    return kCounting && dl_iterate_phdr(FindDriver, nullptr) != 0;
}

uint64_t DriverHeapAllocations()
{
    return driverAllocationCount.load(std::memory_order_relaxed);
}

void ReportAllocationsBesideDriver(benchmark::State &state, uint64_t before, uint64_t driverBefore)
{
    ReportAllocations(state, before);
    const double driver = PerIteration(state, DriverHeapAllocations() - driverBefore);
    // Read back from what ReportAllocations just stored; 500 allocations, 300 of them the
    // driver's, over 100 iterations give 5, 3 and 2.
    const double all = state.counters["allocs_per_iter"];
    state.counters["driver_allocs_per_iter"] = kCounting ? driver : -1;
    state.counters["own_allocs_per_iter"] = kCounting ? all - driver : -1;
}
