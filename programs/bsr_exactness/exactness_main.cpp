#include "exactness_main.h"

#include <cstdio>

#include "driver/measuring/exactness_check.h"
#include "driver/measuring/isolated_check.h"
#include "driver/measuring/self_check.h"
#include "driver/platform/cpu.h"
#include "driver/registry/row_list.h"
#include "driver/registry/run_table.h"
#include "driver/running/runs.h"
#include "driver/tool/tool_start.h"
#include "exactness_compare.h"
#include "exactness_options.h"
#include "exactness_report.h"

namespace {

constexpr char tool[] = "bsr_exactness";

constexpr ToolCommand<ExactnessOptions> command{
    tool, [](std::span<const char* const> args) { return parse_exactness_options(args, every_row()); },
    exactness_help};

// --wrong ROW: each wrong input of the range, up to the limit.
int list_wrong_inputs(const ExactnessOptions& options, volatile std::sig_atomic_t* interrupted) {
    const Row& row = *options.wrong;
    Workers workers;
    workers.threads = checking_threads(options.threads);
    workers.every_lane = options.every_lane;
    workers.hang_seconds = options.row_timeout;
    workers.stop = [interrupted] { return *interrupted != 0; };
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
    return finish(tool, format_wrong_list(list, row.lane_bits, lanes_in_register(facts_of(row))));
}

// The check of every row asked, with the check cache.
int check_rows(const ExactnessOptions& options, const CpuFeatures& features,
               const std::map<const Row*, std::string>& unprovable, volatile std::sig_atomic_t* interrupted) {
    CheckSettings settings;
    settings.range = options.range;
    settings.threads = options.threads;
    settings.every_lane = options.every_lane;
    settings.hang_seconds = options.row_timeout;
    settings.not_checked = unprovable;
    std::optional<CheckCache> cache = open_check_cache(tool);
    settings.cache = cache ? &*cache : nullptr;
    settings.recheck = options.recheck;
    ExactnessRecord record = run_checks(options.rows, features, settings, interrupted);
    record.coverage.rows_named = options.rows_named;
    if (cache) save_check_cache(tool, *cache);
    if (*interrupted != 0) {
        std::fprintf(stderr, "%s: interrupted: %zu of %zu rows checked\n", tool, record.rows.size(),
                     options.rows.size());
    }
    const int status = finish(tool, format_exactness(record, options.format));
    if (status != 0) return status;
    if (*interrupted != 0) return exit_interrupted;
    return some_row_failed(record) ? exit_failed_output : 0;
}

int check(const ExactnessOptions& options) {
    if (!options.compare.empty()) {
        return compare_records(tool, options, parse_exactness_record, format_exactness_comparison);
    }
    const CpuFeatures features = detect_cpu_features();
    if (options.list) return finish(tool, format_row_list(options.rows, features));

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
    volatile std::sig_atomic_t* interrupted = catch_interrupts(tool);
    if (options.wrong != nullptr) return list_wrong_inputs(options, interrupted);
    return check_rows(options, features, unprovable, interrupted);
}

}  // namespace

int exactness_main(int argc, char** argv) { return run_tool(command, argc, argv, check); }
