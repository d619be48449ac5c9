// The compiled kernel of the SIMD library row: the same 1000 x 200
// dependent steps as the hand-written kernels, but its instruction stream
// is the compiler's.
#ifndef BSR_LATENCY_KERNELS_SIMDE_KERNEL_H
#define BSR_LATENCY_KERNELS_SIMDE_KERNEL_H

#include <array>
#include <cstdint>

// The chain of sse_simde_pbsrd from chain_start after `iterations` x 200
// steps: what the kernel computes and drops.
std::array<std::uint32_t, 4> sse_simde_pbsrd_chain_end(std::uint32_t iterations);

extern "C" std::uint32_t sse_simde_pbsrd();

#endif
