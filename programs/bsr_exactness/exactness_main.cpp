#include "exactness_main.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <span>

#include "command_line_types.h"
#include "cpu.h"
#include "exactness_check.h"
#include "exactness_compare.h"
#include "exactness_options.h"
#include "exactness_report.h"
#include "machine.h"
#include "output.h"
#include "platform.h"
#include "record.h"
#include "row_list.h"
#include "run_table.h"
#include "isolated_check.h"
#include "runs.h"
#include "self_check.h"
#include "watchdog.h"

namespace {

constexpr char tool[] = "bsr_exactness";

volatile std::sig_atomic_t interrupted = 0;

int finish(const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

// --wrong ROW: each wrong input of the range, up to the limit.
int list_wrong_inputs(const ExactnessOptions& options) {
    const Row& row = *options.wrong;
    Workers workers;
    workers.threads = checking_threads(options.threads);
    workers.every_lane = options.every_lane;
    workers.hang_seconds = options.row_timeout;
    workers.stop = [] { return interrupted != 0; };
    const Sweep* sweep = sweep_with(options.range);
    const WrongList list = checked_apart(row) ? list_wrong_apart(row, options.range, options.limit, workers, sweep)
                                              : list_wrong(row, options.range, options.limit, workers, sweep);
    if (list.crashed) {
        std::fprintf(stderr, "%s: %s crashed (%s in [0x%08llX, 0x%08llX))\n", tool, row.name,
                     list.crashed->signal.c_str(), static_cast<unsigned long long>(list.crashed->inputs.lo),
                     static_cast<unsigned long long>(list.crashed->inputs.hi));
        return exit_failed_output;
    }
    if (list.interrupted) {
        std::fprintf(stderr, "%s: interrupted: nothing listed\n", tool);
        return exit_interrupted;
    }
    return finish(format_wrong_list(list, row.lane_bits, lanes_in_register(facts_of(row))));
}

int compare(const std::vector<std::string>& files, OutputFormat format, bool strict) {
    const auto old_record = load_record_or_say(tool, files[0], parse_exactness_record, strict);
    if (!old_record) return exit_bad_usage;
    const auto new_record = load_record_or_say(tool, files[1], parse_exactness_record, strict);
    if (!new_record) return exit_bad_usage;
    return finish(format_exactness_comparison(*old_record, *new_record, format));
}

}  // namespace

int exactness_main(int argc, char** argv) {
    platform::keep_running_if_output_fails();
    if (const auto problem = registry_problem()) return refuse(tool, *problem);
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedExactnessOptions parsed = parse_exactness_options(args, every_row());
    if (!parsed.parsed.ok) return usage_error(tool, parsed.parsed.error);
    if (parsed.parsed.help) return finish(exactness_help());
    const ExactnessOptions& options = parsed.options;
    if (options.version) return finish(std::string(tool) + " " + tool_version() + "\n");
    if (!options.compare.empty()) return compare(options.compare, options.format, options.strict);
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(format_row_list(options.rows, features));

    std::vector<const Row*> checked = options.rows;
    if (options.wrong != nullptr) {
        if (!can_run_row(*options.wrong, features)) {
            return usage_error(tool, std::string("--wrong ") + options.wrong->name + ": this processor " +
                                         unavailable_note(features_text(missing_for(*options.wrong, features))));
        }
        checked = {options.wrong};
    }
    const std::map<const Row*, std::string> unprovable = unprovable_rows(checked, features);
    if (options.wrong != nullptr && !unprovable.empty()) {
        return refuse(tool, std::string("--wrong ") + options.wrong->name + ": not checked: " +
                                unprovable.begin()->second);
    }
    platform::catch_interrupt(&interrupted);
    watch_for_hung_interrupt(tool, &interrupted);
    if (options.wrong != nullptr) return list_wrong_inputs(options);
    CheckSettings settings;
    settings.range = options.range;
    settings.threads = options.threads;
    settings.every_lane = options.every_lane;
    settings.hang_seconds = options.row_timeout;
    settings.not_checked = unprovable;
    std::optional<CheckCache> cache = open_check_cache(tool);
    settings.cache = cache ? &*cache : nullptr;
    settings.recheck = options.recheck;
    ExactnessRecord record = run_checks(options.rows, features, settings, &interrupted);
    record.coverage.rows_named = options.rows_named;
    if (cache) save_check_cache(tool, *cache);
    if (interrupted != 0) {
        std::fprintf(stderr, "%s: interrupted: %zu of %zu rows checked\n", tool, record.rows.size(),
                     options.rows.size());
    }
    const int status = finish(format_exactness(record, options.format));
    if (status != 0) return status;
    if (interrupted != 0) return exit_interrupted;
    return some_row_failed(record) ? exit_failed_output : 0;
}
