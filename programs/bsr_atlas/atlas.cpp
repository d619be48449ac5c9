#include "atlas.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "driver/platform/text.h"
#include "driver/registry/run_table.h"
#include "ranking.h"

namespace {

bool within(Features needs, Features level) { return (needs & ~level) == 0; }

// The best of `candidates` by the ranking's figure (the lowest, or the
// highest), with its twins, the other methods tied with it, and the
// functions to copy; what was not seen at rest, and what did better while
// the core was shared.
Pick pick(const std::vector<const Method*>& candidates, const CellRanking& r) {
    Pick p;
    p.fastest = best_of(r, candidates);
    if (p.fastest == nullptr) return p;
    const std::string key = method_key(*p.fastest);
    std::vector<std::string> tied_methods;
    for (const Method* m : candidates) {
        if (!r.figure(*m)) continue;
        const bool tied = m == p.fastest || ties_with(r, *p.fastest, *m);
        if (!tied) continue;
        const std::string other_key = method_key(*m);
        if (other_key == key) {
            if (p.method == nullptr) p.method = m;
            else p.twins.push_back(m);
        } else if (std::find(tied_methods.begin(), tied_methods.end(), other_key) == tied_methods.end()) {
            tied_methods.push_back(other_key);
            p.ties.push_back(m);
        }
    }
    p.not_at_rest = not_seen_at_rest(r, candidates);
    p.while_shared = best_while_shared(r, candidates, *p.fastest);
    std::vector<unsigned> widths{p.method->facts().register_bits};
    for (const Method* twin : p.twins) widths.push_back(twin->facts().register_bits);
    for (const Method* m : candidates) {
        const std::string& function = m->facts().function;
        if (function.empty() || method_key(*m) != key ||
            std::find(widths.begin(), widths.end(), m->facts().register_bits) == widths.end()) {
            continue;
        }
        const bool stands = m == p.method || std::find(p.twins.begin(), p.twins.end(), m) != p.twins.end();
        p.copy.push_back({function, m, stands});
    }
    return p;
}

Pick pick_zero_defined(const Pick& over, const std::vector<const Method*>& candidates, const CellRanking& r) {
    if (over.method == nullptr || over.method->zero_defined()) return {};
    std::vector<const Method*> defined;
    for (const Method* m : candidates) {
        if (m->zero_defined()) defined.push_back(m);
    }
    return pick(defined, r);
}

// The latency pick: by net~, or where some candidate's net~ was withheld,
// by cycles~ for all of them (the rows of one level share their baseline's
// cost in it), saying why.
Pick latency_pick(const std::vector<const Method*>& candidates, CellRanking r) {
    for (const Method* m : candidates) {
        if (r.figure(*m)) continue;
        r.by = RankedBy::cycles;
        Pick p = pick(candidates, r);
        p.by_cycles = true;
        p.why_by_cycles = m->stats->net_withheld.empty() ? "net~ of " + m->name + " is not given"
                                                         : "net~ withheld: " + m->stats->net_withheld;
        return p;
    }
    return pick(candidates, r);
}

std::vector<LoopBeside> loops_beside(const std::vector<Method>& methods, const Level& level, unsigned lane_bits,
                                     const Pick& batch_pick) {
    std::vector<LoopBeside> loops;
    std::vector<unsigned> levels;
    for (const Method& m : methods) {
        if (!m.compiler_loop() || m.lane_bits() != lane_bits || !within(m.requirement, level.features)) continue;
        const std::string& compiler = m.facts().loop.compiler;
        const unsigned loop_level = m.facts().loop.level;
        const auto same = std::find_if(loops.begin(), loops.end(),
                                       [&](const LoopBeside& l) { return l.compiler == compiler; });
        if (same == loops.end()) {
            loops.push_back({&m, compiler, std::nullopt});
            levels.push_back(loop_level);
        } else if (loop_level > levels[static_cast<std::size_t>(same - loops.begin())]) {
            same->loop = &m;
            levels[static_cast<std::size_t>(same - loops.begin())] = loop_level;
        }
    }
    for (LoopBeside& l : loops) {
        if (batch_pick.method != nullptr && batch_pick.method->batch() && l.loop->batch()) {
            l.pick_faster_by = *batch_pick.method->batch() / *l.loop->batch();
            const std::optional<Interval> pick = batch_pick.method->batch_interval(), loop = l.loop->batch_interval();
            l.tied = pick && loop && pick->overlaps(*loop);
        }
    }
    return loops;
}

// The pick of the level below, of the same kind, where it gives another
// value for 0 than `now`.
std::optional<ZeroDiffers> zero_differs(const std::vector<LevelVerdict>& below, const Level& level,
                                        const Pick& now, Pick LevelVerdict::*figure) {
    if (now.method == nullptr) return std::nullopt;
    for (auto v = below.rbegin(); v != below.rend(); ++v) {
        if (v->level->scalar != level.scalar || v->lane_bits != now.method->lane_bits()) continue;
        const Pick& then = (*v).*figure;
        if (then.method == nullptr) continue;
        const std::string gives = zero_text(*then.method);
        if (gives == zero_text(*now.method)) return std::nullopt;
        return ZeroDiffers{v->level, gives};
    }
    return std::nullopt;
}

// The row that names a pick's method: of its rows that stand for it, the
// first of the widest registers, unless a narrower one is measurably
// faster (their intervals apart), which then names it. A run whose
// intervals are wide (a shared core) names the same row as a quiet one.
void name_by_widest(Pick& p, const CellRanking& r) {
    if (p.method == nullptr || p.twins.empty()) return;
    std::vector<const Method*> rows{p.method};
    rows.insert(rows.end(), p.twins.begin(), p.twins.end());
    const auto faster = [&](std::size_t a, std::size_t b) {
        const std::optional<Interval> x = r.interval(*rows[a]), y = r.interval(*rows[b]);
        return x && y && (r.lowest() ? x->hi < y->lo : x->lo > y->hi);
    };
    const Method* named =
        rows[widest_named(rows.size(), [&](std::size_t i) { return rows[i]->facts().register_bits; }, faster)];
    p.method = named;
    p.twins.clear();
    for (const Method* m : rows) {
        if (m != named) p.twins.push_back(m);
    }
    for (Pick::Copy& c : p.copy) c.stands_for_it = c.row == named || std::count(p.twins.begin(), p.twins.end(), c.row) != 0;
}

// Whether `m`'s code runs beside `level`: it needs more than the level,
// and nothing more than extensions that no level adds.
bool beside(const Method& m, const Level& level) {
    return !within(m.requirement, level.features) && within(m.requirement, level.features | beyond_every_level());
}

// Whether `a` beats `b`'s pick by the ranking's figures (the lowest, or
// the highest).
bool beats(const Pick& a, const Pick& b, const CellRanking& r) {
    if (a.fastest == nullptr) return false;
    if (b.fastest == nullptr) return true;
    const std::optional<double> x = r.figure(*a.fastest), y = r.figure(*b.fastest);
    return x && y && (r.lowest() ? *x < *y : *x > *y);
}

// How a cell's latency and batch candidates are ranked: by the record's
// figures at rest, latency by net~ (or by cycles~, where a pick had to).
struct CellRankings {
    CellRanking latency, batch;

