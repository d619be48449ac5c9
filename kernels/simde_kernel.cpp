#include "simde_kernel.h"

#include <cstring>

#include "kernels.h"
#include "simde_step.h"

namespace {

constexpr std::uint32_t iterations = 1000, steps_per_iteration = 200;

// `chains` independent chains from chain_start, one step of each in turn.
// Always inlined, so that a kernel is this loop and nothing else: no call,
// no memory write, each chain in a register.
// (A plain array: std::array would drop the vector type's attributes.)
template <std::size_t count>
struct Chains {
    simde__m128i x[count];
};

template <std::size_t count>
[[gnu::always_inline]] inline Chains<count> run(std::uint32_t loop_count) {
    Chains<count> chains;
    for (simde__m128i& x : chains.x) {
        x = simde_mm_load_si128(reinterpret_cast<const simde__m128i*>(chain_start));
    }
    for (std::uint32_t i = 0; i < loop_count; ++i) {
#pragma GCC unroll 200
        for (std::uint32_t step = 0; step < steps_per_iteration; ++step) {
            for (simde__m128i& x : chains.x) x = simde_pbsrd_step(x);
        }
    }
    return chains;
}

template <std::size_t count>
std::vector<std::array<std::uint32_t, 4>> lanes_of(const Chains<count>& chains) {
    std::vector<std::array<std::uint32_t, 4>> ends(count);
    for (std::size_t c = 0; c < count; ++c) std::memcpy(ends[c].data(), &chains.x[c], sizeof ends[c]);
    return ends;
}

}  // namespace

std::array<std::uint32_t, 4> sse_simde_pbsrd_chain_end(std::uint32_t loop_count) {
    return lanes_of(run<1>(loop_count))[0];
}

std::vector<std::array<std::uint32_t, 4>> sse_simde_pbsrd_throughput_chain_ends(
    std::uint32_t loop_count) {
    return lanes_of(run<simde_throughput_chains>(loop_count));
}

extern "C" std::uint32_t sse_simde_pbsrd() {
    const auto chains = run<1>(iterations);
    // The chain's end is dropped, as in every kernel; this keeps the
    // compiler from dropping the chain with it.
    __asm__ volatile("" : : "x"(chains.x[0]));
    return iterations * steps_per_iteration;
}

extern "C" std::uint32_t sse_simde_pbsrd_throughput() {
    const auto chains = run<simde_throughput_chains>(iterations);
    static_assert(simde_throughput_chains == 4, "every chain is kept below");
    __asm__ volatile("" : : "x"(chains.x[0]), "x"(chains.x[1]), "x"(chains.x[2]), "x"(chains.x[3]));
    return iterations * steps_per_iteration * simde_throughput_chains;
}
