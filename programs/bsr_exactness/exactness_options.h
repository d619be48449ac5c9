// Command line of bsr_exactness.
#ifndef BSR_EXACTNESS_EXACTNESS_OPTIONS_H
#define BSR_EXACTNESS_EXACTNESS_OPTIONS_H

#include <span>
#include <string>
#include <vector>

#include "check.h"
#include "command_line.h"
#include "methods.h"

struct ExactnessOptions {
    std::vector<const Method*> methods;  // in row order, each once
    Range range{0, all_inputs};
    OutputFormat format = OutputFormat::table;
    unsigned threads = 0;  // 0: one per processor the process may use
    bool help = false;
    bool version = false;
};

struct ParsedExactnessOptions {
    bool ok;
    ExactnessOptions options;
    std::string error;  // names the argument at fault when !ok
};

ParsedExactnessOptions parse_exactness_options(std::span<const char* const> args);

extern const char exactness_usage[];

#endif
