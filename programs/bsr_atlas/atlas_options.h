// Command line of bsr_atlas.
#ifndef BSR_ATLAS_ATLAS_OPTIONS_H
#define BSR_ATLAS_ATLAS_OPTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line_types.h"
#include "run_table.h"

struct AtlasOptions {
    OutputFormat format = OutputFormat::table;
    unsigned repeat = 101;
    unsigned threads = 0;          // 0: one per processor the process may use
    std::optional<unsigned> cpu;   // the processor to time on
    std::vector<std::string> from;  // --from STATS.json EXACTNESS.json
    bool strict = false;            // --strict: refuse a record changed after it was written
    bool recheck = false;           // --recheck: check again what the cache holds
    bool version = false;
    std::vector<const Row*> rows;  // the bit scans to check and time, in table order; every one by default
};

struct ParsedAtlasOptions {
    Parsed parsed;
    AtlasOptions options;
};

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args);

// --help.
std::string atlas_help();

#endif
