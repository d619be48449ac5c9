// The instruction stream that each kernel must be, in memory order.
#ifndef BSR_LATENCY_TESTS_KERNEL_SHAPES_H
#define BSR_LATENCY_TESTS_KERNEL_SHAPES_H

#include <vector>

#include "kernel_listing.h"

// The fifteen of bsr_latency, laid out after the constant block.
const std::vector<KernelShape>& kernel_shapes();

// The bit scans in use today and the AVX-512 ones, each in its own file.
const std::vector<KernelShape>& modern_kernel_shapes();
const std::vector<KernelShape>& avx512_kernel_shapes();

// The throughput kernels: each row's step on its chains, one after another
// in every round, the chains' and the constants' registers as the kernel
// files list them (System V: no Windows saves).
const std::vector<KernelShape>& throughput_kernel_shapes();

#endif
