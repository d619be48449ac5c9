// The compiled kernel of the SIMD library row: the same 1000 x 200
// dependent steps as the hand-written kernels, but its instruction stream
// is the compiler's.
#ifndef BSR_LATENCY_KERNELS_SIMDE_KERNEL_H
#define BSR_LATENCY_KERNELS_SIMDE_KERNEL_H

#include <array>
#include <cstdint>
#include <vector>

// The throughput kernel's chains: as many as the compiler keeps in the
// sixteen xmm registers with SIMDe's temporaries and constants.
inline constexpr std::size_t simde_throughput_chains = 4;

// The chain of sse_simde_pbsrd from chain_start after `iterations` x 200
// steps: what the kernel computes and drops.
std::array<std::uint32_t, 4> sse_simde_pbsrd_chain_end(std::uint32_t iterations);

// The same for each chain of the throughput kernel.
std::vector<std::array<std::uint32_t, 4>> sse_simde_pbsrd_throughput_chain_ends(
    std::uint32_t iterations);

extern "C" std::uint32_t sse_simde_pbsrd();
extern "C" std::uint32_t sse_simde_pbsrd_throughput();

#endif
