// A tool's timing run on this machine: its plan of every kernel of the
// rows asked for, timed in one block of rounds (bsr_latency_stats, the
// atlas's full method) or in several whose kernels the caller chooses (the
// atlas's quick method), pinned and at a raised priority as
// place_measuring_thread gives it, with the progress on a terminal; and
// the stats record of what was timed so far.
#ifndef BSR_LATENCY_DRIVER_RECORDS_TIMING_RUN_H
#define BSR_LATENCY_DRIVER_RECORDS_TIMING_RUN_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/measuring/placement.h"
#include "driver/measuring/timing.h"
#include "driver/platform/progress.h"
#include "driver/records/stats_record.h"

class TimingRun {
public:
    // `repeat`: the rounds the run means to take at most (the progress's
    // and the record's); `confidence`: of its intervals (Timings).
    TimingRun(const char* tool, std::span<const Row* const> rows, const CpuFeatures& features, Measure measure,
              unsigned repeat, double confidence, std::optional<unsigned> cpu, volatile std::sig_atomic_t* interrupted,
              Progress* progress);

    // Times `rounds` more rounds of the kernels `active` chooses (every one
    // where it is empty), the processor pinned again first (a check between
    // two blocks lets its thread run anywhere); false where interrupted.
    bool time(unsigned rounds, const std::function<bool(const TimedKernel&)>& active = {});

    // More rounds of the kernels short of `search.target` samples at rest
    // (short_of_rest), until none is or the run has `search.cap` rounds;
    // false where interrupted.
    bool time_until_rest(RestSearch search);

    const std::vector<TimedKernel>& plan() const { return plan_; }
    unsigned rounds() const { return timings_.rounds; }

    // The record of what was timed so far: its figures, the run's facts
    // and effects, and which bit scans a check ever proved here (the check
    // cache); with `warn`, what moved its figures said on standard error.
    StatsRecord record(bool warn) const;

private:
    // Times up to `rounds` rounds, each of the kernels `mask` gives before
    // it (empty: every one; all false: the rounds end).
    bool time_rounds(unsigned rounds, const std::function<std::vector<bool>()>& mask, const std::string& more);

    const char* tool_;
    std::vector<const Row*> rows_;
    CpuFeatures features_;
    Measure measure_;
    unsigned repeat_;
    std::optional<unsigned> cpu_;
    volatile std::sig_atomic_t* interrupted_;
    Progress own_progress_;
    Progress* progress_;
    std::vector<TimedKernel> plan_;
    Timings timings_;
    Placement placement_;
    bool started_ = false;
    std::string date_;
    std::uint64_t ticks_ = 0, nanoseconds_ = 0;  // counter ticks and time spent timing, for tsc_ghz
};

#endif
