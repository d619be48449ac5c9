#include "atlas_chart.h"

#include <algorithm>

#include "atlas_report.h"
#include "chart.h"
#include "driver/platform/microarchitecture.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "record_notes.h"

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
            notes.push_back(verdict_name(*v.level, v.lane_bits) + ", " + what + ": at rest " + p->method->name +
                            "; while shared " + p->while_shared->method->name);
        }
    }
    const bool marked = std::any_of(atlas.methods.begin(), atlas.methods.end(),
                                    [&](const Method& m) { return !row_caveats(atlas, m).empty(); });
    if (marked) notes.push_back(std::string(caveat_mark) + " after a name: a caveat above covers the row");
    return notes;
}

// A compiler's loop or the dispatcher: a line at its lanes per cycle.
ChartLine line_of(const Method& m) {
    if (m.compiler_loop()) {
        return {*m.batch(), m.facts().loop.compiler + " v" + std::to_string(m.facts().loop.level),
                m.name + formatted(": %.2f lanes/cycle over an array, the compiler's own loop", *m.batch())};
    }
    return {*m.batch(), "dispatch",
            m.name + formatted(": %.2f lanes/cycle over an array, bsr::highest_bits calling %s", *m.batch(),
                               m.facts().calls.c_str())};
}

// A method's marker: its level's shape and colour (a method at no level,
// GFNI's, a cross of its own, never the lowest level's), filled where it
// is exact, ringed where it is a pick.
ChartPoint point_of(const Atlas& atlas, const AtlasView& view, const Method& m) {
    const bool at_a_level = level_of(m) != nullptr;
    const std::size_t level = at_a_level ? level_index(m) : level_shapes().size();
    const Proof proof = m.proof();
    ChartPoint point = point_at_figures(m);
    point.shape = at_a_level ? level_shapes()[level].name : "cross";
    point.colour = palette_colour(level);
    point.filled = proof == Proof::exact;
    point.checked = proof != Proof::not_checked;
    point.label = marked_name(atlas, m);
    point.tooltip = marked_name(atlas, m) + ": net~ " + net_text(m) + formatted(", %.2f lanes/cycle", *m.batch()) +
                    (proof == Proof::exact ? "" : std::string(", ") + proof_text(proof));
    point.ring = picked(atlas, view, m) ? 2 : 0;
    return point;
}

// A lane width's plot; what its methods at no level need beyond every
// level added to `beyond`, for the legend.
ChartPanel panel_of(const Atlas& atlas, const AtlasView& view, unsigned bits, Features* beyond) {
    ChartPanel panel{.heading = width_heading(bits) + (bits == 64 ? " (checked on the sweep beyond 2^32)" : ""),
                     .points = {},
                     .lines = {}};
    for (const Method& m : atlas.methods) {
        if (m.lane_bits() != bits || !m.batch() || !view.shows(m)) continue;
        if (m.compiler_loop() || m.dispatcher()) {
            panel.lines.push_back(line_of(m));
        } else if (m.timed()) {  // a withheld net~ has no place on the axis: the chart names it
            if (level_of(m) == nullptr) *beyond |= m.requirement & beyond_every_level();
            panel.points.push_back(point_of(atlas, view, m));
        }
    }
    return panel;
}

std::vector<LegendEntry> legend_of(Features beyond) {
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
    return legend;
}

// The machine's brand, its core where known, and the day it was timed.
std::string title_of(const Atlas& atlas) {
    const Machine& machine = atlas.stats.machine;
    const bool known = !machine.microarchitecture.empty() && machine.microarchitecture != unknown_microarchitecture;
    return (machine.brand.empty() ? machine.vendor : machine.brand) +
           (known ? " (" + printable(machine.microarchitecture) + ")" : "") + ", " +
           printable(atlas.stats.run.date.substr(0, 10));
}

}  // namespace

ChartPoint point_at_figures(const Method& m) {
    return {.net = m.stats->net, .lanes = *m.batch(), .net_interval = m.stats->net_ci, .lanes_interval = m.batch_interval()};
}

std::string atlas_svg(const Atlas& atlas, const AtlasView& view) {
    Features beyond = 0;  // what the methods at no level need beyond every level
    std::vector<ChartPanel> panels;
    for (unsigned bits : view.widths(lane_widths_of(atlas.exactness))) panels.push_back(panel_of(atlas, view, bits, &beyond));
    return chart_svg(title_of(atlas),
                     "Bit scans: latency against lanes per cycle, with their 95% intervals. Filled: right for every "
                     "nonzero input; hollow: wrong for some; dashed: not checked; ringed: a level's pick.",
                     panels, legend_of(beyond), chart_notes(atlas));
}
