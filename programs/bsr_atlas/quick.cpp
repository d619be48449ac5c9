#include "quick.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ranking.h"

namespace {

// A row of a cell with its figure there.
struct Candidate {
    const RowStats* row;
    double figure;
    std::optional<Interval> interval;
    RankedBy by;
};

// A lane width, a level and a measure, with its candidates best first.
struct Cell {
    bool lowest;  // latency: the lowest figure is best; batch: the highest
    std::vector<Candidate> candidates;
};

bool exact(const RowReport* r) {
    return r != nullptr && r->missing.empty() && !r->check.crashed && !r->check.not_checked &&
           r->check.wrong.total() == 0;
}
// Checked and found not exact, or not provable: never a pick.
bool out(const RowReport* r) { return r != nullptr && !r->skipped && !exact(r); }

std::optional<double> batch_of(const RowStats& s) {
    if (s.array_measured) return s.array;
    if (s.throughput_measured) return s.lanes_per_cycle;
    return std::nullopt;
}

std::optional<Interval> batch_interval_of(const RowStats& s) {
    if (s.array_measured) return s.array_ci;
    if (!s.throughput_measured || !s.tput_ci) return std::nullopt;
    const double lanes = s.lanes_per_cycle * s.tput;
    return Interval{lanes / s.tput_ci->hi, lanes / s.tput_ci->lo};
}

// Whether a row stands in a cell at all: a bit scan of its width and kind
// that the level runs, measured, neither a compiler's loop nor a
// dispatcher (they stand beside the picks). With `beside`, in the cell of
// the methods beside the level instead: those that need more than the
// level, and nothing more than extensions that no level adds (GFNI).
bool stands(const RowStats& s, const Level& level, unsigned lane_bits, bool beside = false) {
    if (!s.whole_scan || !s.missing.empty() || s.compiler_loop() || s.dispatcher() || s.lane_bits != lane_bits ||
        s.scalar() != level.scalar) {
        return false;
    }
    if (!beside) return runs_at(s.requirement, level);
    return !runs_at(s.requirement, level) && (s.requirement & ~(level.features | beyond_every_level())) == 0;
}

// The two cells of a lane width at a level (or beside it), latency and
// batch, where they have candidates: in the order of their figure (latency
// by net~, or by cycles~ where a candidate's net~ was withheld, as the
// verdict ranks them).
void add_cells(std::vector<Cell>* cells, const StatsRecord& stats, const Level& level, unsigned bits, bool beside) {
    Cell latency{true, {}}, batch{false, {}};
    bool by_cycles = false;
    for (const RowStats& s : stats.rows) {
        if (stands(s, level, bits, beside) && s.measured && !std::isfinite(s.net)) by_cycles = true;
    }
    for (const RowStats& s : stats.rows) {
        if (!stands(s, level, bits, beside)) continue;
        if (s.measured) {
            latency.candidates.push_back(by_cycles ? Candidate{&s, s.cycles, s.cycles_ci, RankedBy::cycles}
                                                   : Candidate{&s, s.net, s.net_ci, RankedBy::net});
        }
        if (const std::optional<double> lanes = batch_of(s)) {
            batch.candidates.push_back({&s, *lanes, batch_interval_of(s), RankedBy::batch});
        }
    }
    for (Cell* cell : {&latency, &batch}) {
        std::stable_sort(cell->candidates.begin(), cell->candidates.end(), [&](const Candidate& a, const Candidate& b) {
            return cell->lowest ? a.figure < b.figure : a.figure > b.figure;
        });
        if (!cell->candidates.empty()) cells->push_back(std::move(*cell));
    }
}

// Every cell of the machine's levels, and beside them (the methods that
// need more than a level, GFNI's), latency and batch.
std::vector<Cell> cells_of(const StatsRecord& stats) {
    std::vector<unsigned> widths;
    for (const RowStats& s : stats.rows) {
        if (s.whole_scan && std::find(widths.begin(), widths.end(), s.lane_bits) == widths.end()) widths.push_back(s.lane_bits);
    }
    std::vector<Cell> cells;
    for (const unsigned bits : widths) {
        for (const Level& level : levels()) {
            if ((level.features & ~stats.machine.runs) != 0) continue;
            add_cells(&cells, stats, level, bits, false);
            add_cells(&cells, stats, level, bits, true);
        }
    }
    return cells;
}

// Its first exact candidate, if it has one.
const Candidate* leader_of(const Cell& cell, const CheckedRow& checked) {
    for (const Candidate& c : cell.candidates) {
        if (exact(checked(c.row->name))) return &c;
    }
    return nullptr;
}

// Whether what a row gives for 0 is one value, as far as is known: not by
// its declaration (BSR's), and not where its check saw it vary.
bool zero_may_be_defined(const RowStats& s, const RowReport* r) {
    return !s.zero_undefined && (r == nullptr || r->check.zero.has_value() || !r->check.zero_checked);
}

// Whether `c` stands clear of the cell's leader by `margin` of the
// leader's figure, on the wrong side: round by round at rest where both
// have such rounds (as the verdict tells close ones apart, ranking.h),
// else by their intervals.
bool clear_of(const Candidate& c, const Candidate& leader, bool lowest, double margin, double confidence) {
    const double gap = margin * std::fabs(leader.figure);
    const std::optional<RoundFigures> a = rounds_of(*leader.row, leader.by), b = rounds_of(*c.row, c.by);
    const bool same_kind = c.by != RankedBy::batch || c.row->array_measured == leader.row->array_measured;
    if (a && b && same_kind) {
        const std::optional<Paired> p = paired_difference({&a->values, &a->shared}, {&b->values, &b->shared}, false,
                                                          confidence);
        if (p && p->interval) return lowest ? p->interval->lo > gap : p->interval->hi < -gap;
    }
    return c.interval && leader.interval &&
           (lowest ? c.interval->lo > leader.interval->hi + gap : c.interval->hi < leader.interval->lo - gap);
}

// Whether the figure a cell ranks the candidate by was seen at rest.
bool seen_at_rest(const Candidate& c) {
    const char* key = c.by == RankedBy::net      ? "net"
                      : c.by == RankedBy::cycles ? "cycles"
                      : c.row->array_measured    ? "array"
                                                 : "tput";
    const auto found = c.row->by_state.find(key);
    return found == c.row->by_state.end() || found->second.seen_at_rest;
}

void add(std::vector<std::string>* rows, const std::string& row) {
    if (std::find(rows->begin(), rows->end(), row) == rows->end()) rows->push_back(row);
}

}  // namespace

