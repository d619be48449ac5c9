// The core's clock, read beside every timed call to turn its counter
// ticks into core cycles: two dependent chains of known latency, one of
// one-cycle ADDs and one of three-cycle IMULs (clock_chains.S).
//
// A core shared with other work slows a chain of one-cycle integer
// instructions by 2 to 3% (measured on a virtual machine whose core
// another guest's hardware thread shares: ADD, and BSR or LZCNT with ADD,
// alike), while it leaves a chain of IMULs or of vector additions alone;
// it never speeds a chain up. So the fewer ticks per cycle of the two
// readings is the clock of the vector rows, whose instructions take two
// cycles or more; a row of the general registers, whose steps are
// one-cycle integer instructions as the ADD chain's are, is slowed as that
// chain is, and is converted against it, so that neither kind of row
// moves with the state of the core. How far the two chains disagree says
// how shared the core was.
#ifndef BSR_LATENCY_DRIVER_CLOCK_H
#define BSR_LATENCY_DRIVER_CLOCK_H

#include "kernels/kernel_types.h"

struct ClockChain {
    kernel_fn chain;  // returns the instructions it ran
    double cycles_per_instruction;
};

struct Clock {
    ClockChain one_cycle, three_cycle;
};

// The chains of clock_chains.S.
const Clock& core_clock();

// Counter ticks per core cycle by each chain, timed one after the other.
struct ClockReading {
    double by_one_cycle = 0, by_three_cycle = 0;
};
ClockReading read_clock(const Clock& clock);

// Ticks per core cycle of a call between two readings, each chain's mean
// of the two: for a row of the general registers (`scalar`), the ADD
// chain's; for any other, the fewer of the two chains'.
double ticks_per_cycle(const ClockReading& before, const ClockReading& after, bool scalar);

// How much slower the one-cycle chain ran than the three-cycle chain's
// clock allows: its ticks per cycle over the other's, less 1. Near 0 on a
// core of its own; positive where one-cycle chains were slowed, negative
// where the multiplier was.
double disagreement(const ClockReading& reading);

// Beyond this disagreement (either way) a run says that the processor was
// shared, and by how much its figures may be off.
inline constexpr double shared_threshold = 0.005;

#endif
