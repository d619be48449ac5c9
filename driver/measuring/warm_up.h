// What a timed call reads, brought into the caches just before it, outside
// its interval.
//
// A round times some hundred kernels one after another, each once, so that
// by the time a kernel's turn comes again the others have pushed its code
// out of the instruction cache and its page out of the TLB. Its first
// iteration then waits for its code from further out (and, in a virtual
// machine, for a nested page walk): a thousand cycles or more, which the
// one-cycle baselines' 200000-cycle calls read as 0.5-2% (gpr64_nothing at
// 1.01-1.02 cycles in a run of every row, 1.000 in a run of a few). Reading
// its code, its constants and its arrays as data right before the call
// brings them into the second-level cache and the TLB, where the first
// iteration finds them at once, as after an untimed call of itself, at a
// hundredth of the cost.
#ifndef BSR_LATENCY_DRIVER_MEASURING_WARM_UP_H
#define BSR_LATENCY_DRIVER_MEASURING_WARM_UP_H

#include <cstdint>
#include <vector>

#include "timing.h"

// How a kernel is warmed: the lines to read, where its code could be
// walked (code_walk.h); else an untimed call of itself (a build without a
// decoder).
struct WarmUp {
    std::vector<std::uintptr_t> lines;
    bool call_instead = false;
};

// The warm-up of a planned kernel: the lines of the routine it runs (with
// its callees and constants) and, of an array kernel, those of its arrays.
WarmUp warm_up_of(const TimedKernel& kernel);

// Reads every line of `warm_up`, or calls the kernel where it has none.
void run_warm_up(const WarmUp& warm_up, const TimedKernel& kernel);

// Both, the walk of each routine taken once: what a round does before
// each timed call.
void warm_up_kernel(const TimedKernel& kernel);

#endif
