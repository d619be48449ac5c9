#include "stats_main.h"

#include <cstdio>

#include "driver/measuring/placement.h"
#include "driver/platform/cpu.h"
#include "driver/registry/row_list.h"
#include "driver/registry/run_table.h"
#include "driver/running/runs.h"
#include "driver/tool/tool_start.h"
#include "stats_compare.h"
#include "stats_options.h"
#include "stats_report.h"

namespace {

constexpr char tool[] = "bsr_latency_stats";

constexpr ToolCommand<StatsOptions> command{
    tool, [](std::span<const char* const> args) { return parse_stats_options(args, every_row()); }, stats_help};

void warn_of_unsteady_rows(const StatsRecord& record) {
    const std::vector<std::string> unsteady = unsteady_rows(record);
    if (unsteady.empty()) return;
    std::string names;
    for (const std::string& name : unsteady) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "%s: warning: the 95%% interval of the cycles of %s is wider than 2%% of "
                 "them (a busy machine? more rounds narrow it)\n",
                 tool, names.c_str());
}

int time_rows(const StatsOptions& options) {
    if (!options.compare.empty()) return compare_records(tool, options, parse_stats_record, format_comparison);
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(tool, format_row_list(options.rows, features));
    if (const auto refused = options.cpu ? processor_refused(*options.cpu) : std::nullopt) {
        return usage_error(tool, *refused);
    }
    if (options.repeat < few_rounds) {
        std::fprintf(stderr,
                     "%s: warning: %u rounds are too few for a steady median: expect the "
                     "figures off by a tenth of a cycle or more (%u or more steady them)\n",
                     tool, options.repeat, few_rounds);
    }
    volatile std::sig_atomic_t* interrupted = catch_interrupts(tool);
    StatsRecord record = run_timings(tool, options.rows, features, options.repeat, options.measure, options.cpu,
                                     interrupted);
    record.coverage.rows_named = options.rows_named;
    const RunInfo& run = record.run;
    warn_of_unsteady_rows(record);
    if (run.interrupted && run.rounds < run.repeat) {
        std::fprintf(stderr, "%s: interrupted: %u of %u rounds completed\n", tool, run.rounds, run.repeat);
    } else if (run.interrupted) {
        std::fprintf(stderr, "%s: interrupted: %u rounds completed, the last for the rows short of calls at rest\n",
                     tool, run.rounds);
    }
    const int status = finish(tool, format_stats(record, options.format));
    if (status != 0) return status;
    return run.interrupted ? exit_interrupted : 0;
}

}  // namespace

int stats_main(int argc, char** argv) { return run_tool(command, argc, argv, time_rows); }
