#include "simde_kernel.h"

#include <cstring>

#include "kernels.h"
#include "simde_step.h"

namespace {

constexpr std::uint32_t iterations = 1000, steps_per_iteration = 200;

// Always inlined, so that the kernel is this loop and nothing else: no
// call, no memory write, the chain in one register.
[[gnu::always_inline]] inline simde__m128i chain(std::uint32_t loop_count) {
    simde__m128i x = simde_mm_load_si128(reinterpret_cast<const simde__m128i*>(chain_start));
    for (std::uint32_t i = 0; i < loop_count; ++i) {
#pragma GCC unroll 200
        for (std::uint32_t step = 0; step < steps_per_iteration; ++step) x = simde_pbsrd_step(x);
    }
    return x;
}

}  // namespace

std::array<std::uint32_t, 4> sse_simde_pbsrd_chain_end(std::uint32_t loop_count) {
    const simde__m128i x = chain(loop_count);
    std::array<std::uint32_t, 4> lanes;
    std::memcpy(lanes.data(), &x, sizeof lanes);
    return lanes;
}

extern "C" std::uint32_t sse_simde_pbsrd() {
    simde__m128i x = chain(iterations);
    // The chain's end is dropped, as in every kernel; this keeps the
    // compiler from dropping the chain with it.
    __asm__ volatile("" : : "x"(x));
    return iterations * steps_per_iteration;
}
