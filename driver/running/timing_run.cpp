/*
 * Times a plan of kernels in one or more blocks of rounds and turns the samples gathered so far
 * into a stats record. The two public ways to time differ in how they choose the kernels of a
 * round; both hand that choice to time_rounds, which places the thread, runs the rounds and lets
 * the samples build up in timings_. Rounds, counter ticks and nanoseconds add up over the blocks,
 * so a caller may time, take a record and time again. Taking a record leaves that state as it was.
 */
#include "timing_run.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "driver/platform/machine.h"
#include "driver/platform/platform.h"
#include "driver/platform/text.h"
#include "driver/records/check_cache.h"
#include "driver/records/record.h"
#include "runs.h"

// The row pointers are copied, so the caller's array may go, but the rows themselves, `tool` and
// `interrupted` are used until the last record and must outlive the run. `interrupted` is read
// without a null test.
TimingRun::TimingRun(const char* tool, std::span<const Row* const> rows, const CpuFeatures& features, Measure measure,
                     unsigned repeat, double confidence, std::optional<unsigned> cpu,
                     volatile std::sig_atomic_t* interrupted, Progress* progress)
    : tool_(tool),
      rows_(rows.begin(), rows.end()),
      features_(features),
      measure_(measure),
      repeat_(repeat),
      cpu_(cpu),
      interrupted_(interrupted),
      progress_(progress != nullptr ? progress : &own_progress_),
      plan_(plan_timings(every_row(), rows, features, measure)) {
    timings_.confidence = confidence;
    // One slot per kernel, in the order of plan_: index k means the same kernel here, in plan_ and
    // in a round's mask.
    timings_.ticks.resize(plan_.size());
    timings_.cycles.resize(plan_.size());
    timings_.shared.resize(plan_.size());
    timings_.clock_ratio.resize(plan_.size());
}

// The choice is made once, before the block, and holds for all its rounds. Without `active` the
// mask stays empty, which time_rounds takes as every kernel.
bool TimingRun::time(unsigned rounds, const std::function<bool(const TimedKernel&)>& active) {
    std::vector<bool> mask;
    if (active) {
        for (const TimedKernel& k : plan_) mask.push_back(active(k));
    }
    return time_rounds(rounds, [&] { return mask; }, "");
}

bool TimingRun::time_until_rest(RestSearch search) {
    // Also guards the unsigned subtraction below: with a cap of 40 and 50 rounds timed it would
    // wrap round to billions of rounds.
    if (timings_.rounds >= search.cap) return true;
    // Asked again before each round, so a kernel drops out as soon as it has enough samples at
    // rest.
    return time_rounds(
        search.cap - timings_.rounds, [&] { return short_of_rest(every_row(), plan_, timings_, search.target); },
        formatted(" (more for the rows short of rounds at rest, up to %u)", search.cap));
}

