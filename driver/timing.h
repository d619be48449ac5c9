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
};

struct Rounds {
    std::function<void(unsigned round)> before_round = [](unsigned) {};
    std::function<bool()> stop = [] { return false; };  // asked before every round
};

struct Collected {
    std::vector<RowStats> rows;
    unsigned rounds = 0;  // completed
};

// Times the selected `rows` of `table`, which holds gpr_nothing, the
// calibration (one dependent ADD per step, one core cycle), and the domain
// baselines: one untimed call of the calibration, of the baselines of the
// selected rows and of every kernel of a selected row that can run, then up
// to `repeat` rounds that time each of them once. `measure` chooses the
// latency kernels, the throughput kernels or both.
Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& rounds = {},
                        Measure measure = {});

#endif
