// Command line of bsr_latency_stats.
#ifndef BSR_LATENCY_STATS_STATS_OPTIONS_H
#define BSR_LATENCY_STATS_STATS_OPTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/measuring/timing.h"
#include "driver/registry/run_table.h"
#include "driver/tool/tool_options.h"

struct StatsOptions : ToolOptions {
    unsigned repeat = 101;
    Measure measure;
    std::optional<unsigned> cpu;  // --cpu: the processor to measure on
    bool list = false;
};

inline constexpr unsigned min_repeat = 1, max_repeat = 100000;
// Fewer rounds than this give no stable median: the run says so.
inline constexpr unsigned few_rounds = 21;

using ParsedStatsOptions = ParsedOptions<StatsOptions>;

// Parses argv[1..]; no row names select every row of `table`.
ParsedStatsOptions parse_stats_options(std::span<const char* const> args, std::span<const Row> table);

// --help.
std::string stats_help();

#endif
