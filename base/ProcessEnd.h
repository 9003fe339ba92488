// The one way the engine's failures end: the process ends with exit status 1
// through the C runtime's exit, so that open streams are flushed.
//
// A fuzzing build compiles this file with VELTRA_FUZZING defined: the end is
// then an EngineStopped exception, which the fuzz target catches, so that a
// clean refusal is not counted as a crash and the next input runs. The
// library and every ordinary program end the process.
#pragma once

[[noreturn]] void EndProcessWithFailure();

// Thrown by EndProcessWithFailure in a fuzzing build only.
struct EngineStopped {};
