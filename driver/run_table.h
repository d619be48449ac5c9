// The fixed, ordered list of rows that the benchmark measures.
#ifndef BSR_LATENCY_DRIVER_RUN_TABLE_H
#define BSR_LATENCY_DRIVER_RUN_TABLE_H

#include <span>

#include "cpu_features.h"
#include "kernels.h"

struct Row {
    const char* name;  // also the kernel's symbol name
    kernel_fn kernel;
    Isa needs;         // the highest extension its instructions use
};

// Scalar rows ("gpr_...") come first, then the vector rows ("sse_...").
bool is_scalar_row(const Row& row);

std::span<const Row> run_table();

#endif
