// Repeated timings of rows: each kernel timed once untimed and then in
// rounds, round robin, its ticks per step summarized and turned into core
// cycles against the calibration timed in the same round, with 95%
// intervals of the medians.
#ifndef BSR_LATENCY_DRIVER_TIMING_H
#define BSR_LATENCY_DRIVER_TIMING_H

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "run_table.h"
#include "statistics.h"

// What a run measures of each row: the latency of its chain, the
// throughput of its steps on independent chains, or both.
struct Measure {
    bool latency = true;
    bool throughput = true;
};

struct RowStats {
    std::string name;
    Features requirement = 0;  // every extension the row needs
    std::string missing{};  // what this processor lacks to run the row ("SSE4.1"); empty if it could
    bool measured = false;  // the latency figures; false also where no round was completed
    Summary ticks{};        // ticks per step over the timed calls
    double cycles = 0;      // core cycles per step, estimated against the calibration
    double net = 0;         // the same less the domain baseline's, round by round
    bool throughput_measured = false;
    double tput = 0;             // core cycles per step on independent chains
    double lanes_per_cycle = 0;  // the lanes one step works on, over tput
    // 95% intervals of cycles, net and tput; none with too few rounds.
    std::optional<Interval> cycles_ci{}, net_ci{}, tput_ci{};
    // The figures of each round, whose medians the figures are: what a
    // comparison of two runs ranks (none in a record that did not keep them).
    std::vector<double> cycles_rounds{}, net_rounds{}, tput_rounds{};
    MethodOrigin origin = MethodOrigin::hand_written;
};

struct Rounds {
    std::function<void(unsigned round)> before_round = [](unsigned) {};
    // Asked before every kernel's call: true ends the run, the round under
    // way dropped.
    std::function<bool()> stop = [] { return false; };
};

struct Collected {
    std::vector<RowStats> rows;
    unsigned rounds = 0;  // completed
};

// ---- the three jobs of a run: plan, time, derive ----

// One kernel that a round times: a row's latency or throughput kernel.
struct TimedKernel {
    const Row* row;
    bool throughput;
    kernel_fn kernel() const { return throughput ? row->throughput : row->kernel; }
};

// What a round times, in order: the calibration (gpr_nothing of `table`,
// one dependent ADD per step, one core cycle) first, then the domain
// baselines that the net figures of the selected `rows` need, then each of
// their kernels that `measure` chooses and the processor can run.
std::vector<TimedKernel> plan_timings(std::span<const Row> table, std::span<const Row* const> rows,
                                      const CpuFeatures& features, Measure measure);

// Ticks per step of each planned kernel in each completed round:
// ticks[kernel][round].
struct Timings {
    std::vector<std::vector<double>> ticks;
    unsigned rounds = 0;
};

// One untimed call of every planned kernel, then up to `repeat` rounds
// that time each once, round robin, so that each one's samples spread over
// the whole run and its minimum comes from the quietest moments of the
// machine, not from one stretch of it.
Timings time_rounds(const std::vector<TimedKernel>& plan, unsigned repeat, const Rounds& hooks);

// The figures of each selected row from the rounds' ticks: core cycles
// against the calibration of the same round, the net cost against the
// domain baseline, round by round, and their intervals.
std::vector<RowStats> derive_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                   const CpuFeatures& features, const std::vector<TimedKernel>& plan,
                                   const Timings& timings);

// All three: times the selected `rows` of `table` in up to `repeat`
// rounds. `measure` chooses the latency kernels, the throughput kernels or
// both.
Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& rounds = {},
                        Measure measure = {});

#endif
