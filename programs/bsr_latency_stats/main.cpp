// bsr_latency_stats: repeated timings of the latency kernels, with the
// minimum, median and maximum ticks per step and estimated core cycles,
// for the fifteen rows of bsr_latency and the bit scans in use today.
#include <cstdio>
#include <span>

#include "cpu_features.h"
#include "platform.h"
#include "run_table.h"
#include "stats_options.h"
#include "stats_report.h"

int main(int argc, char** argv) {
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedOptions parsed = parse_stats_options(args, every_row());
    if (!parsed.ok) {
        std::fprintf(stderr, "bsr_latency_stats: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const StatsOptions& options = parsed.options;
    if (options.help) {
        std::fputs(stats_usage, stdout);
        return 0;
    }
    const CpuFeatures features = detect_cpu_features();
    if (options.list) {
        std::fputs(format_row_list(every_row(), features).c_str(), stdout);
        return 0;
    }

    platform::keep_running_if_output_fails();
    platform::raise_priority();
    platform::pin_to_first_processor();

    const bool show_progress =
        options.format == OutputFormat::table && platform::stderr_is_terminal();
    const auto progress = [&](unsigned round) {
        if (show_progress) std::fprintf(stderr, "\r\033[Kround %u of %u", round + 1, options.repeat);
    };
    const std::vector<RowStats> stats = collect_stats(
        every_row(), options.rows, features, options.repeat, progress);
    if (show_progress) std::fputs("\r\033[K", stderr);

    std::fputs(format_stats(stats, options.format).c_str(), stdout);
    return 0;
}
