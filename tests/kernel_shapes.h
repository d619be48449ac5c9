// The instruction streams that the fifteen kernels of bsr_latency must be,
// in memory order, as specified: their steps written out, not derived.
#ifndef BSR_LATENCY_TESTS_KERNEL_SHAPES_H
#define BSR_LATENCY_TESTS_KERNEL_SHAPES_H

#include <vector>

#include "kernel_listing.h"

const std::vector<KernelShape>& kernel_shapes();

#endif
