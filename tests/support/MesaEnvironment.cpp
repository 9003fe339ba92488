// Every test program keeps Mesa from starting threads of its own: the
// software rasteriser draws on the calling thread, and the shader cache is
// off (with a fresh cache folder per process it never hit anyway).
// LeakSanitizer stops every thread at the end of a process to scan it; with
// no driver threads, none is being torn down while it does. (The crashes of
// its tracer after a passed test had another cause: LeakScanOptions.cpp.)
// Set while the program loads, so death-test children and the programs a
// test starts inherit it too.
#include <cstdlib>

namespace {

const bool mesaThreadsOff = [] {
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return true;
}();

} // namespace
