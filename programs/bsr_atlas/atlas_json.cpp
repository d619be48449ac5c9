#include "atlas_report.h"

#include "record_json.h"
#include "named_rows.h"
#include "record_notes.h"

namespace {

using ordered = nlohmann::ordered_json;

// Where the pick differs by state: the row that did better while shared,
// its figure then and the pick's; null where it does not.
ordered while_shared_json(const Pick& p) {
    if (!p.while_shared) return nullptr;
    const auto figure = [](const StateFigure& f) {
        return ordered{{"median", f.median},
                       {"ci", f.interval ? ordered::array({f.interval->lo, f.interval->hi}) : ordered(nullptr)},
                       {"samples", f.samples}};
    };
    return {{"method", p.while_shared->method->name},
            {"figure", figure(p.while_shared->figure)},
            {"pick_figure", figure(p.while_shared->pick_figure)}};
}

}  // namespace

std::string atlas_json_text(const Atlas& atlas, const AtlasView& view) {
    ordered out = record_head("bsr_atlas", atlas.stats.machine, atlas.stats.version);
    out["run"] = {{"timed", {{"date", atlas.stats.run.date},
                             {"repeat", atlas.stats.run.repeat},
                             {"rounds", atlas.stats.run.rounds},
                             {"interrupted", atlas.stats.run.interrupted}}},
                  {"checked", {{"date", atlas.exactness.date},
                               {"threads", atlas.exactness.threads},
                               {"seconds", atlas.exactness.seconds}}}};
    // What the records say beside their figures travels with them.
    out["run"]["timed"]["effects"] = atlas.stats.run.effects;
    out["run"]["changed"] = atlas.changed().empty() ? ordered(nullptr) : ordered(atlas.changed());
    write_coverage(out, atlas.stats.coverage, atlas.caveats());
    out["notes"] = record_notes(atlas);
    const auto interval = [](const std::optional<Interval>& i) {
        return i ? ordered::array({i->lo, i->hi}) : ordered(nullptr);
    };
    const auto figure = [](bool there, double value) { return there ? ordered(value) : ordered(nullptr); };
    out["methods"] = ordered::array();
    for (const Method& m : atlas.methods) {
        if (!view.shows(m)) continue;
        ordered j;
        write_row_facts(j, m.facts());
        j["requires"] = target_names(m.requirement);
        const bool timed = m.timed();
        const bool tput = m.stats != nullptr && m.stats->throughput_measured;
        j["cycles"] = figure(timed, timed ? m.stats->cycles : 0);
        j["cycles_ci"] = timed ? interval(m.stats->cycles_ci) : nullptr;
        j["net"] = figure(timed, timed ? m.stats->net : 0);
        j["net_ci"] = timed ? interval(m.stats->net_ci) : nullptr;
        if (timed && !m.stats->net_withheld.empty()) j["net_withheld"] = m.stats->net_withheld;
        j["tput"] = figure(tput, tput ? m.stats->tput : 0);
        j["tput_ci"] = tput ? interval(m.stats->tput_ci) : nullptr;
        j["lanes_per_cycle"] = figure(tput, m.lanes_per_cycle().value_or(0));
        j["array"] = figure(m.batch_in_array(), m.batch_in_array() ? m.stats->array : 0);
        j["array_ci"] = m.batch_in_array() ? interval(m.stats->array_ci) : nullptr;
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
        j["needs"] = m.missing().empty() ? nullptr : ordered(m.missing());
        const std::vector<std::string> caveats = row_caveats(atlas, m);
        if (!caveats.empty()) j["caveats"] = caveats;
        out["methods"].push_back(j);
    }
    out["verdict"] = ordered::array();
    const auto names = [](const std::vector<const Method*>& methods) {
        ordered list = ordered::array();
        for (const Method* m : methods) list.push_back(m->name);
        return list;
    };
    const auto one = [&](const Pick& q) {
        ordered copy = ordered::array();
        for (const Pick::Copy& c : q.copy) copy.push_back({{"function", c.function}, {"row", c.row->name}});
        ordered in_one_lane = ordered::array();
        for (const Method* m : rows_of(q)) {
            if (tried_in_one_lane(*m)) in_one_lane.push_back(m->name);
        }
        return ordered{{"method", q.method->name},
                       {"ranked_by_cycles", q.by_cycles ? ordered(q.why_by_cycles) : ordered(nullptr)},
                       {"while_shared", while_shared_json(q)},
                       {"not_at_rest", names(q.not_at_rest)},
                       {"swept", q.method->swept()},
                       {"fastest", q.fastest->name},
                       {"same_method", names(q.twins)},
                       {"copy", copy},
                       {"ties", names(q.ties)},
                       {"tried_in_one_lane", in_one_lane}};
    };
    // A method beside the level that beats its pick, with what it needs.
    const auto beyond = [&](const Beyond& b) {
        if (b.pick.method == nullptr) return ordered(nullptr);
        ordered j = one(b.pick);
        j["needs"] = target_names(b.needs);
        return j;
    };
    const auto pick = [&](const Pick& p, const Pick& zero_defined, const std::optional<ZeroDiffers>& differs,
                          const Beyond& beside) {
        if (p.method == nullptr && beside.pick.method == nullptr) return ordered(nullptr);
        ordered j = p.method == nullptr ? ordered{{"method", nullptr}} : one(p);
        j["zero_defined"] = zero_defined.method == nullptr ? ordered(nullptr) : one(zero_defined);
        j["zero_differs"] = differs ? ordered{{"level", differs->level->name}, {"gives", differs->gives}}
                                    : ordered(nullptr);
        j["beyond_the_level"] = beyond(beside);
        return j;
    };
    // A method of one value that stands for a level of vectors, and why.
    const auto one_value = [&](const LevelVerdict& v) {
        if (v.one_value.pick.method == nullptr) return ordered(nullptr);
        ordered j = one(v.one_value.pick);
        j["level"] = v.one_value.level->name;
        j["why"] = one_value_reason(v);
        return j;
    };
    // Each compiler's loop at the level, and how many times faster the
    // batch pick is.
    const auto loops = [](const std::vector<LoopBeside>& beside) {
        ordered list = ordered::array();
        for (const LoopBeside& l : beside) {
            list.push_back({{"compiler", l.compiler},
                            {"row", l.loop->name},
                            {"lanes_per_cycle", l.loop->batch() ? ordered(*l.loop->batch()) : nullptr},
                            {"pick_faster_by", l.pick_faster_by ? ordered(*l.pick_faster_by) : nullptr},
                            {"tied", l.tied}});
        }
        return list;
    };
    for (const LevelVerdict& v : atlas.verdict) {
        if (!view.shows(v.lane_bits) || !view.shows(*v.level)) continue;
        out["verdict"].push_back(
            {{"level", v.level->name},
             {"for", v.level->scalar ? "one value" : "vectors"},
             {"lane_bits", v.lane_bits},
             {"lowest_latency", pick(v.latency, v.latency_zero_defined, v.latency_zero_differs, v.latency_beyond)},
             {"most_lanes_per_cycle",
              pick(v.throughput, v.throughput_zero_defined, v.throughput_zero_differs, v.throughput_beyond)},
             {"one_value", one_value(v)},
             {"compilers_loops", loops(v.loops)}});
    }
    out["records"] = {{"stats", ordered::parse(stats_json_text(atlas.stats))},
                      {"exactness", ordered::parse(exactness_json_text(atlas.exactness))}};
    const std::string changed = !atlas.stats.changed.empty() ? atlas.stats.changed : atlas.exactness.changed;
    return with_digest(std::move(out), changed);
}
