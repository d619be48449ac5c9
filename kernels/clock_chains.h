// The two chains that the timings read the core's clock with
// (clock_chains.S): each returns the instructions it ran.
#ifndef BSR_LATENCY_KERNELS_CLOCK_CHAINS_H
#define BSR_LATENCY_KERNELS_CLOCK_CHAINS_H

#include <cstdint>

extern "C" {
std::uint32_t clock_chain_add();   // dependent ADDs, one cycle each
std::uint32_t clock_chain_imul();  // dependent IMULs, three cycles each
}

#endif