    explicit CellRankings(const Atlas& atlas)
        : latency{RankedBy::net, atlas.stats.run.confidence, atlas.stats.run.states_kept()}, batch(latency) {
        batch.by = RankedBy::batch;
    }
    CellRanking latency_of(const Pick& p) const {
        CellRanking r = latency;
        if (p.by_cycles) r.by = RankedBy::cycles;
        return r;
    }
};

// Each pick of a level named by its widest register's row.
void name_by_widest(LevelVerdict& v, const CellRankings& rankings) {
    for (Pick* p : {&v.latency, &v.latency_zero_defined}) name_by_widest(*p, rankings.latency_of(v.latency));
    for (Pick* p : {&v.throughput, &v.throughput_zero_defined}) name_by_widest(*p, rankings.batch);
}

// The methods beside the level that beat its picks.
void add_beyond(LevelVerdict& v, const std::vector<Method>& methods, const CellRankings& rankings) {
    std::vector<const Method*> beside_it;
    for (const Method& m : methods) {
        if (m.exact() && m.timed() && !m.compiler_loop() && !m.dispatcher() && m.lane_bits() == v.lane_bits &&
            m.facts().scalar() == v.level->scalar && beside(m, *v.level)) {
            beside_it.push_back(&m);
        }
    }
    Pick latency = latency_pick(beside_it, rankings.latency);
    CellRanking latency_ranking = rankings.latency;
    if (latency.by_cycles || v.latency.by_cycles) latency_ranking.by = RankedBy::cycles;
    if (beats(latency, v.latency, latency_ranking)) {
        name_by_widest(latency, latency_ranking);
        v.latency_beyond = {latency, latency.method->requirement & ~v.level->features};
    }
    Pick batch = pick(beside_it, rankings.batch);
    if (beats(batch, v.throughput, rankings.batch)) {
        name_by_widest(batch, rankings.batch);
        v.throughput_beyond = {batch, batch.method->requirement & ~v.level->features};
    }
}

// Where a method of one value does more lanes per cycle than the vectors'
// pick, or none of vectors runs: the batch pick of the highest level of
// one value that `v`'s level runs, of the values an element widens to.
void add_one_value(LevelVerdict& v, const std::vector<LevelVerdict>& drawn, const CellRanking& batch) {
    if (v.level->scalar) return;
    const unsigned bits = v.lane_bits == 64 ? 64 : 32;
    for (auto d = drawn.rbegin(); d != drawn.rend(); ++d) {
        if (!d->level->scalar || d->lane_bits != bits || !within(d->level->features, v.level->features)) continue;
        if (d->throughput.method == nullptr || !beats(d->throughput, v.throughput, batch)) return;
        v.one_value = {d->throughput, d->level, bits};
        return;
    }
}

// The verdict of one lane width and level, from the exact rows that run
// there and the verdicts of the levels below (atlas.verdict so far).
LevelVerdict verdict_of(const Atlas& atlas, const Level& level, unsigned lane_bits, const CellRankings& rankings) {
    std::vector<const Method*> candidates;
    for (const Method& m : atlas.methods) {
        if (m.exact() && m.timed() && !m.compiler_loop() && !m.dispatcher() && m.lane_bits() == lane_bits &&
            m.facts().scalar() == level.scalar && within(m.requirement, level.features)) {
            candidates.push_back(&m);
        }
    }
    LevelVerdict v{&level, lane_bits, {}, {}, {}, {}, {}, {}};
    v.latency = latency_pick(candidates, rankings.latency);
    v.throughput = pick(candidates, rankings.batch);
    v.latency_zero_defined = pick_zero_defined(v.latency, candidates, rankings.latency_of(v.latency));
    v.latency_zero_defined.by_cycles = v.latency.by_cycles;
    v.latency_zero_defined.why_by_cycles = v.latency.why_by_cycles;
    v.throughput_zero_defined = pick_zero_defined(v.throughput, candidates, rankings.batch);
    name_by_widest(v, rankings);
    add_beyond(v, atlas.methods, rankings);
    v.latency_zero_differs = zero_differs(atlas.verdict, level, v.latency, &LevelVerdict::latency);
    v.throughput_zero_differs = zero_differs(atlas.verdict, level, v.throughput, &LevelVerdict::throughput);
    v.loops = loops_beside(atlas.methods, level, lane_bits, v.throughput);
    return v;
}

}  // namespace

