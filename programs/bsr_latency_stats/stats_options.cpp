#include "stats_options.h"

#include "command_line.h"

namespace {

// The options, declared on `line`, and what they fill.
struct Declared {
    StatsOptions options;
    std::string measure = "both";
    std::vector<std::string> rows;
    CommandLine::Option compare, strict;
    // What a run takes and --compare does not.
    std::vector<CommandLine::Option> run_options;
};

void declare(CommandLine& line, Declared& d) {
    d.run_options.push_back(line.rows(&d.rows, "the rows to time (see --list)"));
    d.run_options.push_back(
        line.number("--repeat", &d.options.repeat, min_repeat, max_repeat, "timed rounds (default 101)"));
    line.format(&d.options.format, {"table", "csv", "json"});
    d.run_options.push_back(line.choice("--measure", &d.measure, {"latency", "throughput", "both"},
                                        "latency, throughput or both (default both)", "WHAT"));
    d.run_options.push_back(line.optional_number("--cpu", &d.options.cpu, "the processor to measure on"));
    d.compare = line.pair("--compare", &d.options.compare,
                          "two JSON records side by side: each figure's ratio, and whether it "
                          "changed (a rank test of the rounds, else the intervals)",
                          "OLD NEW");
    d.strict = line.flag("--strict", &d.options.strict,
                         "with --compare: refuse a record whose content does not match its digest (changed "
                         "after it was written), where it is otherwise read with a warning");
    d.run_options.push_back(
        line.flag("--list", &d.options.list, "list the rows, what each needs and whether it runs here"));
    line.flag("--version", &d.options.version, "print the version");
}

constexpr char description[] =
    "Times each selected row (default: all) once untimed and then N times, round\n"
    "robin, and reports the minimum, median and maximum time-stamp-counter ticks\n"
    "per step; an estimate of core cycles per step, the median over the rounds of\n"
    "each call's ticks over the core's clock, read just before and after it by a\n"
    "chain of dependent ADDs and one of IMULs; and the net cycles, those less the\n"
    "cycles of the domain's baseline, the feedback addition alone. Beside the\n"
    "latency it times each row's step on K independent chains, which gives the\n"
    "reciprocal throughput in core cycles per step and the lanes scanned per\n"
    "cycle.\n"
    "\n"
    "It measures on processor N (--cpu), else on the first processor it may run\n"
    "on, and raises its priority unless started with a nice value. The JSON record\n"
    "names the machine, the tool and the run. Ctrl-C ends the run and reports the\n"
    "rounds completed (exit status 130).";

}  // namespace

ParsedStatsOptions parse_stats_options(std::span<const char* const> args,
                                       std::span<const Row> table) {
    CommandLine line("bsr_latency_stats", description);
    Declared d;
    declare(line, d);
    ParsedStatsOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    const auto fail = [&](std::string message) {
        result.parsed = {false, false, std::move(message)};
        return result;
    };
    if (const auto refused = line.refused_beside(d.compare, d.run_options)) return fail(*refused);
    if (line.given(d.strict) && !line.given(d.compare)) return fail("--strict goes with --compare");
    StatsOptions& options = d.options;
    options.measure = {d.measure != "throughput", d.measure != "latency"};
    std::string error;
    const auto rows = select_rows(table, d.rows, false, &error);
    if (!rows) return fail(error);
    options.rows = *rows;
    options.rows_named = !d.rows.empty();
    result.options = options;
    return result;
}

std::string stats_help() {
    CommandLine line("bsr_latency_stats", description);
    Declared d;
    declare(line, d);
    return line.help();
}
