#include "fleet.h"

#include <algorithm>
#include <map>

#include "driver/platform/microarchitecture.h"
#include "driver/platform/text.h"
#include "driver/records/exactness_record.h"
#include "driver/records/record.h"

namespace {

// How the reports name a machine that was given no name: its
// microarchitecture, else its processor's family and model.
std::string default_name(const Machine& m) {
    if (!m.microarchitecture.empty() && m.microarchitecture != unknown_microarchitecture) {
        return printable(m.microarchitecture);
    }
    return formatted("family %u model %u", m.family, m.model);
}

const Method* method_named(const Atlas& atlas, const std::string& row) {
    for (const Method& m : atlas.methods) {
        if (m.name == row) return &m;
    }
    return nullptr;
}

const LevelVerdict* verdict_of(const Atlas& atlas, const Level& level, unsigned lane_bits) {
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.level == &level && v.lane_bits == lane_bits) return &v;
    }
    return nullptr;
}

// What two machines' checks of one row found, where they differ: nothing
// where they agree.
std::optional<std::string> differs(const Method& a, const Method& b) {
    if (!a.checked() || !b.checked() || a.crashed() || b.crashed() || a.not_checked() || b.not_checked()) {
        return std::nullopt;
    }
    const RowCheck& x = a.exactness->check;
    const RowCheck& y = b.exactness->check;
    std::string what;
    if (x.wrong.below_top_bit != y.wrong.below_top_bit || x.wrong.from_top_bit != y.wrong.from_top_bit) {
        what = "wrong " + std::to_string(x.wrong.total()) + " | " + std::to_string(y.wrong.total());
    } else if (x.first.has_value() != y.first.has_value() || (x.first && x.first->x != y.first->x)) {
        const auto first = [&](const RowCheck& c) {
            return c.first ? input_text(c.first->x, a.lane_bits()) : std::string("none");
        };
        what = "first wrong " + first(x) + " | " + first(y);
    } else {
        return std::nullopt;
    }
    if (!a.facts().code.empty() && !b.facts().code.empty() && a.facts().code != b.facts().code) {
        what += "; its code differs (another build)";
    } else if (x.every_lane != y.every_lane) {
        what += "; one check tried every lane, the other not";
    }
    return what;
}

// The figure a pick ranks by, its interval, and whether lower is better.
struct Ranking {
    std::optional<double> (*figure)(const Method&);
    std::optional<Interval> (*interval)(const Method&);
    bool lowest;
    Pick LevelVerdict::*pick;
};

std::optional<double> fleet_net(const Method& m) { return m.timed() ? std::optional(m.stats->net) : std::nullopt; }
std::optional<Interval> fleet_net_interval(const Method& m) { return m.timed() ? m.stats->net_ci : std::nullopt; }
std::optional<double> fleet_batch(const Method& m) { return m.batch(); }
std::optional<Interval> fleet_batch_interval(const Method& m) { return m.batch_interval(); }

constexpr Ranking by_latency{fleet_net, fleet_net_interval, true, &LevelVerdict::latency};
constexpr Ranking by_batch{fleet_batch, fleet_batch_interval, false, &LevelVerdict::throughput};

// How many times worse `value` is than `best`.
double ratio(const Ranking& r, double value, double best) {
    if (value <= 0 || best <= 0) return 1;  // no cost to compare
    return r.lowest ? value / best : best / value;
}

// Whether a row can stand for the fleet at the level at all, by its facts:
// a bit scan of the width and kind that the level runs, no compiler's loop
// or dispatcher, no row whose machines disagree on what it gets wrong.
bool may_stand(const Fleet& fleet, const Method& m, const Level& level, unsigned lane_bits) {
    return m.lane_bits() == lane_bits && !m.compiler_loop() && !m.dispatcher() && m.facts().scalar() == level.scalar &&
           runs_at(m.requirement, level) && !fleet.disagrees_on(m.name);
}

// What a pick asks of each machine: its own best row at the level, and
// the figure its candidates are ranked by there: net~, or cycles~ where
// its own verdict had to (a withheld net~).
struct Judges {
    const Ranking& r;
    const std::vector<const FleetMachine*>& running;
    std::vector<const Method*> best{};
    std::vector<bool> cycles_instead{};