const char* proof_text(Proof proof) {
    switch (proof) {
        case Proof::exact: return "exact";
        case Proof::wrong: return "wrong for some inputs";
        case Proof::not_checked: return "not checked";
    }
    return "not checked";
}

std::string zero_text(const Method& m) {
    return m.checked() ? zero_text(m.exactness->check, "-") : "-";
}

std::string Method::missing() const {
    if (stats != nullptr && !stats->missing.empty()) return stats->missing;
    if (exactness != nullptr && !exactness->missing.empty()) return exactness->missing;
    return "";
}

std::optional<double> Method::lanes_per_cycle() const {
    if (stats == nullptr || !stats->throughput_measured) return std::nullopt;
    return stats->lanes_per_cycle;
}

std::optional<double> Method::batch() const {
    if (batch_in_array()) return stats->array;
    return lanes_per_cycle();
}

std::optional<Interval> Method::batch_interval() const {
    if (batch_in_array()) return stats->array_ci;
    return lanes_interval();
}

bool Method::compiler_loop() const { return facts().compiler_loop(); }

std::optional<Interval> Method::lanes_interval() const {
    if (stats == nullptr || !stats->throughput_measured || !stats->tput_ci) return std::nullopt;
    // lanes = lanes/cycle x tput; fewer cycles per step, more lanes per cycle.
    const double lanes = stats->lanes_per_cycle * stats->tput;
    return Interval{lanes / stats->tput_ci->hi, lanes / stats->tput_ci->lo};
}

