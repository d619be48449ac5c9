#include "atlas_measure.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "atlas.h"
#include "driver/measuring/isolated_check.h"
#include "driver/measuring/self_check.h"
#include "driver/running/runs.h"
#include "driver/running/timing_run.h"
#include "named_rows.h"
#include "quick.h"

namespace {

constexpr char measuring_tool[] = "bsr_atlas";

// The checks of the rows as the options ask (threads, cache, --recheck),
// the rows no canary proves left out with why.
struct Checking {
    std::optional<CheckCache> cache;
    CheckSettings settings;

    Checking(const AtlasOptions& options, const CpuFeatures& features) : cache(open_check_cache(measuring_tool)) {
        settings.threads = options.threads;
        settings.not_checked = unprovable_rows(options.rows, features);
        settings.cache = cache ? &*cache : nullptr;
        settings.recheck = options.recheck;
    }
};

// The every-lane check of each of `names` (a pass per lane of its
// register): from the check cache where it holds one, else checked now.
std::vector<RowReport> checked_in_every_lane(const std::vector<std::string>& names, const CpuFeatures& features,
                                             CheckSettings settings, volatile std::sig_atomic_t* stop_flag) {
    settings.every_lane = true;
    settings.recheck = false;
    settings.phase = "checking in every lane";
    std::vector<const Row*> rows;
    for (const std::string& name : names) {
        if (const Row* row = find_row(every_row(), name)) rows.push_back(row);
    }
    if (rows.empty()) return {};
    ExactnessRecord record = run_checks(rows, features, settings, stop_flag);
    if (record.interrupted) return {};
    return record.rows;
}

// Every row the verdict of `stats` and `exactness` names, proved in every
// lane (from the check cache, or checked now) until they hold; true where
// one was found wrong so.
bool prove_named_rows(ExactnessRecord& exactness, const StatsRecord& stats, const Checking& checking,
                      const CpuFeatures& features, volatile std::sig_atomic_t* stop_flag) {
    if (*stop_flag != 0) return false;
    return prove_named_rows_in_every_lane(exactness, stats, [&](const std::vector<std::string>& names) {
        return checked_in_every_lane(names, features, checking.settings, stop_flag);
    });
}

// After the timing: every row the verdict names proved in every lane, and
// the cache kept.
void finish_checks(Measured& measured, Checking& checking, const CpuFeatures& features,
                   volatile std::sig_atomic_t* stop_flag) {
    (void)prove_named_rows(measured.exactness, *measured.stats, checking, features, stop_flag);
    if (checking.cache && *stop_flag == 0) save_check_cache(measuring_tool, *checking.cache);
}

bool failed(const RowReport& r) { return r.check.crashed || (r.check.not_checked && !r.skipped); }

}  // namespace

Measured measure_in_full(const AtlasOptions& options, const CpuFeatures& features,
                         volatile std::sig_atomic_t* stop_flag) {
    Measured measured;
    Checking checking(options, features);
    measured.exactness = run_checks(options.rows, features, checking.settings, stop_flag);
    if (*stop_flag != 0) {
        measured.interrupted_while_checking = true;
        return measured;
    }
    // A row that crashed in its check is not timed: its timing runs in this
    // process.
    std::vector<const Row*> to_time;
    for (const Row* row : options.rows) {
        const auto report = std::find_if(measured.exactness.rows.begin(), measured.exactness.rows.end(),
                                         [row](const RowReport& r) { return r.name == row->name; });
        if (report == measured.exactness.rows.end() || !failed(*report)) to_time.push_back(row);
    }
    measured.stats = run_timings(measuring_tool, to_time, features, options.repeat, Measure{}, options.cpu, stop_flag);
    finish_checks(measured, checking, features, stop_flag);
    return measured;
}

namespace {

std::vector<const Row*> rows_named(const std::vector<std::string>& names) {
    std::vector<const Row*> rows;
    for (const std::string& name : names) {
        if (const Row* row = find_row(every_row(), name)) rows.push_back(row);
    }
    return rows;
}

// The quick method's measurement: what is known of each row's check, the
// timing run and the record of its latest block, behind the hooks the
// method asks them through.
class QuickMeasurement {
public:
    QuickMeasurement(const AtlasOptions& options, const CpuFeatures& features, volatile std::sig_atomic_t* stop_flag)
        : options_(options), features_(features), stop_flag_(stop_flag), checking_(options, features) {
        if (options.repeat_given) {
            quick_.cap = options.repeat;
            quick_.first_block = std::min(quick_.first_block, quick_.cap);
        }
    }