    Judges(const Ranking& ranking, const std::vector<const FleetMachine*>& machines, const Level& level,
           unsigned lane_bits, FleetPick& result)
        : r(ranking), running(machines) {
        for (const FleetMachine* machine : running) {
            const LevelVerdict* v = verdict_of(*machine->atlas, level, lane_bits);
            const Pick* own = v != nullptr ? &((*v).*r.pick) : nullptr;
            best.push_back(own != nullptr ? own->fastest : nullptr);
            cycles_instead.push_back(own != nullptr && own->by_cycles);
            if (own != nullptr && own->by_cycles) result.by_cycles.emplace_back(machine, own->why_by_cycles);
        }
    }
    std::optional<double> figure_on(std::size_t i, const Method& m) const {
        if (cycles_instead[i]) return m.timed() ? std::optional(m.stats->cycles) : std::nullopt;
        return r.figure(m);
    }
    std::optional<Interval> interval_on(std::size_t i, const Method& m) const {
        if (cycles_instead[i]) return m.timed() ? m.stats->cycles_ci : std::nullopt;
        return r.interval(m);
    }
};

// The rows that may stand for the fleet on some machine, in the order the
// machines have them, each once.
std::vector<std::string> candidate_rows(const Fleet& fleet, const std::vector<const FleetMachine*>& running,
                                        const Level& level, unsigned lane_bits) {
    std::vector<std::string> rows;
    for (const FleetMachine* machine : running) {
        for (const Method& m : machine->atlas->methods) {
            if (may_stand(fleet, m, level, lane_bits) && std::find(rows.begin(), rows.end(), m.name) == rows.end()) {
                rows.push_back(m.name);
            }
        }
    }
    return rows;
}

// A row on machine `i`, against that machine's best.
OnMachine on_machine(const Judges& judges, std::size_t i, const Method& m) {
    OnMachine on{.machine = judges.running[i], .method = &m, .figure = *judges.figure_on(i, m),
                 .interval = judges.interval_on(i, m)};
    const double best_figure = *judges.figure_on(i, *judges.best[i]);
    on.ratio = ratio(judges.r, on.figure, best_figure);
    const Interval span = on.interval.value_or(Interval{on.figure, on.figure});
    const double a = ratio(judges.r, span.lo, best_figure), b = ratio(judges.r, span.hi, best_figure);
    on.ratio_lo = std::min(a, b);
    on.ratio_hi = std::max(a, b);
    return on;
}

// A row as a candidate: on every machine, with its worst ratio; none
// where some machine finds it wrong, unproved or beyond it, or has no best
// to compare with. The machines that did not measure it (not in their
// records, not checked there, without the figure) are in `unmeasured`.
std::optional<FleetCandidate> candidate_of(const Judges& judges, const std::string& row,
                                           std::vector<std::size_t>& unmeasured) {
    FleetCandidate candidate;
    candidate.row = row;
    for (std::size_t i = 0; i < judges.running.size(); ++i) {
        const Method* m = method_named(*judges.running[i]->atlas, row);
        if (m == nullptr || m->skipped() || (m->missing().empty() && m->exact() && !judges.figure_on(i, *m))) {
            unmeasured.push_back(i);
            continue;
        }
        if (!m->exact() || judges.best[i] == nullptr || !judges.figure_on(i, *judges.best[i])) return std::nullopt;
        candidate.on.push_back(on_machine(judges, i, *m));
    }
    for (std::size_t i = 0; i < candidate.on.size(); ++i) {
        if (candidate.on[i].ratio > candidate.on[candidate.worst_at].ratio) candidate.worst_at = i;
        candidate.worst_interval.lo = std::max(i == 0 ? 0.0 : candidate.worst_interval.lo, candidate.on[i].ratio_lo);
        candidate.worst_interval.hi = std::max(i == 0 ? 0.0 : candidate.worst_interval.hi, candidate.on[i].ratio_hi);
    }
    return candidate;
}

void add_gaps(FleetPick& result, const std::vector<const FleetMachine*>& running,
              const std::vector<std::size_t>& unmeasured, const std::string& row) {
    for (const std::size_t i : unmeasured) {
        auto gap = std::find_if(result.gaps.begin(), result.gaps.end(),
                                [&](const FleetGap& g) { return g.machine == running[i]; });
        if (gap == result.gaps.end()) gap = result.gaps.insert(result.gaps.end(), FleetGap{running[i], {}});
        gap->rows.push_back(row);
    }
}

