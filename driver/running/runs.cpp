#include "runs.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "combined_check.h"
#include "driver/measuring/isolated_check.h"
#include "driver/measuring/placement.h"
#include "driver/platform/machine.h"
#include "driver/platform/platform.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/records/state_notes.h"
#include "driver/registry/loop_body.h"
#include "timing_run.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

StatsRecord run_timings(const char* tool, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, Measure measure,
                        std::optional<unsigned> cpu, volatile std::sig_atomic_t* interrupted,
                        Progress* progress) {
    TimingRun run(tool, rows, features, measure, repeat, 0.95, cpu, interrupted, progress);
    if (run.time(repeat)) (void)run.time_until_rest(rest_search_for(repeat));
    return run.record(true);
}

std::vector<std::string> run_warnings(const StatsRecord& record) {
    const RunInfo& run = record.run;
    std::vector<std::string> warnings;
    for (const NotWhole& chain : run.not_whole) {
        warnings.push_back(not_whole_text(chain) + ", which it takes on every x86-64 core" +
                           (chain.clock ? "" : ": the net~ of the rows it is the baseline of is not given"));
    }
    // Of a run that classed each call, its figures are at rest: how much was
    // shared is said below instead.
    if (run.shared() && !run.states_kept()) warnings.push_back(shared_warning(*run.clock_disagreement));
    if (run.clock_changed_after_wide()) {
        warnings.push_back(formatted("the processor's clock changed after AVX-512 code: the clock chains were %.1f%% "
                                     "apart right after it and within %.1f%% at rest; its rows are converted at the "
                                     "clock at rest",
                                     std::fabs(*run.clock_disagreement_after_wide) * 100,
                                     std::fabs(run.clock_disagreement.value_or(0)) * 100));
    }
    for (const RowStats& row : record.rows) {
        if (row.clock_moved()) warnings.push_back(clock_ratio_text(row));
    }
    if (run.states_kept()) {
        for (std::string& warning : state_warnings(record)) warnings.push_back(std::move(warning));
        return warnings;
    }
    const std::size_t moved = static_cast<std::size_t>(std::count_if(
        record.rows.begin(), record.rows.end(), [](const RowStats& row) { return row.moved(); }));
    if (moved > 0) {
        const RoundsByState states = rounds_by_state(run.round_disagreement);
        warnings.push_back(formatted("the processor was shared with other work in %zu of the %u rounds: the "
                                     "figures of %zu rows moved with it beyond what the clock corrects, and "
                                     "their intervals span both states",
                                     states.shared.size(), run.rounds, moved));
    }
    return warnings;
}

std::string clock_ratio_text(const RowStats& row) {
    const double percent = std::fabs(*row.clock_ratio - 1) * 100;
    return formatted("%s runs the core %.0f%% %s than scalar code (its clock_ratio %.3f), and the code after it too",
                     row.name.c_str(), percent, *row.clock_ratio > 1 ? "slower" : "faster", *row.clock_ratio);
}

std::string shared_warning(double disagreement) {
    const double percent = std::fabs(disagreement) * 100;
    if (disagreement > 0) {
        return formatted("the processor was shared with other work: its one-cycle integer instructions "
                         "ran %.1f%% slow (an ADD chain against an IMUL chain); rows that mix them with "
                         "vector instructions may be off by up to %.1f%%",
                         percent, percent);
    }
    return formatted("the processor was shared with other work: its multiplier ran %.1f%% slow (an IMUL "
                     "chain against an ADD chain); rows that multiply may be off by up to %.1f%%",
                     percent, percent);
}

unsigned checking_threads(unsigned requested) {
    if (requested != 0) return requested;
    return std::max<unsigned>(1, static_cast<unsigned>(platform::allowed_processors().size()));
}

const Sweep* sweep_with(Range range) {
    return range.lo == 0 && range.hi == all_inputs ? &full_sweep : nullptr;
}

