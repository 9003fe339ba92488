/*
 * Exits with status 1, or throws EngineStopped in fuzzing builds.
 */
#include "base/ProcessEnd.h"

#include <cstdlib>

void EndProcessWithFailure()
{
#ifdef VELTRA_FUZZING
    throw EngineStopped{};
#else
    std::exit(1);
#endif
}