std::string width_heading(unsigned lane_bits) {
    return std::to_string(lane_bits) + "-bit " + (lane_bits >= 32 ? "values and lanes" : "lanes");
}

std::string verdict_kind(const Level& level, unsigned lane_bits) {
    if (lane_bits == 32) return level.scalar ? "one value" : "vectors";
    const std::string bits = std::to_string(lane_bits) + "-bit";
    return level.scalar ? "one " + bits + " value" : bits + " lanes";
}

bool runs_at(Features needs, const Level& level) { return within(needs, level.features); }

std::string one_value_reason(unsigned value_bits, unsigned lane_bits, const std::string& than) {
    const std::string how = "one " + std::to_string(value_bits) + "-bit value at a time" +
                            (value_bits == lane_bits ? " on each element: " : ", each element widened: ");
    if (than.empty()) {
        return how + "no exact vector method of " + std::to_string(lane_bits) + "-bit lanes runs at this level";
    }
    return how + "more lanes per cycle than the vectors' pick (" + than + ")";
}

std::string one_value_reason(const LevelVerdict& v) {
    if (v.throughput.method == nullptr) return one_value_reason(v.one_value.bits, v.lane_bits, "");
    const std::optional<double> lanes = v.throughput.fastest->batch();
    return one_value_reason(v.one_value.bits, v.lane_bits,
                            v.throughput.method->name + (lanes ? formatted(", %.2f", *lanes) : std::string()));
}

bool measured_at(const Atlas& atlas, unsigned lane_bits, const Level& level) {
    for (const Coverage* c : {&atlas.stats.coverage, &atlas.exactness.coverage}) {
        const auto& widths = c->lane_widths;
        if (!widths.empty() && std::find(widths.begin(), widths.end(), lane_bits) == widths.end()) return false;
        if (c->levels.empty()) continue;
        const bool covered = std::any_of(c->levels.begin(), c->levels.end(), [&](const std::string& name) {
            return std::any_of(levels().begin(), levels().end(), [&](const Level& named) {
                return name == named.name && runs_at(level.features, named);
            });
        });
        if (!covered) return false;
    }
    return true;
}

std::string beyond_text(Features needs) { return "with " + features_text(needs); }

std::size_t widest_named(std::size_t count, const std::function<unsigned(std::size_t)>& bits,
                         const std::function<bool(std::size_t, std::size_t)>& better) {
    std::size_t named = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bits(i) > bits(named)) named = i;
    }
    for (std::size_t i = 0; i < count; ++i) {
        bool beaten = false;
        for (std::size_t w = 0; w < count && !beaten; ++w) beaten = bits(w) > bits(i) && better(w, i);
        if (bits(i) < bits(named) && better(i, named) && !beaten) return i;
    }
    return named;
}

std::optional<double> beyond_gain(const Beyond& b, const Pick& level_pick, bool lowest) {
    if (b.pick.fastest == nullptr || level_pick.fastest == nullptr) return std::nullopt;
    const auto value = [&](const Pick& p) {
        return lowest ? (p.fastest->timed() ? std::optional(p.fastest->stats->net) : std::nullopt) : p.fastest->batch();
    };
    const std::optional<double> beside = value(b.pick), level = value(level_pick);
    if (!beside || !level || *beside <= 0 || *level <= 0) return std::nullopt;
    return lowest ? *level / *beside : *beside / *level;
}

Features beyond_every_level() {
    Features levelled = 0;
    for (const Level& level : levels()) levelled |= level.features;
    return ~levelled;
}

std::string method_key(const Method& m) { return m.facts().method + " " + zero_text(m); }

std::vector<const Row*> narrowed(const std::vector<const Row*>& rows, const std::vector<unsigned>& lanes,
                                 const std::vector<std::string>& named) {
    std::vector<const Row*> kept;
    for (const Row* row : rows) {
        if (!lanes.empty() && std::find(lanes.begin(), lanes.end(), row->lane_bits) == lanes.end()) continue;
        const bool at_a_level = named.empty() || std::any_of(levels().begin(), levels().end(), [&](const Level& l) {
                                    return std::find(named.begin(), named.end(), l.name) != named.end() &&
                                           within(row->needs, l.features);
                                });
        if (at_a_level) kept.push_back(row);
    }
    return kept;
}