// The row that names the fleet's pick, as a machine's verdict names its
// own: of the pick's method's rows that tie with it, the first of the
// widest registers, unless a narrower one is measurably better on some
// machine (their intervals apart there). It goes first.
void name_by_widest(FleetPick& result) {
    std::vector<FleetCandidate>& ranked = result.ranked;
    const FleetCandidate& best = ranked.front();
    const std::string key = method_key(*best.on.front().method);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const FleetCandidate& c = ranked[i];
        if (method_key(*c.on.front().method) == key && c.worst_interval.overlaps(best.worst_interval)) rows.push_back(i);
    }
    const auto bits = [&](std::size_t i) { return ranked[rows[i]].on.front().method->facts().register_bits; };
    const auto better = [&](std::size_t a, std::size_t b) {
        const FleetCandidate &x = ranked[rows[a]], &y = ranked[rows[b]];
        for (std::size_t k = 0; k < x.on.size(); ++k) {
            if (x.on[k].ratio_hi < y.on[k].ratio_lo) return true;
        }
        return false;
    };
    const std::size_t named = rows[widest_named(rows.size(), bits, better)];
    std::rotate(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(named),
                ranked.begin() + static_cast<std::ptrdiff_t>(named) + 1);
}

// The candidates whose worst interval overlaps the pick's: its method's
// other rows, and each other method once, by its first such row.
void name_ties(FleetPick& result) {
    const FleetCandidate& pick = result.ranked.front();
    const std::string key = method_key(*pick.on.front().method);
    std::vector<std::string> tied_keys;
    for (std::size_t i = 1; i < result.ranked.size(); ++i) {
        const FleetCandidate& other = result.ranked[i];
        if (!other.worst_interval.overlaps(pick.worst_interval)) continue;
        const std::string other_key = method_key(*other.on.front().method);
        if (other_key == key) {
            result.same_method.push_back(other.row);
        } else if (std::find(tied_keys.begin(), tied_keys.end(), other_key) == tied_keys.end()) {
            tied_keys.push_back(other_key);
            result.ties.push_back(other.row);
        }
    }
}

// Each machine whose own pick is another method, which the fleet's does
// not tie with there.
void name_own_picks(FleetPick& result, const Judges& judges, const Level& level, unsigned lane_bits) {
    const FleetCandidate& pick = result.ranked.front();
    const std::string key = method_key(*pick.on.front().method);
    for (std::size_t i = 0; i < judges.running.size(); ++i) {
        const LevelVerdict* v = verdict_of(*judges.running[i]->atlas, level, lane_bits);
        const Pick& own = (*v).*judges.r.pick;
        if (own.method == nullptr || method_key(*own.method) == key) continue;
        const OnMachine& there = pick.on[i];
        const std::optional<Interval> own_interval = judges.interval_on(i, *own.fastest);
        if (there.interval && own_interval && there.interval->overlaps(*own_interval)) continue;
        result.own.push_back({judges.running[i], own.method, there.ratio});
    }
}

FleetPick fleet_pick(const Fleet& fleet, const std::vector<const FleetMachine*>& running, const Level& level,
                     unsigned lane_bits, const Ranking& r) {
    FleetPick result;
    if (running.empty()) return result;
    const Judges judges(r, running, level, lane_bits, result);
    for (const std::string& row : candidate_rows(fleet, running, level, lane_bits)) {
        std::vector<std::size_t> unmeasured;
        std::optional<FleetCandidate> candidate = candidate_of(judges, row, unmeasured);
        if (!candidate) continue;
        if (!unmeasured.empty()) {
            add_gaps(result, running, unmeasured, row);
            const bool newer = std::all_of(unmeasured.begin(), unmeasured.end(), [&](std::size_t i) {
                return method_named(*running[i]->atlas, row) == nullptr;
            });
            if (newer && !candidate->on.empty()) result.newer_rows.push_back(std::move(*candidate));
        } else {
            result.ranked.push_back(std::move(*candidate));
        }
    }
    // The lowest worst ratio first; of equal ones, the first machine's order.
    const auto by_worst_ratio = [](const FleetCandidate& a, const FleetCandidate& b) {
        return a.worst().ratio < b.worst().ratio;
    };
    std::stable_sort(result.ranked.begin(), result.ranked.end(), by_worst_ratio);
    std::stable_sort(result.newer_rows.begin(), result.newer_rows.end(), by_worst_ratio);
    if (result.ranked.empty()) return result;
    name_by_widest(result);
    name_ties(result);
    name_own_picks(result, judges, level, lane_bits);
    return result;
}

