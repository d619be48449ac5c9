#include "atlas_options.h"

namespace {

struct Values {
    AtlasOptions options;
    unsigned cpu = 0;
    CLI::Option* cpu_option = nullptr;
    CLI::Option* from = nullptr;
    // What measuring takes and --from does not.
    std::vector<CLI::Option*> run_options;
};

void declare(CLI::App& app, Values& v) {
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.description(
        "Checks every bit scan that this processor runs over all 2^32 inputs, times each\n"
        "(latency and throughput, in core cycles, as bsr_latency_stats does), and prints\n"
        "them in one table; then, for each instruction-set level this processor runs,\n"
        "the method right for every nonzero input with the lowest latency and the one\n"
        "with the most lanes per cycle, and those that tie with them. With --from it\n"
        "draws the same from a bsr_latency_stats and a bsr_exactness record of any\n"
        "machine, measuring nothing. Ctrl-C ends the timing and reports the rounds\n"
        "completed (exit status 130).");
    add_format_option(app, &v.options.format, {"table", "markdown", "json", "svg"});
    v.from = add_pair_option(app, "--from", &v.options.from,
                             "a stats record and an exactness record, measuring nothing",
                             "STATS.json EXACTNESS.json");
    v.run_options.push_back(app.add_option("--repeat", v.options.repeat, "timed rounds (default 101)")
                                ->check(CLI::Range(1U, 100000U))
                                ->type_name("N"));
    v.run_options.push_back(
        app.add_option("--threads", v.options.threads, "threads to check on (default: one per processor)")
            ->check(CLI::Range(1U, 1024U))
            ->type_name("N"));
    v.cpu_option = app.add_option("--cpu", v.cpu, "the processor to time on")->type_name("N");
    v.run_options.push_back(v.cpu_option);
    app.add_flag("--version", v.options.version, "print the version");
}

}  // namespace

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args) {
    CLI::App app("", "bsr_atlas");
    Values v;
    declare(app, v);
    ParsedAtlasOptions result{parse_command_line(app, args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    if (const auto refused = refused_beside(*v.from, v.run_options)) {
        result.parsed = {false, false, *refused};
        return result;
    }
    if (v.cpu_option->count() > 0) v.options.cpu = v.cpu;
    result.options = v.options;
    return result;
}

std::string atlas_help() { return help_of<Values>("bsr_atlas", declare); }
