// What the C++ side calls a kernel, a one-step entry and a scanner, and
// the loop counts they share: the types only, so that code which passes
// them around needs none of the declarations of rows.def (kernels.h).
#ifndef BSR_LATENCY_KERNELS_KERNEL_TYPES_H
#define BSR_LATENCY_KERNELS_KERNEL_TYPES_H

#include <cstddef>
#include <cstdint>

#include "bsr/loop_counts.h"

// A kernel takes nothing and returns the number of steps that it ran.
using kernel_fn = std::uint32_t (*)();

// One step on the lanes of x, T (or S) seeded from t; x receives the chain
// value after the feedback addition, t the result that it added.
using step_once_fn = void (*)(std::uint32_t* x, std::uint32_t* t);

// Runs the step on the inputs from `first`, `iterations` times a scanner's
// width of them, and adds to equal[lane] how many of the results in that
// lane were `expected`: of a row of 32-bit lanes.
using scan_fn = void (*)(std::uint32_t first, std::uint64_t iterations, std::uint32_t expected,
                         std::uint32_t* equal);

// The same of a row of 64-bit lanes: 64-bit inputs 2^shift apart (the
// sweep's of one tail; 1 apart for consecutive ones), and each lane's
// result and count of 64 bits.
using scan_64_fn = void (*)(std::uint64_t first, std::uint64_t iterations, std::uint64_t expected,
                            std::uint64_t* equal, unsigned shift);

// The step on each of `count` registers' worth of lanes from `in`, each
// result stored at the same place of `out`.
using array_fn = void (*)(const void* in, void* out, std::size_t count);

inline constexpr std::uint32_t steps_per_call = BSR_STEPS_PER_CALL;
inline constexpr std::uint32_t iterations_per_call = BSR_ITERATIONS;
inline constexpr std::uint32_t steps_per_iteration = BSR_STEPS_PER_ITERATION;

#endif
