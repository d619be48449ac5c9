// bsr_exactness: which inputs each bit scan gets right, proved over all
// 2^32 of them by running each row's own step on every one.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <span>

#include "command_line.h"
#include "cpu_features.h"
#include "exactness_check.h"
#include "exactness_options.h"
#include "exactness_report.h"
#include "machine.h"
#include "output.h"
#include "platform.h"
#include "record.h"
#include "row_list.h"
#include "run_table.h"

namespace {

constexpr char tool[] = "bsr_exactness";

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int finish(const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

}  // namespace

int main(int argc, char** argv) {
    platform::keep_running_if_output_fails();
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedExactnessOptions parsed = parse_exactness_options(args, every_row());
    if (!parsed.parsed.ok) return usage_error(tool, parsed.parsed.error);
    if (parsed.parsed.help) return finish(exactness_help());
    const ExactnessOptions& options = parsed.options;
    if (options.version) return finish(std::string(tool) + " " + tool_version() + "\n");
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(format_row_list(options.rows, features));

    ExactnessRecord record;
    record.machine = describe_machine();
    record.date = utc_timestamp(std::time(nullptr));
    record.range = options.range;
    record.threads = options.threads != 0 ? options.threads : record.machine.logical_processors;
    if (record.threads == 0) record.threads = 1;

    const bool show_progress = platform::stderr_is_terminal();
    const auto run_start = std::chrono::steady_clock::now();
    const double run_cpu_start = platform::process_cpu_seconds();
    for (const Row* row : options.rows) {
        RowReport report{row, missing_for(*row, features)};
        if (report.missing == 0) {
            Workers workers;
            workers.threads = record.threads;
            workers.progress = [&](double done) {
                if (show_progress) std::fprintf(stderr, "\r\033[K%s: %.0f%%", row->name, 100 * done);
            };
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = platform::process_cpu_seconds();
            report.check = check_row(*row, options.range, workers);
            report.seconds = seconds_since(start);
            report.cpu_seconds = platform::process_cpu_seconds() - cpu_start;
        }
        record.rows.push_back(report);
    }
    if (show_progress) std::fputs("\r\033[K", stderr);
    record.seconds = seconds_since(run_start);
    record.cpu_seconds = platform::process_cpu_seconds() - run_cpu_start;
    return finish(format_exactness(record, options.format));
}
