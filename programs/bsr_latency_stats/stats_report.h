// Repeated timings of the selected rows, and their report as a table,
// CSV or JSON.
#ifndef BSR_LATENCY_DRIVER_STATS_REPORT_H
#define BSR_LATENCY_DRIVER_STATS_REPORT_H

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "run_table.h"
#include "stats_options.h"
#include "summary.h"

struct RowStats {
    const char* name;
    const char* needs;  // the missing extension when the row could not run, else null
    Summary ticks;      // ticks per step over the timed calls
    double cycles;      // core cycles per step, estimated against the calibration
};

// One untimed call of the calibration (one dependent ADD per step, one
// core cycle) and of every selected row that the processor can run, then
// `repeat` rounds that time each of them once; `progress` is told each
// round's number before it starts.
std::vector<RowStats> collect_stats(std::span<const Row* const> rows, const Row& calibration,
                                    const CpuFeatures& features, unsigned repeat,
                                    const std::function<void(unsigned round)>& progress);

std::string format_stats(const std::vector<RowStats>& stats, OutputFormat format);

#endif
