#include "stats_options.h"

#include "driver/command_line/command_line.h"

namespace {

// The options, declared on `line`, and what they fill.
struct StatsDeclared {
    StatsOptions options;
    std::string measure = "both";
    // What a run takes and --compare does not.
    std::vector<CommandLine::Option> run_options;
};

void declare(CommandLine& line, SharedOptions& shared, StatsDeclared& d) {
    d.run_options.push_back(shared.rows("the rows to time (see --list)"));
    d.run_options.push_back(
        line.number("--repeat", &d.options.repeat, min_repeat, max_repeat, "timed rounds (default 101)"));
    line.format(&d.options.format, {"table", "csv", "json"});
    d.run_options.push_back(line.choice("--measure", &d.measure, {"latency", "throughput", "both"},
                                        "latency, throughput or both (default both)", "WHAT"));
    d.run_options.push_back(shared.cpu(&d.options.cpu));
    shared.compare("two JSON records side by side: each figure's ratio, and whether it changed (a rank test of "
                   "the rounds, else the intervals)");
    d.run_options.push_back(shared.list(&d.options.list));
    shared.version();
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

ParsedStatsOptions parse_stats_options(std::span<const char* const> args, std::span<const Row> table) {
    ToolLine<StatsDeclared> tool_line("bsr_latency_stats", description, declare);
    CommandLine& line = tool_line.line;
    StatsDeclared& d = tool_line.declared;
    ParsedStatsOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    if (const auto refused = tool_line.shared.finish(table, false, d.run_options)) return {refusal(*refused), {}};
    d.options.measure = {d.measure != "throughput", d.measure != "latency"};
    result.options = d.options;
    return result;
}

std::string stats_help() {
    return ToolLine<StatsDeclared>("bsr_latency_stats", description, declare).line.help();
}
