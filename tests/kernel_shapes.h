// The instruction stream that each kernel must be, in memory order.
#ifndef BSR_LATENCY_TESTS_KERNEL_SHAPES_H
#define BSR_LATENCY_TESTS_KERNEL_SHAPES_H

#include <vector>

#include "kernel_listing.h"

const std::vector<KernelShape>& kernel_shapes();

#endif
