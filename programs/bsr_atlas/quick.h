// The atlas's quick method: it times every row for a first block of
// rounds, checks the rows the verdict needs in the order of their figures
// (per lane width, level and measure, until the first exact one, then
// those that tie with it, its method's other rows and the method whose 0
// is one value), and times on, in blocks, only the rows near a cell's
// leader, until their intervals stand apart by a margin or a cap of rounds
// is reached. A row far from every leader stops after the first block; a
// row the verdict never needed is "not checked: slower than the pick".
//
// Why its intervals hold: how many rounds a row gets depends on what its
// rounds showed, and an interval read at a data-driven stop covers less
// than it says. Each interval of a quick run is therefore drawn at the
// confidence that makes all the intervals a row could be read at (one per
// block, up to the cap) cover at once with 95% (looks_confidence,
// Bonferroni): whichever block it stopped at, its interval covers with at
// least 95%. docs/atlas.md says so for users.
#ifndef BSR_ATLAS_QUICK_H
#define BSR_ATLAS_QUICK_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "atlas.h"
#include "driver/measuring/timing.h"

struct QuickSettings {
    unsigned first_block = 11;  // rounds every row gets: enough for an interval at the looks' confidence
    unsigned block = 20;        // rounds of each later block
    unsigned cap = 301;         // rounds a row near a leader gets at most
    // A row clear of every leader by this share of the leader's figure
    // (round by round where both have rounds at rest) stops.
    double margin = 0.01;
    // A row whose figure was not yet seen at rest (the core shared with
    // other work in too many of its rounds) goes on until it is, up to
    // this many rounds: a neighbour comes and goes within seconds, and a
    // quick run must stay quick.
    unsigned rest_cap = 31;

    // The looks a row may get: the first block's and one per later block.
    unsigned looks() const { return 1 + (cap - first_block + block - 1) / block; }
    double confidence() const { return looks_confidence(looks()); }
};

// What is known of a row's exactness so far: its check's report, from
// this run or the cache; null where it has none yet.
using CheckedRow = std::function<const RowReport*(const std::string& row)>;

// The kernels of a row that a block times on: its latency kernel (and
// with it, its domain's baseline), and its batch kernel (the array's, or
// the throughput kernel's where it has no array).
struct GoingOn {
    std::set<std::string> latency, batch;
    bool empty() const { return latency.empty() && batch.empty(); }
};

// The rows to check before the verdict can be drawn from `stats`, given
// what `known` says of each row (a row it does not name is unknown): of
// each cell, the unknown rows up to its first exact one in the order of
// the figure; then of its leader, the unknown rows whose intervals overlap
// it, the unknown rows of its method, and, where what its 0 gives is not
// one value, the unknown rows up to the first exact one whose 0 may be.
// Empty where none is needed.
// With `leaders_only`, only the first: what deciding which rows go on
// needs; the rest waits for the figures of the last block, whose intervals
// are the narrowest.
std::vector<std::string> rows_to_check(const StatsRecord& stats, const CheckedRow& checked, bool leaders_only = false);

// Whether the row stands in some cell of the verdict (a bit scan the
// record's machine runs at a level), where a quick run that did not check
// it says it was slower than the pick.
bool stands_in_a_cell(const StatsRecord& stats, const RowStats& row);

// The rows near a cell's leader (its best exact row), each in the measure
// it is near in, and the leaders of those cells: what the next block times.
// Near: not clear of it by `margin` round by round at rest, or where they
// cannot be paired, by their intervals.
GoingOn rows_going_on(const StatsRecord& stats, const CheckedRow& checked, double margin);

// The rows whose figure in a cell was not yet seen at rest, each in that
// measure, but those known not to be exact.
GoingOn rows_short_of_rest(const StatsRecord& stats, const CheckedRow& checked);

// What the method needs from a run.
struct QuickHooks {
    // Times `rounds` more rounds of every kernel (`going_on` empty and
    // `all`) or of those named (and their baselines); false where
    // interrupted.
    std::function<bool(unsigned rounds, const GoingOn& going_on, bool all)> time;
    // The figures so far.
    std::function<StatsRecord()> stats;
    // Checks the rows named; false where interrupted.
    std::function<bool(const std::vector<std::string>& rows)> check;
    // What is known of a row's exactness so far.
    CheckedRow checked;
    // Proves in every lane each row that the verdict, as the figures and
    // checks so far draw it, names; true where that found one wrong (the
    // verdict moves, and what it names then is checked and proved in turn).
    std::function<bool()> prove;
};

struct QuickOutcome {
    unsigned blocks = 0;
    bool interrupted = false;  // the verdict is drawn from what was measured before
    std::vector<std::vector<std::string>> checked;  // the rows checked after each block
};

// Runs the method: the first block, then checks and blocks until nothing
// is near a leader or the cap is reached, then the checks the final
// figures need and the proof in every lane of what they name.
QuickOutcome run_quick(const QuickSettings& settings, const QuickHooks& hooks);

#endif