    Measured measure() {
        if (!look_up()) {
            measured_.interrupted_while_checking = true;
            return std::move(measured_);
        }
        TimingRun run(measuring_tool, rows_to_time(), features_, Measure{}, quick_.cap, quick_.confidence(),
                      options_.cpu, stop_flag_, nullptr);
        run_ = &run;
        const QuickOutcome outcome = run_quick(quick_, hooks());
        if (outcome.blocks == 0) return std::move(measured_);
        measured_.stats = run.record(true);
        take_checks();
        measured_.stats->coverage.method = measured_.exactness.coverage.method = "quick";
        finish_checks(measured_, checking_, features_, stop_flag_);
        return std::move(measured_);
    }

private:
    // What the cache knows of every row, and the user's rows checked first,
    // apart as ever: one that crashes there must not crash the timing.
    bool look_up() {
        CheckSettings lookup = checking_.settings;
        lookup.cache_only = true;
        lookup.phase = "looking up";
        measured_.exactness = run_checks(options_.rows, features_, lookup, stop_flag_);
        std::vector<const Row*> apart;
        for (const Row* row : options_.rows) {
            if (checked_apart(*row)) apart.push_back(row);
        }
        keep(measured_.exactness);
        if (!apart.empty()) keep(run_checks(apart, features_, checking_.settings, stop_flag_));
        return *stop_flag_ == 0;
    }

    void keep(const ExactnessRecord& record) {
        for (const RowReport& r : record.rows) {
            if (!r.skipped) known_[r.name] = r;
        }
    }

    // Every row but those that crashed or hung in their check: a timing
    // runs in this process.
    std::vector<const Row*> rows_to_time() const {
        std::vector<const Row*> to_time;
        for (const Row* row : options_.rows) {
            const auto r = known_.find(row->name);
            if (r == known_.end() || !failed(r->second)) to_time.push_back(row);
        }
        return to_time;
    }

    // A block of `rounds`, of every kernel or of those going on and their
    // baselines.
    bool time_block(unsigned rounds, const GoingOn& going, bool all) {
        std::set<const Row*> baselines;
        for (const Row* row : rows_named({going.latency.begin(), going.latency.end()})) {
            baselines.insert(domain_baseline(every_row(), *row));
        }
        const bool whole = run_->time(rounds, [&](const TimedKernel& k) {
            if (all) return true;
            const Figure batch = k.row->array != nullptr ? Figure::array : Figure::throughput;
            return (k.figure == Figure::latency && (going.latency.count(k.row->name) || baselines.count(k.row))) ||
                   (k.figure == batch && going.batch.count(k.row->name));
        });
        now_ = run_->record(false);
        return whole;
    }

    // Every row as its check has it so far, else as the lookup left it.
    ExactnessRecord so_far() const {
        ExactnessRecord record = measured_.exactness;
        for (RowReport& r : record.rows) {
            if (const auto found = known_.find(r.name); found != known_.end()) r = found->second;
        }
        return record;
    }

    QuickHooks hooks() {
        QuickHooks hooks;
        hooks.time = [this](unsigned rounds, const GoingOn& going, bool all) { return time_block(rounds, going, all); };
        hooks.stats = [this] { return now_; };
        hooks.check = [this](const std::vector<std::string>& names) {
            keep(run_checks(rows_named(names), features_, checking_.settings, stop_flag_));
            return *stop_flag_ == 0;
        };
        hooks.checked = [this](const std::string& name) -> const RowReport* {
            const auto found = known_.find(name);
            return found == known_.end() ? nullptr : &found->second;
        };
        hooks.prove = [this] {
            ExactnessRecord record = so_far();
            const bool moved = prove_named_rows(record, now_, checking_, features_, stop_flag_);
            keep(record);
            return moved;
        };
        return hooks;
    }

    // Every row as its check has it, else as the lookup left it, skipped,
    // with why.
    void take_checks() {
        for (RowReport& r : measured_.exactness.rows) {
            if (const auto found = known_.find(r.name); found != known_.end()) {
                r = found->second;
                continue;
            }
            if (!r.skipped) continue;
            const auto stats = std::find_if(measured_.stats->rows.begin(), measured_.stats->rows.end(),
                                             [&](const RowStats& s) { return s.name == r.name; });
            if (r.compiler_loop() || r.dispatcher()) {
                r.check.not_checked = "beside the picks, never one of them";
            } else if (stats == measured_.stats->rows.end() || !stands_in_a_cell(*measured_.stats, *stats)) {
                r.check.not_checked = "at no level of the verdict";
            }
        }
    }

    const AtlasOptions& options_;
    const CpuFeatures& features_;
    volatile std::sig_atomic_t* stop_flag_;
    Checking checking_;
    QuickSettings quick_;
    Measured measured_;
    std::map<std::string, RowReport> known_;
    TimingRun* run_ = nullptr;
    StatsRecord now_;
};

}  // namespace

Measured measure_quickly(const AtlasOptions& options, const CpuFeatures& features,
                         volatile std::sig_atomic_t* stop_flag) {
    return QuickMeasurement(options, features, stop_flag).measure();
}