bool stands_in_a_cell(const StatsRecord& stats, const RowStats& row) {
    return std::any_of(levels().begin(), levels().end(), [&](const Level& level) {
        return (level.features & ~stats.machine.runs) == 0 &&
               (stands(row, level, row.lane_bits) || stands(row, level, row.lane_bits, true));
    });
}

std::vector<std::string> rows_to_check(const StatsRecord& stats, const CheckedRow& checked, bool leaders_only) {
    std::vector<std::string> needed;
    for (const Cell& cell : cells_of(stats)) {
        // Down the order to the first exact row; an unknown one on the way
        // is checked first, and this cell looks again after it.
        const Candidate* leader = nullptr;
        bool waiting = false;
        for (const Candidate& c : cell.candidates) {
            const RowReport* r = checked(c.row->name);
            if (out(r)) continue;
            if (r == nullptr || r->skipped) {
                add(&needed, c.row->name);
                waiting = true;
                break;
            }
            leader = &c;
            break;
        }
        if (waiting || leader == nullptr || leaders_only) continue;
        for (const Candidate& c : cell.candidates) {
            const RowReport* r = checked(c.row->name);
            if (&c == leader || (r != nullptr && !r->skipped)) continue;
            const bool ties = c.interval && leader->interval && c.interval->overlaps(*leader->interval);
            if (ties || c.row->method == leader->row->method) add(&needed, c.row->name);
        }
        if (zero_may_be_defined(*leader->row, checked(leader->row->name))) continue;
        for (const Candidate& c : cell.candidates) {
            const RowReport* r = checked(c.row->name);
            if (!zero_may_be_defined(*c.row, r) || out(r)) continue;
            if (r == nullptr || r->skipped) add(&needed, c.row->name);
            break;
        }
    }
    return needed;
}

GoingOn rows_going_on(const StatsRecord& stats, const CheckedRow& checked, double margin) {
    GoingOn going;
    for (const Cell& cell : cells_of(stats)) {
        const Candidate* leader = leader_of(cell, checked);
        if (leader == nullptr) continue;
        std::set<std::string>& measure = cell.lowest ? going.latency : going.batch;
        for (const Candidate& c : cell.candidates) {
            // The leader's own method's rows stand for it whichever of them
            // is ahead: nothing the verdict says needs them apart.
            if (&c == leader || c.row->method == leader->row->method || out(checked(c.row->name))) continue;
            if (clear_of(c, *leader, cell.lowest, margin, stats.run.confidence)) continue;
            measure.insert(c.row->name);
            measure.insert(leader->row->name);
        }
    }
    return going;
}

GoingOn rows_short_of_rest(const StatsRecord& stats, const CheckedRow& checked) {
    GoingOn going;
    for (const Cell& cell : cells_of(stats)) {
        for (const Candidate& c : cell.candidates) {
            if (!seen_at_rest(c) && !out(checked(c.row->name))) (cell.lowest ? going.latency : going.batch).insert(c.row->name);
        }
    }
    return going;
}

QuickOutcome run_quick(const QuickSettings& settings, const QuickHooks& hooks) {
    QuickOutcome outcome;
    if (!hooks.time(settings.first_block, {}, true)) {
        outcome.interrupted = true;
        return outcome;
    }
    outcome.blocks = 1;
    unsigned rounds = settings.first_block;
    // Checks until the figures as they stand need no more.
    const auto check = [&](bool leaders_only) {
        std::vector<std::string> checked_now;
        for (std::vector<std::string> needed;
             !(needed = rows_to_check(hooks.stats(), hooks.checked, leaders_only)).empty();) {
            if (!hooks.check(needed)) {
                outcome.interrupted = true;
                break;
            }
            checked_now.insert(checked_now.end(), needed.begin(), needed.end());
        }
        outcome.checked.push_back(checked_now);
        return !outcome.interrupted;
    };
    for (;;) {
        if (!check(true)) return outcome;
        GoingOn going = rows_going_on(hooks.stats(), hooks.checked, settings.margin);
        // A row not yet seen at rest goes on too, for a while: the core's
        // neighbours come and go within seconds.
        if (rounds < settings.rest_cap) {
            const GoingOn resting = rows_short_of_rest(hooks.stats(), hooks.checked);
            going.latency.insert(resting.latency.begin(), resting.latency.end());
            going.batch.insert(resting.batch.begin(), resting.batch.end());
        }
        if (going.empty() || rounds >= settings.cap) {
            // What the final figures name, each row then proved in every
            // lane; one found wrong so moves the verdict, whose new rows
            // are checked and proved in turn.
            while (check(false) && hooks.prove && hooks.prove()) {
            }
            return outcome;
        }
        const unsigned next = std::min(settings.block, settings.cap - rounds);
        if (!hooks.time(next, going, false)) {
            outcome.interrupted = true;
            return outcome;
        }
        rounds += next;
        ++outcome.blocks;
    }
}
