// The record of bsr_latency_stats: the machine, the run and every row's
// figures with their intervals. Written as JSON by the stats tool and the
// atlas, read back by --compare and by the atlas's --from.
//
//   "run": {"date", "repeat", "measure", "cpu", "pinned", "priority_raised",
//           "tsc_ghz", "interrupted", "rounds", "clock_disagreement",
//           "clock_disagreement_after_wide", "not_whole": [{"chain", "cycles"}],
//           "effects": [...], "round_disagreement": [...], "confidence", "calls": {"at_rest", "shared"}}
//   "rows": [{"row", "origin", ["compiler"], "requires", "lane_bits", "min", "median", "max", "cycles", "cycles_ci", "net",
//             "net_ci", "tput", "tput_ci", "lanes_per_cycle", "array", "array_ci", "needs", "rounds",
//             ["net_withheld"], "clock_ratio", ["clock_ratio_ci"], "proved", ["by_state"], "shared_rounds",
//             ["per_call": [{"elements", "cycles", "cycles_ci", "rounds", "shared_rounds"}]]}]
#ifndef BSR_LATENCY_DRIVER_STATS_RECORD_H
#define BSR_LATENCY_DRIVER_STATS_RECORD_H

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "driver/measuring/timing.h"
#include "record_header.h"

// How the run went.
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
    // How far the clock's two chains disagreed over the run (clock.h): the
    // share by which figures of one-cycle steps may be off where the
    // processor was shared. None in a record written before it was kept.
    std::optional<double> clock_disagreement{};
    // The same right after AVX-512 code; none where none ran.
    std::optional<double> clock_disagreement_after_wide{};
    // The baselines and clock chains that did not read a whole number of
    // cycles (timing.h).
    std::vector<NotWhole> not_whole{};
    // What the run met that moves figures, each once, as run_effects names
    // them; none in a record written before they were kept.
    std::vector<std::string> effects{};
    // Of each completed round, the clock chains' disagreement (timing.h):
    // the processor's state in it; none in a record written before it was
    // kept.
    std::vector<double> round_disagreement{};
    // The confidence of the intervals: 95%, or more where a row's rounds
    // depended on what they showed (a quick atlas, looks_confidence).
    double confidence = 0.95;
    // The timed calls that found the core at rest and shared, each call
    // classed by the clock read beside it (core_state.h); none in a record
    // made before calls were classed, whose figures are of whatever mix of
    // states its run met.
    std::optional<CallsByState> calls{};

    bool shared() const { return clock_disagreement && std::fabs(*clock_disagreement) > shared_threshold; }
    // Its figures are of the core at rest (or marked as not seen at rest).
    bool states_kept() const { return calls.has_value(); }
    // The clock chains disagreed right after AVX-512 code and not at rest.
    bool clock_changed_after_wide() const {
        return !shared() && clock_disagreement_after_wide &&
               std::fabs(*clock_disagreement_after_wide) > shared_threshold;
    }
};

// The effects a run can meet, as its record names them.
inline constexpr char effect_not_whole[] = "a baseline or clock chain off a whole number of cycles";
inline constexpr char effect_clock_after_wide[] = "the processor's clock changed after AVX-512 code";
inline constexpr char effect_shared[] = "the processor was shared with other work";

// Those of `run` and `rows`: a chain off a whole number; the clock
// chains apart right after AVX-512 code, or a row of AVX-512 code whose
// clock_ratio is off 1 by more than whole_tolerance; the clock chains
// apart at rest.
std::vector<std::string> run_effects(const RunInfo& run, const std::vector<RowStats>& rows);

struct StatsRecord : RecordHeader {
    RunInfo run;
    std::vector<RowStats> rows;
};

inline constexpr char stats_tool[] = "bsr_latency_stats";

// "latency", "throughput" or "both".
const char* measure_name(const Measure& measure);

// The record as JSON, figures to three decimals, as the table and the CSV
// print them.
// The record as JSON text, indented, with a newline at its end.
std::string stats_json_text(const StatsRecord& record);

// The record in `text`; where it is not one (not JSON, another tool's, a
// field missing, a figure not finite or not positive, a name that is no
// row's), what is wrong in `problem`.
std::optional<StatsRecord> parse_stats_record(const std::string& text, std::string* problem);

#endif
