// Command line of bsr_atlas.
#ifndef BSR_ATLAS_ATLAS_OPTIONS_H
#define BSR_ATLAS_ATLAS_OPTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/records/coverage.h"
#include "driver/registry/run_table.h"
#include "driver/tool/tool_options.h"

// Its rows: the bit scans to check and time, every one by default; its
// --strict goes with --from and --fleet, and refuses a record cut short
// too.
struct AtlasOptions : ToolOptions {
    unsigned repeat = 101;         // the full method's rounds; given, the quick method's cap too
    bool repeat_given = false;
    unsigned threads = 0;          // 0: one per processor the process may use
    std::optional<unsigned> cpu;   // the processor to time on
    // --from DIR, --from ATLAS.json or --from STATS.json EXACTNESS.json
    std::vector<std::string> from;
    // --fleet [NAME=]RECORD...: records of several machines
    std::vector<std::string> fleet;
    std::string save;  // --save DIR: where the run's records are kept; empty: nowhere
    // --lanes, --level: what the verdict is narrowed to (and a run measures);
    // empty: every width, every level
    std::vector<unsigned> lanes;
    std::vector<std::string> levels;  // by the names levels() gives them
    bool force = false;             // --force: --save over the records already in its folder
    bool fleet_partial = false;     // --fleet-partial: decide a cell from the machines that measured it
    std::vector<Caveat> caveats;    // --caveat: known faults, kept in the records --save writes
    bool recheck = false;           // --recheck: check again what the cache holds
    bool every_lane = false;        // --every-lane: what every run does now (named rows tried in every lane)
    bool all = false;               // --all: check and time every row in full
    bool quick = false;             // --quick: with --save, measure the quick way all the same

    // Whether a run measures the quick way (quick.h): by default, but with
    // --all, and with --save, whose records are shared, unless --quick.
    bool quick_method() const { return !all && (save.empty() || quick); }

    // What a run of these options covers (coverage.h).
    Coverage coverage() const { return {.lane_widths = lanes, .levels = levels, .rows_named = rows_named, .method = "full"}; }
};

using ParsedAtlasOptions = ParsedOptions<AtlasOptions>;

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args);

// --help.
std::string atlas_help();

#endif
