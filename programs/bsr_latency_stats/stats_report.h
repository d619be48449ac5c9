// Repeated timings of the selected rows, and their report as a table,
// CSV or a JSON record.
#ifndef BSR_LATENCY_STATS_STATS_REPORT_H
#define BSR_LATENCY_STATS_STATS_REPORT_H

#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "machine.h"
#include "run_table.h"
#include "stats_options.h"
#include "summary.h"

struct RowStats {
    const char* name;
    Features missing = 0;   // what this processor lacks to run the row; none if it could
    bool measured = false;  // the latency figures; false also where no round was completed
    Summary ticks{};        // ticks per step over the timed calls
    double cycles = 0;      // core cycles per step, estimated against the calibration
    double net = 0;         // cycles less those of the domain's baseline
    bool throughput_measured = false;
    double tput = 0;             // core cycles per step on independent chains
    double lanes_per_cycle = 0;  // the lanes one step works on, over tput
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

// How the run went, for the record.
struct RunInfo {
    std::string date;  // UTC, ISO 8601
    unsigned repeat = 0;
    Measure measure;
    unsigned cpu = 0;  // the processor the measuring thread ran on
    bool pinned = false;
    bool priority_raised = false;
    double tsc_ghz = 0;  // counter ticks per nanosecond of the monotonic clock
    bool interrupted = false;
    unsigned rounds = 0;
};

struct StatsRecord {
    Machine machine;
    RunInfo run;
    std::vector<RowStats> rows;
};

std::string format_stats(const StatsRecord& record, OutputFormat format);

nlohmann::ordered_json stats_json(const StatsRecord& record);

#endif
