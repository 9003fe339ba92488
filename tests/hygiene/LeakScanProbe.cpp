// Places the thread-local block of a library opened at run time where GCC
// 12's sanitizer runtime misreads it (16 bytes past a 4 KiB boundary, taken
// for a block of glibc 2.24 and older), then ends: the leak scan at the end of
// the process must finish cleanly with the test setup's options
// (support/LeakScanOptions.cpp). Exits 77 (skipped) without AddressSanitizer
// or when the block could not be placed.
//
//   veltra_leak_scan_probe LIBRARY
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr int kSkipped = 77;
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kMisreadOffset = 16;

// Kept reachable, so that the leak scan has nothing to report.
void *placed[kPage];

// Takes blocks of the thread-local block's size until the allocator's next
// one starts at the misread place.
bool TakeBlocksUpToTheMisreadPlace(size_t blockSize)
{
    uintptr_t previous = 0;
    for (void *&block : placed) {
        block = malloc(blockSize);
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        if (previous != 0 && (address + (address - previous)) % kPage == kMisreadOffset)
            return true;
        previous = address;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
#ifndef __SANITIZE_ADDRESS__
    std::puts("not built with AddressSanitizer");
    return kSkipped;
#endif
    if (argc != 2)
        return 2;
    void *library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::printf("%s\n", dlerror());
        return 2;
    }
    auto counter = reinterpret_cast<int *(*)()>(dlsym(library, "ThreadLocalCounter"));
    if (counter == nullptr || !TakeBlocksUpToTheMisreadPlace(sizeof(int)))
        return 2;
    const uintptr_t block = reinterpret_cast<uintptr_t>(counter());
    if (block % kPage != kMisreadOffset) {
        std::printf("the thread-local block went to %#zx, not to the misread place\n", size_t(block));
        return kSkipped;
    }
    std::puts("thread-local block placed where the runtime misreads it");
    return 0;
}
