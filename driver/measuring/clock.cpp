#include "clock.h"

#include <algorithm>

#include "kernels/clock_chains.h"
#include "measure.h"

const Clock& core_clock() {
    static const Clock clock{{clock_chain_add, 1.0}, {clock_chain_imul, 3.0}};
    return clock;
}

ClockReading read_clock(const Clock& clock) {
    const auto ticks_per_cycle_of = [](const ClockChain& c) {
        return time_one_call_fenced(c.chain) / c.cycles_per_instruction;
    };
    ClockReading reading;
    reading.by_one_cycle = ticks_per_cycle_of(clock.one_cycle);
    reading.by_three_cycle = ticks_per_cycle_of(clock.three_cycle);
    return reading;
}

double ticks_per_cycle(const ClockReading& before, const ClockReading& after, bool scalar) {
    const double by_one_cycle = (before.by_one_cycle + after.by_one_cycle) / 2;
    if (scalar) return by_one_cycle;
    return std::min(by_one_cycle, (before.by_three_cycle + after.by_three_cycle) / 2);
}

double disagreement(const ClockReading& reading) {
    return reading.by_one_cycle / reading.by_three_cycle - 1;
}
