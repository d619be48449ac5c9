// The two measurements as a tool runs them on this machine, with the
// progress on a terminal and the warnings on standard error: the timings
// of bsr_latency_stats and the exhaustive check of bsr_exactness, which
// bsr_atlas runs both.
#ifndef BSR_LATENCY_DRIVER_RUNS_H
#define BSR_LATENCY_DRIVER_RUNS_H

#include <csignal>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/measuring/sweep.h"
#include "driver/platform/cpu.h"
#include "driver/platform/progress.h"
#include "driver/records/check_cache.h"
#include "driver/records/exactness_record.h"
#include "driver/records/stats_record.h"
#include "driver/registry/run_table.h"

// Times `rows` (with the calibration and their baselines) in `repeat`
// rounds on processor `cpu` (or the first this process may use), at a
// raised priority where the user did not choose one; stops before a round
// once *interrupted is set. Warnings go to standard error under `tool`,
// the round under way to `progress` (null: standard error's).
StatsRecord run_timings(const char* tool, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, Measure measure,
                        std::optional<unsigned> cpu, volatile std::sig_atomic_t* interrupted,
                        Progress* progress = nullptr);

// What a run whose clock chains disagreed by `disagreement` (beyond
// shared_threshold) says of its figures, in one line.
std::string shared_warning(double disagreement);

// What a run says on standard error of what moved its figures, a line
// each: a baseline or clock chain off a whole number of cycles, a shared
// processor, a clock that changed after AVX-512 code, a row whose own code
// runs the core slower than scalar code.
std::vector<std::string> run_warnings(const StatsRecord& record);

// "avx512_vplzcntd_pbsrd runs the core 6% slower than scalar code (its
// clock_ratio 1.060), and the code after it too".
std::string clock_ratio_text(const RowStats& row);

// The threads a check runs on: `requested`, or without (0) one per
// processor this process may use.
unsigned checking_threads(unsigned requested);

// The sweep that checking rows of 64-bit lanes over `range` adds: the
// full one where the range is every input below 2^32, else none.
const Sweep* sweep_with(Range range);

// How a run checks its rows.
struct CheckSettings {
    Range range{0, all_inputs};
    unsigned threads = 0;  // 0: one per processor this process may use
    bool every_lane = false;  // each input in every lane of the register
    unsigned hang_seconds = 60;  // a user's row whose check makes no progress so long is ended
    // The rows not to check, each with why (unprovable_rows): they are
    // reported so.
    std::map<const Row*, std::string> not_checked;
    // Where results are kept between runs (check_cache.h), if anywhere:
    // a row whose check it holds (or one in every lane, which supersedes
    // it) is not checked again, unless `recheck`, which replaces every
    // check kept of the row; the faults of its other checks are reported
    // with its result (combined_check.h).
    CheckCache* cache = nullptr;
    bool recheck = false;
    // What the progress line calls the work ("checking", "checking in
    // every lane"), and where it goes (null: standard error's).
    std::string phase = "checking";
    Progress* progress = nullptr;
    // Only what the cache holds: a row it does not answer is reported as
    // skipped, with this reason, and not checked.
    bool cache_only = false;
    std::string skipped_reason = "slower than the pick";
};

// Checks every input of the range for each of `rows` (those with a
// scanner), and, for rows of 64-bit lanes, those of sweep_with(range);
// stops after the chunks under way once *interrupted is set, the record
// then holding the rows checked to the end.
ExactnessRecord run_checks(std::span<const Row* const> rows, const CpuFeatures& features,
                           const CheckSettings& settings, volatile std::sig_atomic_t* interrupted);

// Whether a row of the record failed: crashed, or not checked where it
// was not skipped on purpose.
bool some_row_failed(const ExactnessRecord& record);

// The cache of checks a tool reads and keeps (CheckCache::default_path),
// with what it said of it on standard error; none where there is no cache
// folder.
std::optional<CheckCache> open_check_cache(const char* tool);

// Writes it back; a failure is a warning, the run's results stand.
void save_check_cache(const char* tool, const CheckCache& cache);

// The key of a row's check over every input as the tools check it (its
// sweep with it), as a run on this machine takes it.
std::optional<std::string> full_check_key(const Row& row, const Machine& machine, bool every_lane);

#endif
