/*
 * Orders the methods of a cell by one figure, net, cycles or batch, and decides which of them are
 * too close to call. A method's figure, interval, rounds and split by machine state are all read
 * through the ranking, so they describe the same measure. Ties are judged from paired rounds where
 * both methods have them, else from overlapping intervals. The choice of a best method builds on
 * that, both for the figures at rest and for those taken while the core was shared.
 */
#include "ranking.h"

#include <cmath>

namespace {

// The figure of by_state that the ranking's figure is drawn from.
const char* state_key(const CellRanking& r, const Method& m) {
    switch (r.by) {
        case RankedBy::net: return "net";
        case RankedBy::cycles: return "cycles";
        case RankedBy::batch: return m.batch_in_array() ? "array" : "tput";
    }
    return "net";
}

// Null where the method has no stats or no split was kept for this figure; callers must handle
// both.
const StateSplit* split_of(const CellRanking& r, const Method& m) {
    if (m.stats == nullptr) return nullptr;
    const auto found = m.stats->by_state.find(state_key(r, m));
    return found == m.stats->by_state.end() ? nullptr : &found->second;
}

// Strict, so of two equal figures neither is better and the earlier candidate stays.
bool better(const CellRanking& r, double a, double b) { return r.lowest() ? a < b : a > b; }

}  // namespace

std::optional<double> CellRanking::figure(const Method& m) const {
    switch (by) {
        case RankedBy::net:
            // A net that is not finite counts as no figure, which keeps it out of comparisons that
            // NaN would make meaningless.
            return m.timed() && std::isfinite(m.stats->net) ? std::optional(m.stats->net) : std::nullopt;
        case RankedBy::cycles: return m.timed() ? std::optional(m.stats->cycles) : std::nullopt;
        case RankedBy::batch: return m.batch();
    }
    return std::nullopt;
}

std::optional<Interval> CellRanking::interval(const Method& m) const {
    switch (by) {
        case RankedBy::net: return m.timed() ? m.stats->net_ci : std::nullopt;
        case RankedBy::cycles: return m.timed() ? m.stats->cycles_ci : std::nullopt;
        case RankedBy::batch: return m.batch_interval();
    }
    return std::nullopt;
}

std::optional<StateFigure> CellRanking::shared_figure(const Method& m) const {
    const StateSplit* split = split_of(*this, m);
    if (!states_kept || split == nullptr || !split->shared.interval || !figure(m)) return std::nullopt;
    if (by != RankedBy::batch || m.batch_in_array()) return split->shared;
    // Lanes per cycle from cycles per step: the lanes a step works on over them.
    const double lanes = m.stats->lanes_per_cycle * m.stats->tput;
    const StateFigure& cycles = split->shared;
    // Dividing turns the interval round, so its high end gives the low one. With 4 lanes per cycle
    // at 2 cycles a step, a step has 8 lanes; a shared median of 4 cycles within 3.2 to 5 becomes
    // 2 lanes per cycle within 1.6 to 2.5.
    return StateFigure{lanes / cycles.median, Interval{lanes / cycles.interval->hi, lanes / cycles.interval->lo},
                       cycles.samples};
}

bool CellRanking::seen_at_rest(const Method& m) const {
    const StateSplit* split = split_of(*this, m);
    // Where nothing is known of the states, the figure passes as seen at rest.
    return !states_kept || split == nullptr || split->seen_at_rest;
}

std::optional<RoundFigures> rounds_of(const RowStats& s, RankedBy by) {
    RoundFigures out;
    switch (by) {
        case RankedBy::net: out = {s.net_rounds, s.net_shared}; break;
        case RankedBy::cycles: out = {s.cycles_rounds, s.cycles_shared}; break;
        case RankedBy::batch:
            if (s.array_measured) {
                out = {s.array_rounds, s.array_shared};
            } else {
                // Rounds are kept in cycles per step, so each is turned into lanes per cycle: with
                // 8 lanes a step, a round of 2.5 cycles gives 3.2.
                const double lanes = s.lanes_per_cycle * s.tput;
                for (const double tput : s.tput_rounds) out.values.push_back(lanes / tput);
                out.shared = s.tput_shared;
            }
            break;
    }
    if (out.values.empty()) return std::nullopt;
    return out;
}

std::optional<RoundFigures> CellRanking::rounds(const Method& m) const {
    // A figure is required before stats is dereferenced.
    if (!figure(m)) return std::nullopt;
    return rounds_of(*m.stats, by);
}

