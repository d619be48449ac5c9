#include "atlas_chart.h"

#include <algorithm>

#include "atlas_report.h"
#include "chart.h"
#include "record_notes.h"
#include "microarchitecture.h"
#include "record.h"
#include "text.h"

namespace {

std::size_t level_index(const Method& m) {
    const Level* level = level_of(m);
    for (std::size_t i = 0; i < level_shapes().size(); ++i) {
        if (level != nullptr && std::string(level->name) == level_shapes()[i].level) return i;
    }
    return 0;
}

// Whether the method is a pick of a level shown.
bool picked(const Atlas& atlas, const AtlasView& view, const Method& m) {
    return std::any_of(atlas.verdict.begin(), atlas.verdict.end(), [&](const LevelVerdict& v) {
        return view.shows(*v.level) && (v.latency.method == &m || v.throughput.method == &m);
    });
}

// Under the plots: what the records say beside their figures, and what
// the caveat mark means where a method carries it.
std::vector<std::string> chart_notes(const Atlas& atlas) {
    std::vector<std::string> notes = record_notes(atlas);
    // Where a pick differs by state, both.
    for (const LevelVerdict& v : atlas.verdict) {
        for (const auto& [p, what] : {std::pair{&v.latency, "lowest latency"}, std::pair{&v.throughput, "most lanes/cycle"}}) {
            if (!p->while_shared) continue;
            notes.push_back(verdict_kind(*v.level, v.lane_bits) + ", " + v.level->name + ", " + what + ": at rest " +
                            p->method->name + "; while shared " + p->while_shared->method->name);
        }
    }
    const bool marked = std::any_of(atlas.methods.begin(), atlas.methods.end(),
                                    [&](const Method& m) { return !row_caveats(atlas, m).empty(); });
    if (marked) notes.push_back(std::string(caveat_mark) + " after a name: a caveat above covers the row");
    return notes;
}

}  // namespace

std::string atlas_svg(const Atlas& atlas, const AtlasView& view) {
    std::vector<unsigned> widths = view.widths(lane_widths_of(atlas.exactness));
    std::vector<ChartPanel> panels;
    Features beyond = 0;  // what the methods at no level need beyond every level
    for (unsigned bits : widths) {
        ChartPanel panel;
        panel.heading = std::to_string(bits) + "-bit " + (bits >= 32 ? "values and lanes" : "lanes") +
                        (bits == 64 ? " (checked on the sweep beyond 2^32)" : "");
        for (const Method& m : atlas.methods) {
            if (m.lane_bits() != bits || !m.batch() || !view.shows(m)) continue;
            if (m.compiler_loop()) {
                panel.lines.push_back({*m.batch(),
                                       m.facts().loop.compiler + " v" + std::to_string(m.facts().loop.level),
                                       m.name + formatted(": %.2f lanes/cycle over an array, the compiler's own loop",
                                                          *m.batch())});
                continue;
            }
            if (m.dispatcher()) {
                panel.lines.push_back({*m.batch(), "dispatch",
                                       m.name + formatted(": %.2f lanes/cycle over an array, bsr::highest_bits "
                                                          "calling %s",
                                                          *m.batch(), m.facts().calls.c_str())});
                continue;
            }
            // A withheld net~ has no place on the axis: the chart names it.
            if (!m.timed()) continue;
            // A method at no level (GFNI's) has a marker of its own, never
            // the lowest level's.
            const bool at_a_level = level_of(m) != nullptr;
            if (!at_a_level) beyond |= m.requirement & beyond_every_level();
            const std::size_t level = at_a_level ? level_index(m) : level_shapes().size();
            const Proof proof = m.proof();
            panel.points.push_back({.net = m.stats->net,
                                    .lanes = *m.batch(),
                                    .net_interval = m.stats->net_ci,
                                    .lanes_interval = m.batch_interval(),
                                    .shape = at_a_level ? level_shapes()[level].name : "cross",
                                    .colour = palette_colour(level),
                                    .filled = proof == Proof::exact,
                                    .checked = proof != Proof::not_checked,
                                    .label = marked_name(atlas, m),
                                    .tooltip = marked_name(atlas, m) + ": net~ " + net_text(m) +
                                               formatted(", %.2f lanes/cycle", *m.batch()) +
                                               (proof == Proof::exact ? "" : std::string(", ") + proof_text(proof)),
                                    .ring = picked(atlas, view, m) ? 2 : 0});
        }
        panels.push_back(std::move(panel));
    }
    std::vector<LegendEntry> legend{{nullptr, "", false, 0, "level"}};
    for (std::size_t i = 0; i < level_shapes().size(); ++i) {
        legend.push_back({level_shapes()[i].name, palette_colour(i), true, 0, level_shapes()[i].level});
    }
    if (beyond != 0) {
        legend.push_back({"cross", palette_colour(level_shapes().size()), true, 0,
                          "at no level: needs " + features_text(beyond)});
    }
    legend.push_back({"circle", palette_colour(0), true, 0, "exact"});
    legend.push_back({"circle", palette_colour(0), false, 0, "wrong for some inputs"});
    legend.push_back({"circle", palette_colour(0), false, 0, "not checked", false, true});
    legend.push_back({"circle", "#000000", true, 2, "a level's pick"});
    legend.push_back({nullptr, "", false, 0, "a compiler's own loop", true});
    const Machine& machine = atlas.stats.machine;
    return chart_svg((machine.brand.empty() ? machine.vendor : machine.brand) +
                         (machine.microarchitecture.empty() || machine.microarchitecture == unknown_microarchitecture
                              ? ""
                              : " (" + printable(machine.microarchitecture) + ")") +
                         ", " + printable(atlas.stats.run.date.substr(0, 10)),
                     "Bit scans: latency against lanes per cycle, with their 95% intervals. Filled: right for every "
                     "nonzero input; hollow: wrong for some; dashed: not checked; ringed: a level's pick.",
                     panels, legend, chart_notes(atlas));
}