bool AtlasView::shows(unsigned lane_bits) const {
    return lanes.empty() || std::find(lanes.begin(), lanes.end(), lane_bits) != lanes.end();
}

bool AtlasView::shows(const Level& level) const {
    return levels.empty() || std::find(levels.begin(), levels.end(), level.name) != levels.end();
}

bool AtlasView::shows(const Method& method) const {
    if (!shows(method.lane_bits())) return false;
    return levels.empty() || std::any_of(::levels().begin(), ::levels().end(), [&](const Level& l) {
               return shows(l) && within(method.requirement, l.features);
           });
}

std::vector<unsigned> AtlasView::widths(const std::vector<unsigned>& all) const {
    std::vector<unsigned> shown;
    for (unsigned bits : all) {
        if (shows(bits)) shown.push_back(bits);
    }
    return shown;
}

const Level* level_of(const Method& method) {
    for (const Level& level : levels()) {
        if (level.scalar == method.facts().scalar() && within(method.requirement, level.features)) {
            return &level;
        }
    }
    return nullptr;
}

std::optional<std::string> unfit_for_atlas(const StatsRecord& stats) {
    if (stats.machine.runs == 0) {
        return "the record does not say which extensions its machine runs (it was written "
               "before they were recorded): record the timings again";
    }
    return std::nullopt;
}

std::optional<std::string> unfit_for_atlas(const ExactnessRecord& exactness) {
    if (exactness.range.lo != 0 || exactness.range.hi != all_inputs) {
        return "the record covers only part of the inputs; the verdict needs all 2^32";
    }
    if (exactness.interrupted) return "the record was cut short; the verdict needs every row";
    return std::nullopt;
}

RecordsApart rows_apart(const StatsRecord& stats, const ExactnessRecord& exactness) {
    RecordsApart apart;
    std::unordered_set<std::string> timed, checked;
    for (const RowStats& s : stats.rows) {
        if (s.whole_scan) timed.insert(s.name);
    }
    for (const RowReport& r : exactness.rows) {
        checked.insert(r.name);
        if (timed.count(r.name) == 0 && !r.check.crashed && !r.check.not_checked) apart.only_checked.push_back(r.name);
    }
    for (const RowStats& s : stats.rows) {
        if (timed.count(s.name) != 0 && checked.count(s.name) == 0) apart.only_timed.push_back(s.name);
    }
    return apart;
}

std::unique_ptr<const Atlas> make_atlas(StatsRecord stats, ExactnessRecord exactness,
                                        std::string* problem) {
    for (const std::optional<std::string>& unfit : {unfit_for_atlas(stats), unfit_for_atlas(exactness)}) {
        if (unfit) {
            *problem = *unfit;
            return nullptr;
        }
    }
    auto made = std::make_unique<Atlas>(Atlas{std::move(stats), std::move(exactness), {}, {}});
    Atlas& atlas = *made;
    std::unordered_map<std::string, const RowReport*> checked;
    for (const RowReport& r : atlas.exactness.rows) checked.emplace(r.name, &r);
    // The whole bit scans: the rows that the exactness record has.
    std::unordered_set<std::string> timed;
    for (const RowStats& s : atlas.stats.rows) {
        const auto found = checked.find(s.name);
        if (found == checked.end()) continue;
        timed.insert(s.name);
        atlas.methods.push_back({s.name, s.requirement | found->second->requirement, &s, found->second});
    }
    for (const RowReport& r : atlas.exactness.rows) {
        if (timed.count(r.name) == 0) atlas.methods.push_back({r.name, r.requirement, nullptr, &r});
    }
    // Every method is a row of the exactness record: its widths are theirs.
    const CellRankings rankings(atlas);
    for (unsigned lane_bits : lane_widths_of(atlas.exactness)) {
        for (const Level& level : levels()) {
            if (within(level.features, atlas.stats.machine.runs)) {
                atlas.verdict.push_back(verdict_of(atlas, level, lane_bits, rankings));
            }
        }
    }
    // Every width's verdict drawn: one of 8 bits takes that of 32-bit values.
    for (LevelVerdict& v : atlas.verdict) add_one_value(v, atlas.verdict, rankings.batch);
    return made;
}