// The difference is b's figure less a's, as best_of reads it: below 0 means b is ahead in latency,
// above 0 in batch.
std::optional<Paired> paired_with(const CellRanking& r, const Method& a, const Method& b, bool in_shared) {
    if (in_shared && !r.states_kept) return std::nullopt;
    // A batch over an array pairs only with another: lanes per cycle in
    // registers are another figure.
    if (r.by == RankedBy::batch && a.batch_in_array() != b.batch_in_array()) return std::nullopt;
    const std::optional<RoundFigures> x = r.rounds(a), y = r.rounds(b);
    if (!x || !y) return std::nullopt;
    return paired_difference({&x->values, &x->shared}, {&y->values, &y->shared}, in_shared, r.confidence);
}

bool ties_with(const CellRanking& r, const Method& pick, const Method& other, bool in_shared) {
    const std::optional<Paired> paired = paired_with(r, pick, other, in_shared);
    // The margin is a share of the pick's own figure, taken from the same state as the rounds
    // compared.
    const std::optional<double> scale =
        in_shared ? (r.shared_figure(pick) ? std::optional(r.shared_figure(pick)->median) : std::nullopt)
                  : r.figure(pick);
    if (paired && paired->interval && scale) return !apart_by(*paired, tie_margin, *scale);
    std::optional<Interval> a = r.interval(pick), b = r.interval(other);
    // The intervals read above are not of shared rounds, so both are replaced, even by nothing; a
    // missing one then means no tie.
    if (in_shared) {
        const std::optional<StateFigure> x = r.shared_figure(pick), y = r.shared_figure(other);
        a = x ? x->interval : std::nullopt;
        b = y ? y->interval : std::nullopt;
    }
    return a && b && a->overlaps(*b);
}

// Works in two passes: the best figure first, then the methods tied with it, compared round by
// round. Null where no candidate has a figure.
const Method* best_of(const CellRanking& r, const std::vector<const Method*>& candidates) {
    const Method* best = nullptr;
    for (const Method* m : candidates) {
        if (r.figure(*m) && (best == nullptr || better(r, *r.figure(*m), *r.figure(*best)))) best = m;
    }
    if (best == nullptr) return nullptr;
    // Of those it cannot be told from by their figures, the one that did
    // best against it in the same rounds.
    const Method* first = best;
    // Each tied method is measured against the first one, not the latest winner, so the
    // differences share one base. In latency, differences of -0.02 and -0.05 make the second the
    // best; one of +0.01 never beats the starting 0.
    double lead = 0;
    for (const Method* m : candidates) {
        if (m == first || !r.figure(*m) || !ties_with(r, *first, *m)) continue;
        const std::optional<Paired> paired = paired_with(r, *first, *m);
        if (paired && paired->interval && better(r, paired->difference, lead)) {
            lead = paired->difference;
            best = m;
        }
    }
    return best;
}

std::vector<const Method*> not_seen_at_rest(const CellRanking& r, const std::vector<const Method*>& candidates) {
    std::vector<const Method*> shared;
    for (const Method* m : candidates) {
        if (r.figure(*m) && !r.seen_at_rest(*m)) shared.push_back(m);
    }
    return shared;
}

std::optional<Pick::WhileShared> best_while_shared(const CellRanking& r, const std::vector<const Method*>& candidates,
                                                   const Method& pick) {
    // Without a shared figure for the pick there is nothing to hold another method against.
    const std::optional<StateFigure> own = r.shared_figure(pick);
    if (!own) return std::nullopt;
    const Method* best = nullptr;
    std::optional<StateFigure> best_figure;
    for (const Method* m : candidates) {
        const std::optional<StateFigure> f = r.shared_figure(*m);
        if (f && (best == nullptr || better(r, f->median, best_figure->median))) {
            best = m;
            best_figure = f;
        }
    }
    // Another row of the pick's own method is no news, so keys are compared, not pointers. The
    // rest demand a better shared median that is also no tie in the shared rounds: a latency of 4
    // against the pick's 5 is reported only if the two can be told apart.
    if (best == nullptr || method_key(*best) == method_key(pick) || !better(r, best_figure->median, own->median) ||
        ties_with(r, pick, *best, true)) {
        return std::nullopt;
    }
    return Pick::WhileShared{best, *best_figure, *own};
}
