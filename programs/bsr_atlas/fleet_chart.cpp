// The fleet as a chart (chart.h): for each lane width, one plot with a
// marker per method per machine, its colour the machine's and its shape its
// level's, with its intervals; the fleet's picks ringed twice and named,
// each machine's own picks ringed in its colour.
#include <algorithm>

#include "atlas_chart.h"
#include "atlas_report.h"
#include "chart.h"
#include "driver/platform/text.h"
#include "fleet_report.h"
#include "record_notes.h"

namespace {

// Finds picks by row name, not by pointer, because a fleet pick stands for a row on several
// machines: the row's marker matches for each machine that has it. A cell counts only if it has
// this width and the view shows its level, and pick() is tested for null since an undecided cell
// has none.
bool fleet_pick(const Fleet& fleet, const AtlasView& view, unsigned bits, const std::string& row) {
    return std::any_of(fleet.verdict.begin(), fleet.verdict.end(), [&](const FleetVerdict& v) {
        if (v.lane_bits != bits || !view.shows(*v.level)) return false;
        return (v.latency.pick() != nullptr && v.latency.pick()->row == row) ||
               (v.batch.pick() != nullptr && v.batch.pick()->row == row);
    });
}

// Compares addresses, so the machine and the row must be the fleet's own objects, as the loops of
// fleet_svg pass them; a copy would never match. A machine whose best is the fleet's method, or
// ties with it, has no entry in `own` and so gets no ring of its own.
bool own_pick(const Fleet& fleet, const AtlasView& view, const FleetMachine& machine, const Method& m) {
    return std::any_of(fleet.verdict.begin(), fleet.verdict.end(), [&](const FleetVerdict& v) {
        if (!view.shows(*v.level)) return false;
        for (const auto* pick : {&v.latency, &v.batch}) {
            for (const OwnPick& own : pick->own) {
                if (own.machine == &machine && own.method == &m) return true;
            }
        }
        return false;
    });
}

// A method of one machine: its marker in the machine's colour and its
// level's shape, ringed twice where the fleet picks it and once where the
// machine alone does, named where ringed.
ChartPoint fleet_point(const Fleet& fleet, const AtlasView& view, std::size_t index, const Method& m) {
    const FleetMachine& machine = fleet.machines[index];
    const Level* level = level_of(m);
    const bool picked = fleet_pick(fleet, view, m.lane_bits(), m.name) && !fleet.disagrees_on(m.name);
    const bool own = own_pick(fleet, view, machine, m);
    ChartPoint point = point_at_figures(m);
    point.shape = shape_of_level(level != nullptr ? level->name : "");
    point.colour = palette_colour(index);
    point.filled = m.exact() && !fleet.disagrees_on(m.name);
    point.checked = m.proof() != Proof::not_checked;
    point.label = picked || own ? marked_name(*machine.atlas, m) + " (" + machine.name + ")" : "";
    point.tooltip = machine.name + ": " + marked_name(*machine.atlas, m) + ": net~ " + net_text(m) +
                    formatted(", %.2f lanes/cycle", *m.batch());
    point.ring = picked ? 2 : own ? 1 : 0;
    return point;
}

// A lane width's plot: every machine's methods timed on it.
ChartPanel fleet_panel(const Fleet& fleet, const AtlasView& view, unsigned bits) {
    ChartPanel panel{.heading = width_heading(bits), .points = {}, .lines = {}};
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        for (const Method& m : fleet.machines[i].atlas->methods) {
            if (m.lane_bits() != bits || m.compiler_loop() || !m.timed() || !m.batch() || !view.shows(m)) continue;
            panel.points.push_back(fleet_point(fleet, view, i, m));
        }
    }
    return panel;
}

std::vector<LegendEntry> fleet_legend(const Fleet& fleet) {
    std::vector<LegendEntry> legend{{nullptr, "", false, 0, "machine"}};
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        legend.push_back({"circle", palette_colour(i), true, 0, fleet.machines[i].name});
    }
    legend.push_back({nullptr, "", false, 0, "level"});
    for (const Shape& s : level_shapes()) legend.push_back({s.name, "#555555", true, 0, s.level});
    legend.push_back({"circle", "#555555", false, 0, "wrong for some inputs"});
    legend.push_back({"circle", "#555555", false, 0, "not checked", false, true});
    legend.push_back({"circle", "#000000", true, 2, "the fleet's pick"});
    legend.push_back({"circle", palette_colour(0), true, 1, "a machine's own pick"});
    return legend;
}

// Under the plots: what each machine's records say beside their figures.
std::vector<std::string> fleet_notes(const Fleet& fleet) {
    std::vector<std::string> notes;
    for (const FleetMachine& m : fleet.machines) {
        for (const std::string& note : record_notes(*m.atlas)) notes.push_back(m.name + ": " + note);
    }
    if (!notes.empty()) notes.push_back(std::string(caveat_mark) + " after a name: a caveat of that machine covers the row");
    return notes;
}

}  // namespace

std::string fleet_svg(const Fleet& fleet, const AtlasView& view) {
    std::vector<ChartPanel> panels;
    for (unsigned bits : fleet_widths(fleet, view)) panels.push_back(fleet_panel(fleet, view, bits));
    std::string names;
    for (const FleetMachine& m : fleet.machines) names += (names.empty() ? "" : ", ") + m.name;
    return chart_svg("Fleet: " + names,
                     "Each method on each machine: latency against lanes per cycle, with their 95% intervals; the "
                     "method to ship to all ringed twice.",
                     panels, fleet_legend(fleet), fleet_notes(fleet));
}
