// Every test program keeps Mesa from starting threads of its own: the
// software rasteriser draws on the calling thread, and the shader cache is
// off (with a fresh cache folder per process it never hit anyway).
// LeakSanitizer stops every thread at the end of a process to scan it, and a
// rasteriser or cache-writer thread being torn down at that moment now and
// then crashed its tracer ("Tracer caught signal 11") after a test had
// passed. Set while the program loads, so death-test children and the
// programs a test starts inherit it too.
#include <cstdlib>

namespace {

const bool mesaThreadsOff = [] {
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return true;
}();

} // namespace
