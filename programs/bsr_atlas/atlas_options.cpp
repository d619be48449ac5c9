#include "atlas_options.h"

#include "command_line.h"

namespace {

// The options, declared on `line`, and what they fill.
struct Declared {
    AtlasOptions options;
    std::vector<std::string> rows;
    CommandLine::Option from, strict;
    // What measuring takes and --from does not.
    std::vector<CommandLine::Option> run_options;
};

void declare(CommandLine& line, Declared& d) {
    line.format(&d.options.format, {"table", "markdown", "json", "svg"});
    d.from = line.pair("--from", &d.options.from,
                       "a stats record and an exactness record, measuring nothing",
                       "STATS.json EXACTNESS.json");
    d.strict = line.flag("--strict", &d.options.strict,
                         "with --from: refuse a record whose content does not match its digest (changed "
                         "after it was written), where it is otherwise read with a warning");
    d.run_options.push_back(
        line.number("--repeat", &d.options.repeat, 1, 100000, "timed rounds (default 101)"));
    d.run_options.push_back(line.number("--threads", &d.options.threads, 1, 1024,
                                        "threads to check on (default: one per processor)"));
    d.run_options.push_back(line.optional_number("--cpu", &d.options.cpu, "the processor to time on"));
    d.run_options.push_back(line.flag("--recheck", &d.options.recheck,
                                      "check every row again, whatever the check cache holds of it"));
    d.run_options.push_back(line.rows(&d.rows, "the bit scans to check and time (default: every one)"));
    line.flag("--version", &d.options.version, "print the version");
}

constexpr char description[] =
    "Checks every bit scan that this processor runs (or those named) over all 2^32\n"
    "inputs (64-bit ones: those and a sweep beyond), times each\n"
    "(latency and throughput, in core cycles, as bsr_latency_stats does), and prints\n"
    "them in one table; then, for each instruction-set level this processor runs,\n"
    "the method right for every nonzero input with the lowest latency and the one\n"
    "with the most lanes per cycle, and those that tie with them. With --from it\n"
    "draws the same from a bsr_latency_stats and a bsr_exactness record of any\n"
    "machine, measuring nothing. Ctrl-C ends the timing and reports the rounds\n"
    "completed (exit status 130).";

}  // namespace

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args) {
    CommandLine line("bsr_atlas", description);
    Declared d;
    declare(line, d);
    ParsedAtlasOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    if (const auto refused = line.refused_beside(d.from, d.run_options)) {
        result.parsed = {false, false, *refused};
        return result;
    }
    if (line.given(d.strict) && !line.given(d.from)) {
        result.parsed = {false, false, "--strict goes with --from"};
        return result;
    }
    std::string error;
    const auto rows = select_rows(every_row(), d.rows, true, &error);
    if (!rows) {
        result.parsed = {false, false, error};
        return result;
    }
    result.options = d.options;
    result.options.rows = *rows;
    return result;
}

std::string atlas_help() {
    CommandLine line("bsr_atlas", description);
    Declared d;
    declare(line, d);
    return line.help();
}
