// C++ view of the hand-written kernels, their entries and their constants,
// declared from rows.def.
#ifndef BSR_LATENCY_KERNELS_KERNELS_H
#define BSR_LATENCY_KERNELS_KERNELS_H

#include <cstdint>

#include "bsr/loop_counts.h"

// A kernel takes nothing and returns the number of steps that it ran.
using kernel_fn = std::uint32_t (*)();

// One step on the lanes of x, T (or S) seeded from t; x receives the chain
// value after the feedback addition, t the result that it added.
using step_once_fn = void (*)(std::uint32_t* x, std::uint32_t* t);

// Runs the step on the inputs from `first`, `iterations` times a scanner's
// width of them, and adds to equal[lane] how many of the results in that
// lane were `expected`.
using scan_fn = void (*)(std::uint32_t first, std::uint64_t iterations, std::uint32_t expected,
                         std::uint32_t* equal);

inline constexpr std::uint32_t steps_per_call = BSR_STEPS_PER_CALL;
inline constexpr std::uint32_t iterations_per_call = BSR_ITERATIONS;
inline constexpr std::uint32_t steps_per_iteration = BSR_STEPS_PER_ITERATION;

using bsr_constant_long = std::uint32_t[4];
using bsr_constant_byte = std::uint8_t[16];

extern "C" {

// The constant block: chain_start and the first three constants of
// rows.def, 64 bytes, 64-byte aligned; then the other constants.
extern const std::uint32_t chain_start[4];

#define CONSTANT(name, unit, ...) extern const bsr_constant_##unit name;
#define BSR_SCAN_ENTRY_NO_SCAN(name)
#define BSR_SCAN_ENTRY_SCAN(name) \
    void scan_##name(std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t*);
#define ROW(name, bank, needs, lanes, start, step, consts, shape, chains, scan, text) \
    std::uint32_t name();                                                           \
    std::uint32_t name##_throughput();                                              \
    void step_once_##name(std::uint32_t*, std::uint32_t*);                          \
    BSR_SCAN_ENTRY_##scan(name)
#include "rows.def"
#undef ROW
#undef BSR_SCAN_ENTRY_SCAN
#undef BSR_SCAN_ENTRY_NO_SCAN
#undef CONSTANT

}  // extern "C"

#endif
