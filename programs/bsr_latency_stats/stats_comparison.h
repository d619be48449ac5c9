// What --compare of two stats records finds, row by row: each figure on
// both sides, their ratio and whether it changed, and the fields of the
// machines and runs that differ. The table, CSV and JSON are drawn from it.
#ifndef BSR_LATENCY_STATS_STATS_COMPARISON_H
#define BSR_LATENCY_STATS_STATS_COMPARISON_H

#include <optional>
#include <string>
#include <vector>

#include "driver/records/record.h"
#include "driver/records/stats_record.h"

// Apart from the other tool's comparison, whose rows have other fields.
namespace stats_comparison {

// One figure of a row on both sides.
struct Change {
    std::optional<double> old_value, new_value;
    std::optional<Interval> old_ci, new_ci;
    // Where both records kept the figure of each round: the p-value of the
    // rank test of the two sides' rounds (mann_whitney_p).
    std::optional<double> p;
    // No change smaller than this share is called one: how far either
    // run's clock chains disagreed (clock.h).
    double floor = 0;
    // Of a rate (array~, lanes per cycle): more is faster.
    bool rate = false;
    // Of two machines: the ratio compares the machines, and no test of
    // one machine's runs says whether anything changed.
    bool across_machines = false;
    // One side's figure is of the core at rest and the other's of the
    // shared state (not seen at rest there): no change can be told.
    bool states_differ = false;

    bool both() const { return old_value && new_value; }
    // A ratio only of positive figures: a net of 0 or less has none.
    bool has_ratio() const { return both() && *old_value > 0 && *new_value > 0; }
    double ratio() const { return *new_value / *old_value; }
    // "faster" or "slower" (fewer cycles are faster) where the rank test
    // finds the rounds differ (p below 0.05), "noise" where not; for
    // records without rounds, by the intervals: "noise" where they
    // overlap, "unknown" without them. "noise" too where the ratio is
    // within `floor` of 1. Nothing across machines; "unknown" where the two
    // figures are of different states of the core.
    std::string verdict() const;
};

struct Compared {
    std::string name;
    const RowStats* old_row;
    const RowStats* new_row;
    Change cycles, net, tput, array;
    std::string note;  // only on one side, or not run on one side
};

// Every row of either side, the old ones in their order, then the new ones
// the old lack; matched through a hash of the names, so in linear time.
std::vector<Compared> compare(const StatsRecord& a, const StatsRecord& b);

ComparedSide side_of(const StatsRecord& record);

// Whether the two records are of two processors (their brand, model,
// stepping or microcode differ): then a comparison is of the machines.
bool across_machines(const StatsRecord& a, const StatsRecord& b);

// What a comparison of two machines' records says first.
inline constexpr char across_machines_line[] =
    "two machines: new/old compares the machines' cycles, not a change; no rank test tells them apart";

// The fields of the two machines and runs that differ.
std::vector<Difference> differences(const StatsRecord& a, const StatsRecord& b);

// The larger disagreement of the two runs' clock chains, as a share: no
// change within it is called one. 0 where neither record kept it.
double noise_floor(const StatsRecord& a, const StatsRecord& b);

// What the two records' figures are of, where one side's are of the core
// at rest and the other's of whatever mix its run met: "  states: not
// kept | at rest; ...\n"; else "".
std::string states_line(const StatsRecord& a, const StatsRecord& b);

// "  clock chains apart: 0.03% | 2.51%; changes within 2.51% are noise\n"
// where either record kept how far its clock chains disagreed, else "".
std::string clock_line(const StatsRecord& a, const StatsRecord& b);

}  // namespace stats_comparison

#endif