bool TimingRun::time_rounds(unsigned rounds, const std::function<std::vector<bool>()>& mask,
                            const std::string& more) {
    // A later block finds the priority that the first raised, and leaves it.
    const bool raised = started_ && placement_.priority_raised;
    placement_ = place_measuring_thread(cpu_);
    // The new placement has just overwritten the flag, so what an earlier block raised is carried
    // over for the record.
    placement_.priority_raised = placement_.priority_raised || raised;
    if (!started_) {
        for (const std::string& warning : placement_.warnings) std::fprintf(stderr, "%s: warning: %s\n", tool_, warning.c_str());
        date_ = utc_timestamp(std::time(nullptr));
    }
    // Each block's pace is its own (a later block times fewer kernels), and
    // its estimate is of what it has left: a run of blocks stops where its
    // figures say, and its most rounds are seldom reached.
    progress_->start();
    // Must be read before started_ is set below: only a first block that covers the whole of
    // repeat_ counts its rounds against repeat_.
    const bool every_round = !started_ && rounds >= repeat_;
    const unsigned first = timings_.rounds;
    // With a repeat of 20, 20 rounds timed and a block of 30, this is 50; round index 25 then
    // shows as round 26 of at most 50, 6 of a block of 30, with 5/30 of the block done.
    const unsigned most = std::max(repeat_, first + rounds);
    Rounds hooks;
    hooks.before_round = [&](unsigned round) {
        if (every_round) {
            progress_->show(formatted("timing round %u of %u", round + 1, repeat_) + more,
                            std::min(1.0, static_cast<double>(round) / repeat_));
            return;
        }
        progress_->show(formatted("timing round %u of at most %u (%u of a block of %u)", round + 1, most,
                                  round - first + 1, rounds) +
                            more,
                        static_cast<double>(round - first) / rounds, " in this block");
    };
    hooks.stop = [this] { return *interrupted_ != 0; };
    const std::uint64_t start_ticks = platform::read_time_stamp_counter();
    const std::uint64_t start_ns = platform::monotonic_nanoseconds();
    if (!started_) start_rounds(plan_);
    started_ = true;
    bool whole = true;
    for (unsigned i = 0; i < rounds && whole; ++i) {
        std::vector<bool> active = mask();
        if (active.empty()) active.assign(plan_.size(), true);
        // A kernel once left out is not taken up again: each kernel's rounds
        // are then a prefix of the run's, and round i of one row and of
        // another (or of its baseline) are one round.
        for (std::size_t k = 0; k < plan_.size(); ++k) {
            // After 10 rounds a kernel with 8 samples stays out, even where the mask asks for it.
            active[k] = active[k] && timings_.cycles[k].size() == timings_.rounds;
        }
        // Running out of kernels is not an interruption: `whole` is still true and the caller is
        // told so.
        if (std::none_of(active.begin(), active.end(), [](bool b) { return b; })) break;
        whole = time_round(plan_, active, hooks, core_clock(), &timings_);
    }
    // Added per block, so that time spent between blocks, such as on a check, is left out of both
    // sums.
    ticks_ += platform::read_time_stamp_counter() - start_ticks;
    nanoseconds_ += platform::monotonic_nanoseconds() - start_ns;
    progress_->clear();
    return whole;
}

StatsRecord TimingRun::record(bool warn) const {
    StatsRecord record;
    record.version = tool_version();
    record.machine = describe_machine();
    const Collected collected = collected_from(every_row(), rows_, features_, plan_, timings_);
    RunInfo& run = record.run;
    // No block has run where date_ is empty; the record then takes the present time.
    run.date = date_.empty() ? utc_timestamp(std::time(nullptr)) : date_;
    run.repeat = repeat_;
    run.measure = measure_;
    run.pinned = placement_.pinned;
    run.priority_raised = placement_.priority_raised;
    run.cpu = platform::current_processor();
    // Ticks per nanosecond are GHz: 6e9 ticks in 2e9 ns give 3.0. Before any block it is 0 / 1,
    // not a division by zero.
    run.tsc_ghz = static_cast<double>(ticks_) / static_cast<double>(nanoseconds_ > 0 ? nanoseconds_ : 1);
    run.interrupted = *interrupted_ != 0;
    run.rounds = collected.rounds;
    run.clock_disagreement = collected.clock_disagreement;
    run.clock_disagreement_after_wide = collected.clock_disagreement_after_wide;
    run.not_whole = collected.not_whole;
    run.round_disagreement = collected.round_disagreement;
    run.calls = collected.calls;
    run.confidence = collected.confidence;
    record.rows = collected.rows;
    // Worked out from the run's facts and the rows, so both must be filled in by now.
    run.effects = run_effects(run, record.rows);
    // Which of its bit scans were ever proved on this machine and build.
    if (std::optional<CheckCache> cache = open_check_cache(tool_)) {
        for (RowStats& stats : record.rows) {
            const Row* row = find_row(every_row(), stats.name);
            if (row == nullptr || !row->whole_scan() || !stats.missing.empty()) continue;
            bool proved = false;
            // A kept check over every input counts whether it ran side by side or in every lane;
            // the two have keys of their own.
            for (const bool every_lane : {false, true}) {
                const std::optional<std::string> key = full_check_key(*row, record.machine, every_lane);
                proved = proved || (key && cache->find(*key));
            }
            stats.proved = proved;
        }
    }
    if (warn) {
        for (const std::string& warning : run_warnings(record)) std::fprintf(stderr, "%s: warning: %s\n", tool_, warning.c_str());
    }
    return record;
}
