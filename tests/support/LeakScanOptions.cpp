// LeakSanitizer's end-of-process scan is kept away from the thread-local
// storage that libraries opened at run time (those behind Mesa's driver) get
// from malloc.
//
// The AddressSanitizer runtime of GCC 12 watches __tls_get_addr to list those
// blocks for the scan. A block that happens to start 16 bytes past a 4 KiB
// boundary is taken for one of glibc 2.24 and older, which put a header with
// the block's place and size just before it; the runtime reads that "header"
// (today the allocator's own bytes), and the scan at exit then reads from a
// wild address: "Tracer caught signal 11", after the test has passed. The
// driver's block sits among small allocations, so now and then a drawing
// process met it (hygiene/LeakScanProbe.cpp places one there on purpose).
// Not watching loses nothing: the scan still sees the blocks through the
// thread's own storage, and what the dynamic linker allocates is never
// reported.
//
// The test program takes the option from __asan_default_options, exported
// (the build hides symbols by default) so that the runtime finds it; programs
// a test starts (the demo host, tools) take it from ASAN_OPTIONS, set while
// the program loads.
#include <cstdlib>
#include <string>

namespace {

constexpr const char *kLeakScanOptions = "intercept_tls_get_addr=0";

const bool childrenTold = [] {
    const char *given = std::getenv("ASAN_OPTIONS");
    std::string options = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
    setenv("ASAN_OPTIONS", (options + kLeakScanOptions).c_str(), 1);
    return true;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) const char *__asan_default_options()
{
    return kLeakScanOptions;
}
