/*
 * Replaces the global operator new and its plain and sized deletes with malloc and free, counting
 * each new in a relaxed atomic; sanitizer builds replace nothing and report zero.
 */
#include "NewCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELTRA_COUNTS_NEW 1
namespace {
std::atomic<uint64_t> newCount;
}

void *operator new(size_t size)
{
    newCount.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request takes one byte, so the result is never null on success.
    if (void *block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The blocks come from malloc above, so free is their match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop
#endif

bool NewCounting()
{
#ifdef VELTRA_COUNTS_NEW
    return true;
#else
    return false;
#endif
}

uint64_t NewCount()
{
#ifdef VELTRA_COUNTS_NEW
    return newCount.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}
