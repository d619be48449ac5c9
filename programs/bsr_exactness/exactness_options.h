// Command line of bsr_exactness.
#ifndef BSR_EXACTNESS_EXACTNESS_OPTIONS_H
#define BSR_EXACTNESS_EXACTNESS_OPTIONS_H

#include <span>
#include <string>
#include <vector>

#include "driver/measuring/exactness_check.h"
#include "driver/registry/run_table.h"
#include "driver/tool/tool_options.h"

// Its rows: those with a scanner.
struct ExactnessOptions : ToolOptions {
    Range range{0, all_inputs};
    unsigned threads = 0;  // 0: one per processor the process may use
    const Row* wrong = nullptr;        // --wrong ROW: list its wrong inputs
    unsigned limit = 1000;             // --limit N: at most so many of them
    bool every_lane = false;           // --every-lane: each input in every lane of the register
    bool recheck = false;              // --recheck: check again what the cache holds
    unsigned row_timeout = 60;         // --row-timeout S: a user's row whose check makes no progress
    bool list = false;
};

using ParsedExactnessOptions = ParsedOptions<ExactnessOptions>;

// Parses argv[1..]; no row names select every row of `table` with a scanner.
ParsedExactnessOptions parse_exactness_options(std::span<const char* const> args,
                                               std::span<const Row> table);

// --help.
std::string exactness_help();

#endif