// Two of the fleet's machines whose records are of one run (one machine,
// timed and checked at the same moments, the same figures and checks,
// from one folder or two copies of it): the same machine given twice,
// which would count twice. Nothing where none are.
std::optional<std::string> given_twice(const std::vector<FleetMachine>& machines) {
    for (std::size_t i = 0; i < machines.size(); ++i) {
        for (std::size_t j = i + 1; j < machines.size(); ++j) {
            const Atlas& a = *machines[i].atlas;
            const Atlas& b = *machines[j].atlas;
            if (a.stats.run.date != b.stats.run.date || a.exactness.date != b.exactness.date ||
                !head_differences(a.stats.machine, a.stats.version, b.stats.machine, b.stats.version).empty() ||
                stats_json_text(a.stats) != stats_json_text(b.stats) ||
                exactness_json_text(a.exactness) != exactness_json_text(b.exactness)) {
                continue;
            }
            return printable(machines[i].name) + " (" + printable(machines[i].source) + ") and " +
                   printable(machines[j].name) + " (" + printable(machines[j].source) +
                   ") are the records of one run, timed " + printable(a.stats.run.date) +
                   ": the same machine given twice; give each machine once";
        }
    }
    return std::nullopt;
}

// Whether `one` does more lanes per cycle than `vectors` on every machine
// that `vectors` was timed on.
bool faster_everywhere(const FleetCandidate& one, const FleetCandidate& vectors) {
    for (const OnMachine& v : vectors.on) {
        const auto there = std::find_if(one.on.begin(), one.on.end(),
                                        [&](const OnMachine& o) { return o.machine == v.machine; });
        if (there == one.on.end() || there->figure <= v.figure) return false;
    }
    return true;
}

// The method of one value that stands for a level of vectors, where one
// does (FleetOneValue).
void add_one_value(FleetVerdict& v, const std::vector<FleetVerdict>& verdict) {
    if (v.level->scalar || v.batch_undecided()) return;
    const unsigned bits = v.lane_bits == 64 ? 64 : 32;
    for (auto s = verdict.rbegin(); s != verdict.rend(); ++s) {
        if (!s->level->scalar || s->lane_bits != bits || !runs_at(s->level->features, *v.level)) continue;
        const FleetCandidate* one = s->batch.pick();
        if (one == nullptr) return;
        if (v.batch.pick() == nullptr || faster_everywhere(*one, *v.batch.pick())) v.one_value = {one, s->level, bits};
        return;
    }
}

}  // namespace

bool Fleet::disagrees_on(const std::string& row) const {
    return std::any_of(disagreements.begin(), disagreements.end(), [&](const Disagreement& d) { return d.row == row; });
}

namespace {

// The machines of `records`, each with its atlas and the name it was
// given, or its own numbered where two would share one; false, with why,
// where a record is unfit or two machines are named alike.
bool add_machines(Fleet& fleet, std::vector<MachineRecords>& records, std::string* problem) {
    std::map<std::string, int> named;
    for (MachineRecords& r : records) {
        const std::string source = r.source;
        const std::string name = r.name.empty() ? default_name(r.stats.machine) : r.name;
        std::unique_ptr<const Atlas> atlas = make_atlas(std::move(r.stats), std::move(r.exactness), problem);
        if (!atlas) {
            *problem = printable(source) + ": " + *problem;
            return false;
        }
        const int seen = ++named[name];
        if (seen > 1 && !r.name.empty()) {
            *problem = "two machines are named " + printable(name) + ": name them apart (NAME=)";
            return false;
        }
        fleet.machines.push_back({seen == 1 ? name : name + " #" + std::to_string(seen), source, std::move(atlas)});
    }
    // A numbered name that another machine was given.
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        for (std::size_t j = i + 1; j < fleet.machines.size(); ++j) {
            if (fleet.machines[i].name == fleet.machines[j].name) {
                *problem = "two machines are named " + printable(fleet.machines[i].name) + ": name them apart (NAME=)";
                return false;
            }
        }
    }
    return true;
}

