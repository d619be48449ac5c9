// One step of a row, through its one-step entry (step_once_<row>), on
// values of the test's choosing.
#ifndef BSR_LATENCY_TESTS_STEP_SHIMS_H
#define BSR_LATENCY_TESTS_STEP_SHIMS_H

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"
#include "lanes.h"

struct VectorStep {
    Lanes x;  // chain value: in before the step, out after the addition
    Lanes t;  // scratch: in as the step finds it, out as added into x
};

struct ScalarStep {
    std::uint32_t a;  // chain word
    std::uint32_t s;  // scratch
};

// One step of a 128-bit row from x, T as given.
inline VectorStep run_step(step_once_fn step, const Lanes& x, const Lanes& t = {}) {
    VectorStep state{x, t};
    step(state.x.data(), state.t.data());
    return state;
}

inline ScalarStep run_scalar_step(step_once_fn step, std::uint32_t a, std::uint32_t s) {
    ScalarStep state{a, s};
    step(&state.a, &state.s);
    return state;
}

#endif
