// The whole run: process set-up, the table's header and rows.
#ifndef BSR_LATENCY_RUN_BENCHMARK_H
#define BSR_LATENCY_RUN_BENCHMARK_H

#include <span>

#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"

inline constexpr char header_line[] = "algorithm                         cycles\n";
inline constexpr char separator_line[] = "----------------------------------------\n";

// Raises the priority, pins the thread to processor 0, prints the header
// and measures every row in order, a separator after the header and
// another between the scalar and the vector rows. A row whose extension
// the processor lacks is printed as not available, never called.
void run_benchmark(std::span<const Row> rows, const CpuFeatures& features);

#endif
