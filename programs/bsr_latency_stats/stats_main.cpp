#include "stats_main.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <span>

#include "cpu.h"
#include "machine.h"
#include "output.h"
#include "placement.h"
#include "platform.h"
#include "record.h"
#include "row_list.h"
#include "run_table.h"
#include "runs.h"
#include "stats_compare.h"
#include "stats_options.h"
#include "stats_report.h"
#include "watchdog.h"

namespace {

constexpr char tool[] = "bsr_latency_stats";

volatile std::sig_atomic_t interrupted = 0;

int finish(const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

int compare(const std::vector<std::string>& files, OutputFormat format, bool strict) {
    const auto old_record = load_record_or_say(tool, files[0], parse_stats_record, strict);
    if (!old_record) return exit_bad_usage;
    const auto new_record = load_record_or_say(tool, files[1], parse_stats_record, strict);
    if (!new_record) return exit_bad_usage;
    return finish(format_comparison(*old_record, *new_record, format));
}

}  // namespace

int stats_main(int argc, char** argv) {
    platform::keep_running_if_output_fails();
    if (const auto problem = registry_problem()) return refuse(tool, *problem);
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedStatsOptions parsed = parse_stats_options(args, every_row());
    if (!parsed.parsed.ok) return usage_error(tool, parsed.parsed.error);
    if (parsed.parsed.help) return finish(stats_help());
    const StatsOptions& options = parsed.options;
    if (options.version) return finish(std::string(tool) + " " + tool_version() + "\n");
    if (!options.compare.empty()) return compare(options.compare, options.format, options.strict);
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(format_row_list(options.rows, features));
    if (const auto refused = options.cpu ? processor_refused(*options.cpu) : std::nullopt) {
        return usage_error(tool, *refused);
    }
    if (options.repeat < few_rounds) {
        std::fprintf(stderr,
                     "%s: warning: %u rounds are too few for a steady median: expect the "
                     "figures off by a tenth of a cycle or more (%u or more steady them)\n",
                     tool, options.repeat, few_rounds);
    }

    platform::catch_interrupt(&interrupted);
    watch_for_hung_interrupt(tool, &interrupted);
    StatsRecord record = run_timings(tool, options.rows, features, options.repeat, options.measure, options.cpu,
                                     &interrupted);
    record.coverage.rows_named = options.rows_named;
    const RunInfo& run = record.run;

    const std::vector<std::string> unsteady = unsteady_rows(record);
    if (!unsteady.empty()) {
        std::string names;
        for (const std::string& name : unsteady) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr,
                     "%s: warning: the 95%% interval of the cycles of %s is wider than 2%% of "
                     "them (a busy machine? more rounds narrow it)\n",
                     tool, names.c_str());
    }
    if (run.interrupted && run.rounds < run.repeat) {
        std::fprintf(stderr, "%s: interrupted: %u of %u rounds completed\n", tool, run.rounds,
                     run.repeat);
    } else if (run.interrupted) {
        std::fprintf(stderr, "%s: interrupted: %u rounds completed, the last for the rows short of calls at rest\n",
                     tool, run.rounds);
    }
    const int status = finish(format_stats(record, options.format));
    if (status != 0) return status;
    return run.interrupted ? exit_interrupted : 0;
}