namespace {

// How a run takes a row: from what it knows without checking (the cache,
// a processor that cannot run it, no proof of its shape), or by checking.
struct RowPlan {
    const Row* row;
    RowReport report;
    std::optional<std::string> group;  // of its checks in the cache, where it has one
    std::optional<std::string> key;    // of this check
    std::optional<std::string> answered_by;  // the key of the kept check that answers it
    double work = 0;  // of checking it now: its inputs, times its passes
    // In every lane: the cache holds a check side by side of these inputs
    // that found the row right, the first of the passes (Workers).
    bool first_pass_known_right = false;
};

// What the progress's estimate weighs a row's check by: the inputs it
// runs, a pass for each lane where every lane is asked, and what an input
// costs. On the Zen 5 a 64-bit input took half as long again as a 32-bit
// one, and a compiler's loop three times as long as a row of ours.
double work_of(const Row& row, Range range, bool every_lane) {
    if (row.lane_bits < 32) return 2.0 * static_cast<double>(1ULL << row.lane_bits);
    double inputs = static_cast<double>(range.hi - range.lo);
    if (row.lane_bits == 64 && sweep_with(range) != nullptr) inputs += static_cast<double>(sweep_size(full_sweep));
    const double lanes = static_cast<double>(std::size_t{row.width} * 32 / row.lane_bits);
    const double cost = (row.lane_bits == 64 ? 1.5 : 1.0) * (row.loop.compiler != nullptr ? 3.0 : 1.0);
    return (every_lane ? inputs * std::max(lanes, 1.0) : inputs) * cost;
}

// Whether the cache holds a check side by side of the inputs of `parts`
// that found the row right for every one.
bool right_side_by_side(const CheckCache& cache, const Row& row, CheckKeyParts parts) {
    parts.every_lane = false;
    const std::optional<std::string> key = check_key(row, parts);
    const std::optional<CachedCheck> kept = key ? cache.find(*key) : std::nullopt;
    return kept && !kept->check.crashed && !kept->check.not_checked && !kept->check.interrupted &&
           kept->check.wrong.total() == 0;
}

RowPlan plan_row(const Row& row, const CpuFeatures& features, const CheckSettings& settings, const Machine& machine) {
    RowPlan plan{&row, {}, {}, {}, {}, 0, false};
    RowReport& report = plan.report;
    const Features missing = missing_for(row, features);
    static_cast<RowFacts&>(report) =
        facts_of(row, row.origin == MethodOrigin::compiler ? what_it_does(row) : std::string());
    report.missing = missing == 0 ? "" : features_text(missing);
    if (missing != 0) return plan;
    if (const auto unprovable = settings.not_checked.find(&row); unprovable != settings.not_checked.end()) {
        report.check.not_checked = unprovable->second;
        return plan;
    }
    const CheckKeyParts parts{settings.range, sweep_with(settings.range) != nullptr && row.lane_bits == 64,
                              settings.every_lane, machine};
    if (settings.cache != nullptr) {
        plan.group = check_group(row, machine);
        plan.key = check_key(row, parts);
    }
    if (plan.group && !settings.recheck) {
        if (auto answer = answering_check(*settings.cache, row, parts)) {
            report.check = answer->second.check;
            report.checked_on = answer->second.checked;
            report.from_cache = true;
            plan.answered_by = answer->first;
            return plan;
        }
    }
    plan.first_pass_known_right =
        plan.group && settings.every_lane && !settings.recheck && right_side_by_side(*settings.cache, row, parts);
    plan.work = work_of(row, settings.range, settings.every_lane);
    return plan;
}

// The row's result with every fault its other checks in the cache found;
// a fresh result kept (under --recheck, in place of every check kept of
// the row).
void combine_with_cache(RowPlan& plan, const CheckSettings& settings, const std::string& date) {
    RowReport& report = plan.report;
    if (!plan.group || !plan.key || report.check.crashed || report.check.not_checked) return;
    CheckCache& cache = *settings.cache;
    if (!report.from_cache) {
        if (settings.recheck) cache.forget(*plan.group);
        cache.keep(*plan.key, *plan.group, report.name, {report.check, date, settings.range});
    }
    const std::string& own = plan.answered_by ? *plan.answered_by : *plan.key;
    std::vector<CachedCheck> others;
    for (auto& [key, kept] : cache.checks_of(*plan.group)) {
        if (key != own) others.push_back(std::move(kept));
    }
    report.earlier_faults = add_earlier_faults(report.check, settings.range, report.lane_bits, others);
}

// Each row's plan, with the work of those to check now: each row's code
// is decoded for its key, seconds for them all, so the progress says so.
std::vector<RowPlan> plan_rows(std::span<const Row* const> rows, const CpuFeatures& features,
                               const CheckSettings& settings, const Machine& machine, Progress& progress,
                               double* all_work) {
    std::vector<RowPlan> plans;
    for (const Row* row : rows) {
        if (settings.cache != nullptr) {
            progress.show(formatted("%s: looking for %zu rows in the check cache, %zu%%", settings.phase.c_str(),
                                    rows.size(), plans.size() * 100 / rows.size()),
                          0);
        }
        plans.push_back(plan_row(*row, features, settings, machine));
        *all_work += plans.back().work;
    }
    return plans;
}

// What a run has done of its work, for the progress.
struct Done {
    std::size_t index, rows;
    double before, all;
};

// The check of the row `plan` holds, into its report, saying how far it
// is on `progress`; false where it was interrupted.
bool check_now(RowPlan& plan, const ExactnessRecord& record, const CheckSettings& settings, const Done& done,
               Progress& progress, volatile std::sig_atomic_t* interrupted) {
    const Row& row = *plan.row;
    RowReport& report = plan.report;
    Workers workers;
    workers.threads = record.threads;
    workers.every_lane = settings.every_lane;
    workers.first_pass_known_right = plan.first_pass_known_right;
    workers.hang_seconds = settings.hang_seconds;
    workers.progress = [&](double share) {
        progress.show(formatted("%s %zu of %zu rows: %s %.0f%%", settings.phase.c_str(), done.index + 1, done.rows,
                                row.name, 100 * share),
                      (done.before + share * plan.work) / done.all);
    };
    workers.stop = [interrupted] { return *interrupted != 0; };
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = platform::process_cpu_seconds();
    const Sweep* sweep = sweep_with(settings.range);
    report.check = checked_apart(row) ? check_row_apart(row, settings.range, workers, sweep)
                                      : check_row(row, settings.range, workers, sweep);
    if (report.check.interrupted) return false;
    report.seconds = seconds_since(start);
    report.cpu_seconds = platform::process_cpu_seconds() - cpu_start;
    report.checked_on = record.date;
    return true;
}

ExactnessRecord empty_exactness_record(const CheckSettings& settings) {
    ExactnessRecord record;
    record.version = tool_version();
    record.machine = describe_machine();
    record.date = utc_timestamp(std::time(nullptr));
    record.range = settings.range;
    record.threads = checking_threads(settings.threads);
    return record;
}

}  // namespace

