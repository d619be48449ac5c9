// A core of the tests' making, for the timings: a counter that the fake
// kernels and the fake clock chains advance by their cycles at the ticks
// per cycle of the moment, which a test may drift within a round; chains
// that it may slow as a shared core does; a clock that AVX-512 code slows;
// code that waits when cold; and a neighbour on the core's other hardware
// thread that comes and goes as a test says.
#ifndef BSR_LATENCY_TESTS_FAKE_CORE_H
#define BSR_LATENCY_TESTS_FAKE_CORE_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/measuring/timing.h"
#include "fake_platform.h"

// Named apart: the test programs are built as one unit each.
namespace fake_core {

struct FakeCore {
    double ticks_per_cycle = 0.5;
    double drift = 0;  // added to ticks_per_cycle after every call of a kernel or a chain
    // The extra cycles, as a share, of chains of one-cycle integer
    // instructions (the ADD chain and the gpr_ kernels) and of the IMUL chain.
    double one_cycle_slowdown = 0, imul_slowdown = 0;
    // AVX-512 code: it runs the core's clock slower by wide_slowdown (its
    // ticks per cycle that much more), and the code after it too, until
    // `hangover` ticks after it ended; one-cycle chains besides lose
    // after_wide_one_cycle of their speed meanwhile (a throttled dispatch).
    double wide_slowdown = 0, after_wide_one_cycle = 0;
    std::uint64_t hangover = 0, slow_until = 0;
    // A kernel whose code is not the last that ran, nor brought near since,
    // waits this long for it in its first iteration (the clock chains are
    // too small to push anything out).
    double cold_cycles = 0;
    const void* near = nullptr;
    std::vector<std::string> calls;
    // A neighbour on the core's other hardware thread, there while
    // `neighbour(counter)` says so: one-cycle chains then run
    // neighbour_one_cycle slower, as with one_cycle_slowdown, and batches
    // over an array take neighbour_batch more cycles (at 0.5, a third fewer
    // lanes per cycle).
    std::function<bool(std::uint64_t)> neighbour;
    double neighbour_one_cycle = 0.03, neighbour_batch = 0.5;
    // What an interrupt does to a clock chain now and then: its cycles
    // times this (1: nothing).
    std::function<double()> chain_interrupt;

    bool shared() const { return neighbour && neighbour(fake_platform::state().counter); }
    double one_cycle() const { return one_cycle_slowdown + (shared() ? neighbour_one_cycle : 0); }
    bool slowed() const { return fake_platform::state().counter < slow_until; }
    void run(double cycles, const char* what, bool wide = false, const void* code = nullptr) {
        if (code != nullptr && code != near) cycles += cold_cycles;
        if (code != nullptr) near = code;
        const double clock = wide || slowed() ? ticks_per_cycle * (1 + wide_slowdown) : ticks_per_cycle;
        fake_platform::state().counter += static_cast<std::uint64_t>(std::llround(cycles * clock));
        if (wide) slow_until = fake_platform::state().counter + hangover;
        ticks_per_cycle += drift;
        calls.emplace_back(what);
    }
};

inline FakeCore core;

// The clock chains: 100000 instructions, at one and three cycles each.
inline double interrupted() { return core.chain_interrupt ? core.chain_interrupt() : 1; }
inline std::uint32_t fake_add_chain() {
    core.run(100000 * (1 + core.one_cycle() + (core.slowed() ? core.after_wide_one_cycle : 0)) * interrupted(), "add");
    return 100000;
}
inline std::uint32_t fake_imul_chain() {
    core.run(300000 * (1 + core.imul_slowdown) * interrupted(), "imul");
    return 100000;
}
inline const Clock fake_clock{{fake_add_chain, 1.0}, {fake_imul_chain, 3.0}};

// Kernels of 100000 steps at a known number of cycles each; those of the
// general registers are made of one-cycle integer instructions.
template <int centicycles, bool scalar = false>
std::uint32_t kernel() {
    static const std::string name = "kernel " + std::to_string(centicycles);
    core.run(1000.0 * centicycles * (scalar ? 1 + core.one_cycle() : 1), name.c_str(), false,
             reinterpret_cast<const void*>(kernel<centicycles, scalar>));
    return 100000;
}
// A kernel of AVX-512 code (its row needs AVX-512F).
template <int centicycles>
std::uint32_t wide_kernel() {
    static const std::string name = "wide " + std::to_string(centicycles);
    core.run(1000.0 * centicycles, name.c_str(), true, reinterpret_cast<const void*>(wide_kernel<centicycles>));
    return 100000;
}
// A throughput kernel: its steps are those of all four chains.
inline std::uint32_t four_chains_at_half_a_cycle() {
    core.run(4 * 100000 * 0.5, "four chains", false, reinterpret_cast<const void*>(four_chains_at_half_a_cycle));
    return 4 * 100000;
}

// A batch over an array: each register of it at `centicycles` hundredths
// of a cycle, more while the neighbour is there.
template <int centicycles>
void fake_array(const void*, void*, std::size_t registers) {
    const double cycles = static_cast<double>(registers) * centicycles / 100.0;
    core.run(cycles * (core.shared() ? 1 + core.neighbour_batch : 1), "array", false,
             reinterpret_cast<const void*>(fake_array<centicycles>));
}

// The rounds on the fake core: a kernel's warm-up brings its code near
// there, as reading its lines does on a real one.
inline Rounds fake_rounds() {
    Rounds rounds;
    rounds.warm_up = [](const TimedKernel& timed) {
        core.near = timed.figure == Figure::throughput ? reinterpret_cast<const void*>(timed.row->throughput)
                                                        : reinterpret_cast<const void*>(timed.row->kernel);
    };
    return rounds;
}

inline FakeCore& fresh_core() {
    fake_platform::reset().counter_running = true;
    core = FakeCore{};
    return core;
}

}  // namespace fake_core

#endif
