// Command line of bsr_latency_stats.
#ifndef BSR_LATENCY_STATS_STATS_OPTIONS_H
#define BSR_LATENCY_STATS_STATS_OPTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line_types.h"
#include "run_table.h"
#include "timing.h"

struct StatsOptions {
    unsigned repeat = 101;
    OutputFormat format = OutputFormat::table;
    Measure measure;
    std::vector<const Row*> rows;  // in table order, each once
    bool rows_named = false;       // rows were named, not every one taken (the record's coverage)
    std::optional<unsigned> cpu;   // --cpu: the processor to measure on
    std::vector<std::string> compare;  // --compare OLD NEW: the two files
    bool strict = false;               // --strict: refuse a record changed after it was written
    bool version = false;
    bool list = false;
};

inline constexpr unsigned min_repeat = 1, max_repeat = 100000;
// Fewer rounds than this give no stable median: the run says so.
inline constexpr unsigned few_rounds = 21;

struct ParsedStatsOptions {
    Parsed parsed;
    StatsOptions options;
};

// Parses argv[1..]; no row names select every row of `table`.
ParsedStatsOptions parse_stats_options(std::span<const char* const> args,
                                       std::span<const Row> table);

// --help.
std::string stats_help();

#endif