ExactnessRecord run_checks(std::span<const Row* const> rows, const CpuFeatures& features,
                           const CheckSettings& settings, volatile std::sig_atomic_t* interrupted) {
    ExactnessRecord record = empty_exactness_record(settings);
    // A check after a timing (bsr_atlas's of its picks in every lane) must
    // not run every thread on the processor the timing pinned.
    platform::unpin();
    Progress own_progress;
    Progress& progress = settings.progress != nullptr ? *settings.progress : own_progress;
    double all_work = 0;
    std::vector<RowPlan> plans = plan_rows(rows, features, settings, record.machine, progress, &all_work);
    progress.start();
    const auto run_start = std::chrono::steady_clock::now();
    const double run_cpu_start = platform::process_cpu_seconds();
    double work_done = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        RowPlan& plan = plans[i];
        if (plan.work > 0 && settings.cache_only) {
            plan.report.check.not_checked = settings.skipped_reason;
            plan.report.skipped = true;
            record.rows.push_back(std::move(plan.report));
            continue;
        }
        if (plan.work > 0) {
            if (!check_now(plan, record, settings, {i, plans.size(), work_done, all_work}, progress, interrupted)) {
                record.interrupted = true;
                break;
            }
            work_done += plan.work;
        }
        combine_with_cache(plan, settings, record.date);
        record.rows.push_back(std::move(plan.report));
    }
    progress.clear();
    record.seconds = seconds_since(run_start);
    record.cpu_seconds = platform::process_cpu_seconds() - run_cpu_start;
    return record;
}

std::optional<CheckCache> open_check_cache(const char* tool) {
    const std::optional<std::string> path = CheckCache::default_path();
    if (!path) return std::nullopt;
    std::vector<std::string> warnings;
    CheckCache cache = CheckCache::open(*path, &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    return cache;
}

void save_check_cache(const char* tool, const CheckCache& cache) {
    std::string problem;
    std::vector<std::string> warnings;
    const bool saved = cache.save(&problem, &warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "%s: warning: %s\n", tool, warning.c_str());
    if (!saved) std::fprintf(stderr, "%s: warning: the check cache is not kept: %s\n", tool, problem.c_str());
}

std::optional<std::string> full_check_key(const Row& row, const Machine& machine, bool every_lane) {
    const Range all{0, all_inputs};
    return check_key(row, {all, row.lane_bits == 64, every_lane, machine});
}

bool some_row_failed(const ExactnessRecord& record) {
    for (const RowReport& row : record.rows) {
        if (row.check.crashed || (row.check.not_checked && !row.skipped)) return true;
    }
    return false;
}
