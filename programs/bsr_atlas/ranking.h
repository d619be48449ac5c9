// How a verdict ranks the candidates of a cell and tells close ones apart.
//
// The figures it ranks by are those of the core at rest (core_state.h).
// Two candidates whose figures are close are compared round by round
// (paired.h): in the rounds where both were timed at rest, the median of
// their difference and its interval. That leaves out what moved both (the
// state, the host, a clock), and it holds from one process to the next
// where figures over different rounds, or over another mix of states, do
// not. Two candidates tie where the interval of that difference reaches
// within tie_margin of nothing: no run can promise them apart by more, and
// a difference below it is none a user would choose by. Records without
// rounds (the oldest) fall back to whether the figures' intervals overlap.
#ifndef BSR_ATLAS_RANKING_H
#define BSR_ATLAS_RANKING_H

#include <optional>
#include <vector>

#include "atlas.h"
#include "driver/measuring/core_state.h"
#include "driver/measuring/paired.h"

// Candidates closer than this share of the pick's figure tie.
inline constexpr double tie_margin = 0.005;

// A figure of each round of a candidate, in one unit, and which rounds
// were taken while the core was shared (empty: not known).
struct RoundFigures {
    std::vector<double> values;
    std::vector<bool> shared;
};

enum class RankedBy { net, cycles, batch };

// A row's figure of each round, where its record kept them: batches in
// lanes per cycle, from array~ where it has it, else from tput~; none
// where the figure has no rounds.
std::optional<RoundFigures> rounds_of(const RowStats& s, RankedBy by);

struct CellRanking {
    RankedBy by = RankedBy::net;
    double confidence = 0.95;  // of the record's intervals, and of the paired ones
    bool states_kept = false;  // the record classed each call (core_state.h)

    bool lowest() const { return by != RankedBy::batch; }
    std::optional<double> figure(const Method& m) const;
    std::optional<Interval> interval(const Method& m) const;
    // The candidate's figure while the core was shared, where the run had
    // enough of its calls so for an interval; none where states were not kept.
    std::optional<StateFigure> shared_figure(const Method& m) const;
    // Whether its figure was seen at rest (always, where states were not kept).
    bool seen_at_rest(const Method& m) const;
    // Its figure of each round, where the record kept them; batches in
    // lanes per cycle, from array~ or from tput~ alike.
    std::optional<RoundFigures> rounds(const Method& m) const;
};

// `b` against `a`, round by round in the state asked for (at rest, or
// while shared): none where they have no rounds of one kind to pair.
std::optional<Paired> paired_with(const CellRanking& r, const Method& a, const Method& b, bool in_shared = false);

// Whether `other` ties with `pick`: not apart by tie_margin of the pick's
// figure, round by round; where they cannot be paired, their intervals
// overlap.
bool ties_with(const CellRanking& r, const Method& pick, const Method& other, bool in_shared = false);

// The best of `candidates`: the best figure, then, among those tied with
// it, the one that did better than it round by round. Null where none has
// a figure.
const Method* best_of(const CellRanking& r, const std::vector<const Method*>& candidates);

// The candidates whose figure was not seen at rest: ranked by the shared
// state's, which a verdict says.
std::vector<const Method*> not_seen_at_rest(const CellRanking& r, const std::vector<const Method*>& candidates);

// Where the pick differs by state: the candidate that did best while the
// core was shared, where it is of another method than `pick` and apart
// from it in the rounds both had while shared; none elsewhere (states not
// kept, too few calls while shared, the same method, or tied).
std::optional<Pick::WhileShared> best_while_shared(const CellRanking& r, const std::vector<const Method*>& candidates,
                                                   const Method& pick);

#endif
