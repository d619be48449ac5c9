// bsr_latency_stats: repeated timings of the latency kernels, with the
// minimum, median and maximum ticks per step and estimated core cycles,
// for the fifteen rows of bsr_latency and the bit scans in use today.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <span>

#include "cpu_features.h"
#include "machine.h"
#include "output.h"
#include "placement.h"
#include "platform.h"
#include "record.h"
#include "row_list.h"
#include "run_table.h"
#include "stats_compare.h"
#include "stats_options.h"
#include "stats_report.h"

namespace {

constexpr char tool[] = "bsr_latency_stats";

volatile std::sig_atomic_t interrupted = 0;

int finish(const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

int compare(const std::vector<std::string>& files) {
    std::vector<StatsFile> records;
    for (const std::string& file : files) {
        std::string problem;
        const std::optional<StatsFile> record = load_stats_record(file, &problem);
        if (!record) {
            std::fprintf(stderr, "%s: %s: %s\n", tool, file.c_str(), problem.c_str());
            return exit_bad_usage;
        }
        records.push_back(*record);
    }
    return finish(format_comparison(records[0], records[1]));
}

}  // namespace

int main(int argc, char** argv) {
    platform::keep_running_if_output_fails();
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedStatsOptions parsed = parse_stats_options(args, every_row());
    if (!parsed.parsed.ok) return usage_error(tool, parsed.parsed.error);
    if (parsed.parsed.help) return finish(stats_help());
    const StatsOptions& options = parsed.options;
    if (options.version) return finish(std::string(tool) + " " + tool_version() + "\n");
    if (!options.compare.empty()) return compare(options.compare);
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(format_row_list(options.rows, features));
    if (options.cpu && !processor_allowed(*options.cpu)) {
        const std::vector<unsigned> allowed = platform::allowed_processors();
        return usage_error(tool, "--cpu " + std::to_string(*options.cpu) +
                                     ": this process may run only on processor" +
                                     (allowed.size() == 1 ? " " : "s ") + processor_list(allowed));
    }
    if (options.repeat < few_rounds) {
        std::fprintf(stderr,
                     "%s: warning: %u rounds are too few for a steady median: expect the "
                     "figures off by a tenth of a cycle or more (%u or more steady them)\n",
                     tool, options.repeat, few_rounds);
    }

    StatsRecord record;
    record.machine = describe_machine();
    const Placement placement = place_measuring_thread(options.cpu);
    for (const std::string& warning : placement.warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    }
    platform::catch_interrupt(&interrupted);

    const bool show_progress = platform::stderr_is_terminal();
    Rounds rounds;
    rounds.before_round = [&](unsigned round) {
        if (show_progress) std::fprintf(stderr, "\r\033[Kround %u of %u", round + 1, options.repeat);
    };
    rounds.stop = [] { return interrupted != 0; };

    RunInfo& run = record.run;
    run.date = utc_timestamp(std::time(nullptr));
    run.repeat = options.repeat;
    run.measure = options.measure;
    run.pinned = placement.pinned;
    run.priority_raised = placement.priority_raised;
    const std::uint64_t start_ticks = platform::read_time_stamp_counter();
    const std::uint64_t start_ns = platform::monotonic_nanoseconds();
    const Collected collected =
        collect_stats(every_row(), options.rows, features, options.repeat, rounds, options.measure);
    const std::uint64_t end_ticks = platform::read_time_stamp_counter();
    const std::uint64_t end_ns = platform::monotonic_nanoseconds();
    if (show_progress) std::fputs("\r\033[K", stderr);

    run.cpu = platform::current_processor();
    run.tsc_ghz = static_cast<double>(end_ticks - start_ticks) /
                  static_cast<double>(end_ns > start_ns ? end_ns - start_ns : 1);
    run.interrupted = interrupted != 0;
    run.rounds = collected.rounds;
    record.rows = collected.rows;

    if (run.interrupted) {
        std::fprintf(stderr, "%s: interrupted: %u of %u rounds completed\n", tool, run.rounds,
                     run.repeat);
    }
    const int status = finish(format_stats(record, options.format));
    if (status != 0) return status;
    return run.interrupted ? exit_interrupted : 0;
}
