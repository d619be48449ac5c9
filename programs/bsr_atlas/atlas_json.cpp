#include "atlas_report.h"

#include "driver/records/record_json.h"
#include "named_rows.h"
#include "record_notes.h"

namespace {

using ordered = nlohmann::ordered_json;

ordered interval_json(const std::optional<Interval>& i) {
    return i ? ordered::array({i->lo, i->hi}) : ordered(nullptr);
}

// A figure where it was measured, else null.
ordered figure_json(bool there, double value) { return there ? ordered(value) : ordered(nullptr); }

ordered names_json(const std::vector<const Method*>& methods) {
    ordered list = ordered::array();
    for (const Method* m : methods) list.push_back(m->name);
    return list;
}

// When each record was made, and what they say beside their figures.
ordered run_json(const Atlas& atlas) {
    const RunInfo& run = atlas.stats.run;
    return {{"timed", {{"date", run.date},
                       {"repeat", run.repeat},
                       {"rounds", run.rounds},
                       {"interrupted", run.interrupted},
                       {"effects", run.effects}}},
            {"checked", {{"date", atlas.exactness.date},
                         {"threads", atlas.exactness.threads},
                         {"seconds", atlas.exactness.seconds}}},
            {"changed", atlas.changed().empty() ? ordered(nullptr) : ordered(atlas.changed())}};
}

// A method's figures, null where they were not measured.
void write_figures(ordered& j, const Method& m) {
    const bool timed = m.timed();
    const bool tput = m.stats != nullptr && m.stats->throughput_measured;
    j["cycles"] = figure_json(timed, timed ? m.stats->cycles : 0);
    j["cycles_ci"] = timed ? interval_json(m.stats->cycles_ci) : nullptr;
    j["net"] = figure_json(timed, timed ? m.stats->net : 0);
    j["net_ci"] = timed ? interval_json(m.stats->net_ci) : nullptr;
    if (timed && !m.stats->net_withheld.empty()) j["net_withheld"] = m.stats->net_withheld;
    j["tput"] = figure_json(tput, tput ? m.stats->tput : 0);
    j["tput_ci"] = tput ? interval_json(m.stats->tput_ci) : nullptr;
    j["lanes_per_cycle"] = figure_json(tput, m.lanes_per_cycle().value_or(0));
    j["array"] = figure_json(m.batch_in_array(), m.batch_in_array() ? m.stats->array : 0);
    j["array_ci"] = m.batch_in_array() ? interval_json(m.stats->array_ci) : nullptr;
}

// What a method's check found, null where it was not checked.
void write_check(ordered& j, const Method& m) {
    const bool checked = m.checked();
    const std::string top = top_bit_text(m.lane_bits());
    j["wrong_below_" + top] = checked ? ordered(m.exactness->check.wrong.below_top_bit) : nullptr;
    j["wrong_from_" + top] = checked ? ordered(m.exactness->check.wrong.from_top_bit) : nullptr;
    j["coverage"] = checked ? ordered(m.swept() ? "sweep" : "all") : nullptr;
    j["exact"] = m.exact();
    j["proof"] = proof_text(m.proof());
    const auto& first = checked ? m.exactness->check.first : std::nullopt;
    j["first_wrong"] = first ? ordered(first->x) : nullptr;
    j["first_wrong_gives"] = first ? ordered(first->gives) : nullptr;
    j["first_wrong_lanes"] = first && first->lanes != 0 ? ordered(lane_numbers(first->lanes)) : nullptr;
    const auto& zero = checked ? m.exactness->check.zero : std::nullopt;
    j["zero_gives"] = zero ? ordered(*zero) : nullptr;
    j["zero_varies"] = checked && m.exactness->check.zero_checked && !zero;
}

ordered method_json(const Atlas& atlas, const Method& m) {
    ordered j;
    write_row_facts(j, m.facts());
    j["requires"] = target_names(m.requirement);
    write_figures(j, m);
    write_check(j, m);
    j["needs"] = m.missing().empty() ? nullptr : ordered(m.missing());
    const std::vector<std::string> caveats = row_caveats(atlas, m);
    if (!caveats.empty()) j["caveats"] = caveats;
    return j;
}

// Where the pick differs by state: the row that did better while shared,
// its figure then and the pick's; null where it does not.
ordered while_shared_json(const Pick& p) {
    if (!p.while_shared) return nullptr;
    const auto figure = [](const StateFigure& f) {
        return ordered{{"median", f.median}, {"ci", interval_json(f.interval)}, {"samples", f.samples}};
    };
    return {{"method", p.while_shared->method->name},
            {"figure", figure(p.while_shared->figure)},
            {"pick_figure", figure(p.while_shared->pick_figure)}};
}

// A pick's fields: the method, what it was ranked by, what to copy, the
// rows it stands for and those tied with it.
ordered pick_json(const Pick& q) {
    ordered copy = ordered::array();
    for (const Pick::Copy& c : q.copy) copy.push_back({{"function", c.function}, {"row", c.row->name}});
    ordered in_one_lane = ordered::array();
    for (const Method* m : rows_of(q)) {
        if (tried_in_one_lane(*m)) in_one_lane.push_back(m->name);
    }
    return {{"method", q.method->name},
            {"ranked_by_cycles", q.by_cycles ? ordered(q.why_by_cycles) : ordered(nullptr)},
            {"while_shared", while_shared_json(q)},
            {"not_at_rest", names_json(q.not_at_rest)},
            {"swept", q.method->swept()},
            {"fastest", q.fastest->name},
            {"same_method", names_json(q.twins)},
            {"copy", copy},
            {"ties", names_json(q.ties)},
            {"tried_in_one_lane", in_one_lane}};
}

// A method beside the level that beats its pick, with what it needs.
ordered beyond_json(const Beyond& b) {
    if (b.pick.method == nullptr) return nullptr;
    ordered j = pick_json(b.pick);
    j["needs"] = target_names(b.needs);
    return j;
}

// One of a level's two picks, with the best whose result for 0 is one
// value, where 0 gives another result at another level, and what beats it
// beside the level; null where none of them is.
ordered verdict_pick_json(const Pick& p, const Pick& zero_defined, const std::optional<ZeroDiffers>& differs,
                          const Beyond& beside) {
    if (p.method == nullptr && beside.pick.method == nullptr) return nullptr;
    ordered j = p.method == nullptr ? ordered{{"method", nullptr}} : pick_json(p);
    j["zero_defined"] = zero_defined.method == nullptr ? ordered(nullptr) : pick_json(zero_defined);
    j["zero_differs"] = differs ? ordered{{"level", differs->level->name}, {"gives", differs->gives}}
                                : ordered(nullptr);
    j["beyond_the_level"] = beyond_json(beside);
    return j;
}

// A method of one value that stands for a level of vectors, and why.
ordered one_value_json(const LevelVerdict& v) {
    if (v.one_value.pick.method == nullptr) return nullptr;
    ordered j = pick_json(v.one_value.pick);
    j["level"] = v.one_value.level->name;
    j["why"] = one_value_reason(v);
    return j;
}

// Each compiler's loop at the level, and how many times faster the batch
// pick is.
ordered loops_json(const std::vector<LoopBeside>& beside) {
    ordered list = ordered::array();
    for (const LoopBeside& l : beside) {
        list.push_back({{"compiler", l.compiler},
                        {"row", l.loop->name},
                        {"lanes_per_cycle", l.loop->batch() ? ordered(*l.loop->batch()) : nullptr},
                        {"pick_faster_by", l.pick_faster_by ? ordered(*l.pick_faster_by) : nullptr},
                        {"tied", l.tied}});
    }
    return list;
}

ordered verdict_json(const LevelVerdict& v) {
    return {{"level", v.level->name},
            {"for", v.level->scalar ? "one value" : "vectors"},
            {"lane_bits", v.lane_bits},
            {"lowest_latency", verdict_pick_json(v.latency, v.latency_zero_defined, v.latency_zero_differs,
                                                 v.latency_beyond)},
            {"most_lanes_per_cycle", verdict_pick_json(v.throughput, v.throughput_zero_defined,
                                                       v.throughput_zero_differs, v.throughput_beyond)},
            {"one_value", one_value_json(v)},
            {"compilers_loops", loops_json(v.loops)}};
}

}  // namespace

std::string atlas_json_text(const Atlas& atlas, const AtlasView& view) {
    ordered out = record_head("bsr_atlas", atlas.stats.machine, atlas.stats.version);
    out["run"] = run_json(atlas);
    write_coverage(out, atlas.stats.coverage, atlas.caveats());
    out["notes"] = record_notes(atlas);
    out["methods"] = ordered::array();
    for (const Method& m : atlas.methods) {
        if (view.shows(m)) out["methods"].push_back(method_json(atlas, m));
    }
    out["verdict"] = ordered::array();
    for (const LevelVerdict& v : atlas.verdict) {
        if (view.shows(v.lane_bits) && view.shows(*v.level)) out["verdict"].push_back(verdict_json(v));
    }
    // The two records it was drawn from, whole: --from and --fleet take it alone.
    out["records"] = {{"stats", ordered::parse(stats_json_text(atlas.stats))},
                      {"exactness", ordered::parse(exactness_json_text(atlas.exactness))}};
    const std::string changed = !atlas.stats.changed.empty() ? atlas.stats.changed : atlas.exactness.changed;
    return with_digest(std::move(out), changed);
}
