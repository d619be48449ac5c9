#include "stats_options.h"

namespace {

struct Values {
    StatsOptions options;
    std::string measure = "both";
    unsigned cpu = 0;
    std::vector<std::string> rows;
    CLI::Option* cpu_option = nullptr;
    CLI::Option* compare = nullptr;
    // What a run takes and --compare does not.
    std::vector<CLI::Option*> run_options;
};

void declare(CLI::App& app, Values& v) {
    // An option given twice takes its last value, as in most tools.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.description(
        "Times each selected row (default: all) once untimed and then N times, round\n"
        "robin, and reports the minimum, median and maximum time-stamp-counter ticks\n"
        "per step; an estimate of core cycles per step, the median over the rounds of\n"
        "the row's ticks over those of gpr_nothing (one dependent ADD) timed in the\n"
        "same round; and the net cycles, those less the cycles of the domain's\n"
        "baseline, the feedback addition alone. Beside the latency it times each row's\n"
        "step on K independent chains, which gives the reciprocal throughput in core\n"
        "cycles per step and the lanes scanned per cycle.\n"
        "\n"
        "It measures on processor N (--cpu), else on the first processor it may run\n"
        "on, and raises its priority unless started with a nice value. The JSON record\n"
        "names the machine, the tool and the run. Ctrl-C ends the run and reports the\n"
        "rounds completed (exit status 130).");
    v.run_options.push_back(app.add_option("ROW", v.rows, "the rows to time (see --list)"));
    v.run_options.push_back(app.add_option("--repeat", v.options.repeat, "timed rounds (default 101)")
                                ->check(CLI::Range(min_repeat, max_repeat))
                                ->type_name("N"));
    add_format_option(app, &v.options.format, {"table", "csv", "json"});
    v.run_options.push_back(
        app.add_option("--measure", v.measure, "latency, throughput or both (default both)")
            ->check(CLI::IsMember({"latency", "throughput", "both"}))
            ->type_name("WHAT"));
    v.cpu_option = app.add_option("--cpu", v.cpu, "the processor to measure on")->type_name("N");
    v.run_options.push_back(v.cpu_option);
    v.compare = add_pair_option(app, "--compare", &v.options.compare,
                                "two JSON records side by side: each figure's ratio, and whether "
                                "it changed beyond its interval",
                                "OLD NEW");
    v.run_options.push_back(
        app.add_flag("--list", v.options.list, "list the rows, what each needs and whether it runs here"));
    app.add_flag("--version", v.options.version, "print the version");
}

}  // namespace

ParsedStatsOptions parse_stats_options(std::span<const char* const> args,
                                       std::span<const Row> table) {
    CLI::App app("", "bsr_latency_stats");
    Values v;
    declare(app, v);
    ParsedStatsOptions result{parse_command_line(app, args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    StatsOptions& options = v.options;
    if (const auto refused = refused_beside(*v.compare, v.run_options)) {
        result.parsed = {false, false, *refused};
        return result;
    }
    options.measure = {v.measure != "throughput", v.measure != "latency"};
    if (v.cpu_option->count() > 0) options.cpu = v.cpu;
    std::string error;
    const auto rows = select_rows(table, v.rows, false, &error);
    if (!rows) {
        result.parsed = {false, false, error};
        return result;
    }
    options.rows = *rows;
    result.options = options;
    return result;
}

std::string stats_help() { return help_of<Values>("bsr_latency_stats", declare); }