// Every row that two machines checked must have been found wrong at the
// same inputs on both: where not, a disagreement.
void find_disagreements(Fleet& fleet) {
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        for (std::size_t j = i + 1; j < fleet.machines.size(); ++j) {
            for (const Method& a : fleet.machines[i].atlas->methods) {
                const Method* b = method_named(*fleet.machines[j].atlas, a.name);
                if (b == nullptr) continue;
                if (const std::optional<std::string> what = differs(a, *b)) {
                    fleet.disagreements.push_back({a.name, &fleet.machines[i], &fleet.machines[j], *what});
                }
            }
        }
    }
}

// The lane widths that some machine's records hold, narrowest first.
std::vector<unsigned> widths_of(const Fleet& fleet) {
    std::vector<unsigned> widths;
    for (const FleetMachine& machine : fleet.machines) {
        for (unsigned bits : lane_widths_of(machine.atlas->exactness)) {
            if (std::find(widths.begin(), widths.end(), bits) == widths.end()) widths.push_back(bits);
        }
    }
    std::sort(widths.begin(), widths.end());
    return widths;
}

// What each machine that measured the cell names beside the level, for
// one figure.
std::vector<FleetBeside> beside_of(const std::vector<const FleetMachine*>& running, const Level& level,
                                   unsigned lane_bits, bool latency) {
    std::vector<FleetBeside> beside;
    for (const FleetMachine* machine : running) {
        const LevelVerdict* own = verdict_of(*machine->atlas, level, lane_bits);
        if (own == nullptr) continue;
        const Beyond& b = latency ? own->latency_beyond : own->throughput_beyond;
        if (b.pick.method == nullptr) continue;
        beside.push_back({.machine = machine, .method = b.pick.method, .needs = b.needs,
                          .gain = beyond_gain(b, latency ? own->latency : own->throughput, latency)});
    }
    return beside;
}

// The fleet's verdict of one lane width and level: the machines that run
// it and measured it, that run it but did not, that cannot; both picks.
// None where no machine runs the level.
std::optional<FleetVerdict> verdict_of_cell(const Fleet& fleet, const Level& level, unsigned lane_bits, bool partial) {
    FleetVerdict v{.level = &level, .lane_bits = lane_bits, .running = {}, .lacking = {}, .not_measured = {},
                   .partial = partial, .latency = {}, .batch = {}};
    for (const FleetMachine& machine : fleet.machines) {
        const bool runs = (level.features & ~machine.atlas->stats.machine.runs) == 0;
        if (!runs) {
            v.lacking.push_back(&machine);
        } else {
            (measured_at(*machine.atlas, lane_bits, level) ? v.running : v.not_measured).push_back(&machine);
        }
    }
    if (v.running.empty() && v.not_measured.empty()) return std::nullopt;
    v.latency = fleet_pick(fleet, v.running, level, lane_bits, by_latency);
    v.batch = fleet_pick(fleet, v.running, level, lane_bits, by_batch);
    v.latency_beside = beside_of(v.running, level, lane_bits, true);
    v.batch_beside = beside_of(v.running, level, lane_bits, false);
    for (FleetPick* pick : {&v.latency, &v.batch}) {
        pick->level_not_measured = !v.not_measured.empty();
        pick->decided_without_gaps = partial && (!pick->gaps.empty() || pick->level_not_measured);
    }
    return v;
}

}  // namespace

std::unique_ptr<const Fleet> make_fleet(std::vector<MachineRecords> records, bool partial, std::string* problem) {
    if (records.size() < 2) {
        *problem = "a fleet takes the records of two machines or more; for one, use --from";
        return nullptr;
    }
    auto fleet = std::make_unique<Fleet>();
    if (!add_machines(*fleet, records, problem)) return nullptr;
    if (const std::optional<std::string> twice = given_twice(fleet->machines)) {
        *problem = *twice;
        return nullptr;
    }
    find_disagreements(*fleet);
    for (unsigned lane_bits : widths_of(*fleet)) {
        for (const Level& level : levels()) {
            if (std::optional<FleetVerdict> v = verdict_of_cell(*fleet, level, lane_bits, partial)) {
                fleet->verdict.push_back(std::move(*v));
            }
        }
    }
    for (FleetVerdict& v : fleet->verdict) add_one_value(v, fleet->verdict);
    return fleet;
}
