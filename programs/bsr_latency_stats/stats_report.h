// Repeated timings of the selected rows, and their report as a table,
// CSV or JSON.
#ifndef BSR_LATENCY_STATS_STATS_REPORT_H
#define BSR_LATENCY_STATS_STATS_REPORT_H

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
    std::string missing;  // why the row did not run ("SSE4.1", "not built"); empty if it ran
    Summary ticks{};      // ticks per step over the timed calls
    double cycles = 0;    // core cycles per step, estimated against the calibration
    double net = 0;       // cycles less those of the domain's baseline
};

// Times the selected `rows` of `table`, which holds gpr_nothing, the
// calibration (one dependent ADD per step, one core cycle), and the domain
// baselines: one untimed call of the calibration, of the baselines of the
// selected rows and of every selected row that can run, then `repeat`
// rounds that time each of them once; `progress` is told each round's
// number before it starts.
std::vector<RowStats> collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                    const CpuFeatures& features, unsigned repeat,
                                    const std::function<void(unsigned round)>& progress);

std::string format_stats(const std::vector<RowStats>& stats, OutputFormat format);

// Every row, what it needs and whether this build and processor run it.
std::string format_row_list(std::span<const Row> rows, const CpuFeatures& features);

#endif
