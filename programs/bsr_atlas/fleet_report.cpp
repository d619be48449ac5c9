/*
 * Turns an already decided Fleet into a plain-text table, markdown or JSON, and passes a request
 * for SVG on to fleet_svg. Nothing is ranked here: the code reads each FleetVerdict in its stored
 * order, leaves out the widths and levels the AtlasView hides, and words its latency and batch
 * picks. A null pick() has two meanings, no row exact on every machine or measurements missing,
 * and the helpers tell them apart by the gaps and the machines that did not measure the level. The
 * table and markdown share the helpers for machines, gaps and methods beside the level, while the
 * JSON builds its fields from the same structs.
 */
#include "fleet_report.h"

#include <algorithm>

#include "atlas_report.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/records/record_json.h"
#include "named_rows.h"
#include "ranking.h"
#include "record_notes.h"

namespace {

// The candidates a table of one pick shows: the pick and the next best.
constexpr std::size_t shown_candidates = 4;
// The machines side by side that fit the output's width.
constexpr std::size_t machines_across = 4;

std::string fleet_verdict_name(const FleetVerdict& v) { return ::verdict_name(*v.level, v.lane_bits); }

// "a, b and c"
std::string machine_names(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Whether this is the first name is tested before whether it is the last, so a single name
        // gets no " and ". Two names give "a and b", and an empty list gives an empty text.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// Keeps the order of the pointers given, and reads each one, so none may be null.
std::string machine_names_text(const std::vector<const FleetMachine*>& machines) {
    std::vector<std::string> names;
    for (const FleetMachine* m : machines) names.push_back(m->name);
    return machine_names(names);
}

// The machine's line for both the table and the markdown list. A machine with no brand in its
// records is named by its vendor, and the marks come last, several of them together where several
// hold.
std::string fleet_machine_line(const FleetMachine& m) {
    const Atlas& a = *m.atlas;
    const Machine& machine = a.stats.machine;
    std::string marks;
    if (a.interrupted()) marks += " [INTERRUPTED]";
    if (!a.changed().empty()) marks += " [CHANGED AFTER IT WAS WRITTEN]";
    if (!a.caveats().empty()) marks += " [CAVEATS]";
    return printable(machine.brand.empty() ? machine.vendor : machine.brand) + ", timed " +
           printable(a.stats.run.date) + ", checked " + printable(a.exactness.date) + " (" + printable(m.source) + ")" +
           marks;
}

// The caveats of a machine's records that cover a row, each with the
// machine's name.
std::vector<std::string> fleet_row_caveats(const FleetMachine& m, const std::string& row) {
    // The search goes on after a match, so several methods of the same name all add their caveats.
    // A machine without the row gives an empty list, which callers read as no caveat.
    std::vector<std::string> texts;
    for (const Method& method : m.atlas->methods) {
        if (method.name != row) continue;
        for (const std::string& caveat : row_caveats(*m.atlas, method)) texts.push_back(m.name + ": " + caveat);
    }
    return texts;
}

// Why a cell names no pick, or what it was decided without: the machines
// that did not measure the level, and those that did not measure a row
// that is a candidate elsewhere.
std::vector<std::string> gap_texts(const FleetVerdict& v, const FleetPick& p) {
    // The machines that skipped the level belong to the verdict and so appear for both of its
    // picks, while the row gaps belong to the one pick passed in. An empty result lets the callers
    // say that no row qualified instead of that something was not measured.
    std::vector<std::string> texts;
    for (const FleetMachine* m : v.not_measured) {
        texts.push_back(m->name + " did not measure this level (its records cover " + m->atlas->stats.coverage.text() + ")");
    }
    for (const FleetGap& gap : p.gaps) {
        texts.push_back("not measured on " + gap.machine->name + ": " + joined(gap.rows));
    }
    return texts;
}

// "sse_pshufb_pbsrd_cpp: at worst 1.12x its best, on Zen 5"
std::string fleet_pick_text(const FleetCandidate& pick, const char* unit) {
    const OnMachine& worst = pick.worst();
    // The worst ratio is the highest one, so if it is below 1.005 they all are. The bound matches
    // the two decimals printed: 1.004 would read as 1.00x and is called the best everywhere, while
    // 1.006 is shown as 1.01x with its machine.
    if (worst.ratio < 1.005) return pick.row + ": the best on every machine (" + unit + ")";
    return pick.row + formatted(": at worst %.2fx the best, on ", worst.ratio) + worst.machine->name + " (" + unit + ")";
}

std::string figure_text(const OnMachine& on) { return with_interval(on.figure, on.interval); }

// The best candidates of a pick, a row each, the machines across.
std::string candidates_table(const FleetVerdict& v, const FleetPick& p) {
    // With five or more machines the table is left out altogether, and the lines above it have to
    // carry the result.
    if (v.running.size() > machines_across) return "";
    std::vector<const char*> rows;
    // The pointers lead into the strings of p.ranked, which must stay unchanged while rows is in
    // use.
    for (std::size_t i = 0; i < p.ranked.size() && i < shown_candidates; ++i) rows.push_back(p.ranked[i].row.c_str());
    const int w = column_width(rows, 3);
    std::string out = formatted("%*s%-*s", static_cast<int>(verdict_indent), "", w, "row");
    // The heading follows v.running while the cells below follow each candidate's `on`. The
    // columns match only as long as both hold the same machines in the same order.
    for (const FleetMachine* m : v.running) {
        // The name is cut to the 19 characters of its column, since a longer one would push the
        // columns after it out of line with their figures.
        out += ' ';
        out += right_aligned(m->name.substr(0, 19), 19);
    }
    out += "\n";
    for (std::size_t i = 0; i < p.ranked.size() && i < shown_candidates; ++i) {
        out += formatted("%*s%-*s", static_cast<int>(verdict_indent), "", w, p.ranked[i].row.c_str());
        for (const OnMachine& on : p.ranked[i].on) {
            out += ' ';
            // Figure, interval and ratio share one column of 19 characters, the same width as the
            // heading's.
            out += right_aligned(figure_text(on) + formatted(" %.2fx", on.ratio), 19);
        }
        out += "\n";
    }
    return out;
}

// The candidates shown whose figure on some machine was not seen at rest
// there (the shared state's), a line per machine: a ratio to that
// machine's best then compares two states, which the report says.
std::vector<std::string> not_at_rest_texts(const FleetPick& p, bool latency) {
    std::vector<std::string> texts;
    // A vector of pairs instead of a map keeps the machines in the order they are first met, so
    // the lines do not depend on pointer values.
    std::vector<std::pair<const FleetMachine*, std::vector<std::string>>> by_machine;
    // Stops at the same number of candidates as candidates_table, but also runs where that table
    // is left out for having too many machines.
    for (std::size_t i = 0; i < p.ranked.size() && i < shown_candidates; ++i) {
        for (const OnMachine& on : p.ranked[i].on) {
            const RunInfo& run = on.machine->atlas->stats.run;
            // Each figure is judged by the confidence and states of its own machine's run, since
            // the runs of a fleet may differ in both.
            const CellRanking r{latency ? RankedBy::net : RankedBy::batch, run.confidence, run.states_kept()};
            if (r.seen_at_rest(*on.method)) continue;
            auto at = std::find_if(by_machine.begin(), by_machine.end(), [&](const auto& m) { return m.first == on.machine; });
            // The iterator is taken again from insert, because growing the vector may move its
            // elements and end() names no element to append the row to.
            if (at == by_machine.end()) at = by_machine.insert(by_machine.end(), {on.machine, {}});
            at->second.push_back(p.ranked[i].row);
        }
    }
    for (const auto& [machine, rows] : by_machine) {
        texts.push_back("not seen at rest on " + machine->name + ", its shared state's figure: " + joined(rows));
    }
    return texts;
}

// Tells the two picks apart by address, not by content. The argument must be the verdict's own
// latency or batch member; a copy of the latency pick would be given the batch's methods.
const std::vector<FleetBeside>& beside_for(const FleetVerdict& v, const FleetPick& p) {
    return &p == &v.latency ? v.latency_beside : v.batch_beside;
}

// "with GFNI on zen-5: avx512_gfni_pbsrb_cpp, 1.18x its pick there": a
// method beside the level that a machine names, where its extensions are
// tested for too.
std::string beside_text(const FleetBeside& b) {
    return beyond_text(b.needs) + " on " + b.machine->name + ": " + b.method->name +
           (b.gain ? formatted(", %.2fx its pick there", *b.gain) : "") +
           (tried_in_one_lane(*b.method) ? " (tried in one lane of its register only)" : "");
}

// Called whether or not the level has a pick, since a method beside the level is the machine's own
// finding and does not hang on the fleet's decision.
std::string beside_lines(const FleetVerdict& v, const FleetPick& p) {
    std::string out;
    for (const FleetBeside& b : beside_for(v, p)) {
        out += verdict_line("", beside_text(b) + ", for code that also tests for " + features_text(b.needs));
    }
    return out;
}

// One pick in full, ending in one of three ways: no row qualified, measurements were missing, or a
// row was picked. Only the last goes on to ties, own picks, caveats and the table of candidates;
// the first two return early, so the code after them may read pick freely.
std::string fleet_pick_lines(const char* what, const FleetVerdict& v, const FleetPick& p, const char* unit) {
    const FleetCandidate* pick = p.pick();
    const std::vector<std::string> gaps = gap_texts(v, p);
    if (pick == nullptr) {
        // Nothing was left unmeasured here, so the lack of a pick comes from the rows themselves,
        // and --fleet-partial is not suggested.
        if (gaps.empty()) {
            return verdict_line(what, "none: no row is exact and timed on every machine that runs the level") +
                   beside_lines(v, p);
        }
        std::string out = verdict_line(what, "none decided: some machine did not measure what the others did");
        for (const std::string& gap : gaps) out += verdict_line("", gap);
        // If partial deciding was already on, advising it again would be no help: the machines
        // left had no measured row in common. Otherwise the line names the option that would
        // decide the cell.
        return out + verdict_line("", v.partial ? "no row was measured on every machine left"
                                                : "--fleet-partial decides from what was measured, saying so") +
               beside_lines(v, p);
    }
    std::string first = fleet_pick_text(*pick, unit);
    if (!p.ties.empty()) first += "; tied with " + joined(p.ties);
    std::string out = verdict_line(what, first);
    if (!p.same_method.empty()) out += verdict_line("", "the same method: " + joined(p.same_method));
    for (const OwnPick& own : p.own) {
        out += verdict_line("", own.machine->name + formatted(" alone: %s, %.2fx faster there", own.method->name.c_str(),
                                                      own.faster_by));
    }
    out += beside_lines(v, p);
    // A partial decision still lists its gaps, so the reader sees which machines and rows the pick
    // does not speak for.
    if (p.decided_without_gaps) {
        out += verdict_line("", "PARTIAL (--fleet-partial): decided from what every machine left measured:");
        for (const std::string& gap : gaps) out += verdict_line("", "  " + gap);
    }
    for (const auto& [machine, why] : p.by_cycles) {
        out += verdict_line("", "on " + machine->name + " ranked by cycles~ (with the feedback addition): " + why);
    }
    // The address comparison chooses between ranking by net~ and by lanes per cycle, so p has to
    // be the member of v here as well.
    for (const std::string& text : not_at_rest_texts(p, &p == &v.latency)) out += verdict_line("", text);
    // Caveats are gathered for the picked row alone, from each machine it was measured on; those
    // of the other candidates are not printed here.
    for (const OnMachine& on : pick->on) {
        for (const std::string& caveat : fleet_row_caveats(*on.machine, pick->row)) {
            out += verdict_line("", "caveat: " + caveat);
        }
    }
    // The machines are collected first so that they share one line, where the caveats above take a
    // line each.
    std::vector<std::string> one_lane;
    for (const OnMachine& on : pick->on) {
        if (tried_in_one_lane(*on.method)) one_lane.push_back(on.machine->name);
    }
    if (!one_lane.empty()) {
        out += verdict_line("", "tried in one lane of its register only on " + machine_names(one_lane) +
                                    " (records made so; a run there tries every row it names in every lane)");
    }
    return out + candidates_table(v, p);
}

// Where a method of one value on each element does more lanes per cycle
// than the vectors on every machine, or none of them runs: that method,
// and why, in the words of the dispatch table.
std::string fleet_one_value_line(const FleetVerdict& v) {
    // Empty where no method of one value stands in, so the caller can append the result without a
    // test. Where the vectors have no pick either, one_value_reason gets an empty text in place of
    // the row it would compare with.
    const FleetCandidate* one = v.one_value.pick;
    if (one == nullptr) return "";
    const FleetCandidate* vectors = v.batch.pick();
    return verdict_line("one value:", fleet_pick_text(*one, "lanes per cycle") + "; " +
                                          one_value_reason(v.one_value.bits, v.lane_bits,
                                                           vectors == nullptr ? "" : vectors->row + ", on every machine"));
}

std::string fleet_verdict_lines(const FleetVerdict& v) {
    // The machines able to run the level are those that measured it and those that did not. With a
    // and b measured, d not measured and c unable, the heading reads "a, b and d; not c; not
    // measured on d".
    std::vector<const FleetMachine*> runs = v.running;
    runs.insert(runs.end(), v.not_measured.begin(), v.not_measured.end());
    std::string who = v.lacking.empty() ? "every machine runs it"
                                        : machine_names_text(runs) + "; not " + machine_names_text(v.lacking);
    if (!v.not_measured.empty()) who += "; not measured on " + machine_names_text(v.not_measured);
    std::string out = fleet_verdict_name(v) + " (" + who + "):\n";
    out += fleet_pick_lines("lowest latency:", v, v.latency, "net~");
    out += fleet_pick_lines("most lanes/cycle:", v, v.batch, "lanes per cycle");
    out += fleet_one_value_line(v);
    return out;
}

// A pick in the grid: the row, marked where a caveat of some machine
// covers it, its worst ratio, and "partial" where it was decided without
// a machine's gaps.
std::string fleet_grid_cell(const FleetPick& p) {
    const FleetCandidate* pick = p.pick();
    // A plain dash means that no row qualified; the longer form means that a row or the level was
    // not measured somewhere. The grid has no room for the details, which fleet_pick_lines gives.
    if (pick == nullptr) return p.gaps.empty() && !p.level_not_measured ? "-" : "- (not measured)";
    bool caveat = false;
    // Once one machine has a caveat, the short circuit skips the lookup for the rest.
    for (const OnMachine& on : pick->on) caveat = caveat || !fleet_row_caveats(*on.machine, pick->row).empty();
    return pick->row + (caveat ? caveat_mark : "") + formatted(" %.2fx", pick->worst().ratio) +
           (p.decided_without_gaps ? " partial" : "");
}

// One width's picks, a line per level, and the methods of one value that
// stand for levels of vectors, with them.
std::string fleet_summary(const Fleet& fleet, const AtlasView& view, unsigned lane_bits) {
    std::vector<GridLine> lines;
    AtLevels one_values;
    for (const FleetVerdict& v : fleet.verdict) {
        if (v.lane_bits != lane_bits || !view.shows(*v.level)) continue;
        // The grid line is added before the test for a method of one value, so a level without
        // such a method still appears.
        lines.push_back({.level = grid_level(*v.level), .latency = fleet_grid_cell(v.latency), .batch = fleet_grid_cell(v.batch)});
        if (v.one_value.pick == nullptr) continue;
        one_values.add("one value at a time, most lanes/cycle: " + v.one_value.pick->row +
                           formatted(" %.2fx", v.one_value.pick->worst().ratio),
                       *v.level);
    }
    // The empty text tells fleet_table to leave out the heading and the blank line before it. This
    // happens when the view shows the width but none of its levels.
    if (lines.empty()) return "";
    return width_heading(lane_bits) + ", the method to ship to every machine (its worst ratio to a machine's best):\n" +
           picks_grid(lines) + one_values.lines();
}

// The names stand in the same order as the two sides of `what`, so "row: a | b: wrong 0 | 12"
// gives 0 to a and 12 to b.
std::string disagreement_text(const Disagreement& d) {
    return d.row + ": " + d.first->name + " | " + d.second->name + ": " + d.what;
}

// A pick's two markdown cells: the row, with the caveats that cover it,
// those tied with it, what it was decided without and what it was ranked
// by; and its worst ratio and where.
std::string fleet_markdown_cells(const FleetVerdict& v, const FleetPick& p) {
    const FleetCandidate* pick = p.pick();
    const std::vector<std::string> gaps = gap_texts(v, p);
    // Both ways out must yield two cells with one bar between them, or the row would no longer fit
    // the six columns of fleet_markdown's heading. Here the second cell is a dash, there being no
    // worst ratio.
    if (pick == nullptr) return std::string(gaps.empty() ? "none" : "none decided: " + joined(gaps, "; ")) + " | -";
    std::string text = "`" + pick->row + "`";
    for (const OnMachine& on : pick->on) {
        for (const std::string& caveat : fleet_row_caveats(*on.machine, pick->row)) text += " (caveat: " + caveat + ")";
    }
    if (!p.ties.empty()) text += " (tied: " + joined(p.ties) + ")";
    if (p.decided_without_gaps) text += " (partial: " + joined(gaps, "; ") + ")";
    for (const auto& [machine, why] : p.by_cycles) text += " (on " + machine->name + " by cycles~: " + why + ")";
    return text + formatted(" | %.2fx on ", pick->worst().ratio) + pick->worst().machine->name;
}

// Each machine's own pick where it is another method, and how much
// faster; and what it names beside the level.
std::string alone_text(const FleetVerdict& v) {
    std::string alone;
    // The latency entries come before the batch ones, and within each the machines' own picks
    // before the methods beside the level. All go into one cell, parted by semicolons.
    for (const auto* p : {&v.latency, &v.batch}) {
        for (const OwnPick& own : p->own) {
            alone += (alone.empty() ? "" : "; ") + own.machine->name + ": `" + own.method->name + "` " +
                     formatted("%.2fx faster", own.faster_by);
        }
        for (const FleetBeside& b : beside_for(v, *p)) alone += (alone.empty() ? "" : "; ") + beside_text(b);
    }
    return alone.empty() ? "-" : alone;
}

using ordered = nlohmann::ordered_json;

// A machine of the fleet: where its records came from, whose they are,
// and what they say beside their figures.
ordered fleet_machine_json(const FleetMachine& m) {
    const Atlas& a = *m.atlas;
    // Starts as an array because a default JSON value is null; a machine without caveats then
    // gives [] and readers can loop over it without a special case. The other lists here are begun
    // the same way.
    ordered caveats = ordered::array();
    for (const Caveat& caveat : a.caveats()) caveats.push_back({{"scope", caveat.scope}, {"text", caveat.text}});
    return {{"name", m.name},
            {"source", m.source},
            {"brand", a.stats.machine.brand},
            {"microarchitecture", a.stats.machine.microarchitecture},
            {"timed", a.stats.run.date},
            {"checked", a.exactness.date},
            {"interrupted", a.interrupted()},
            {"changed", a.changed().empty() ? ordered(nullptr) : ordered(a.changed())},
            {"effects", a.stats.run.effects},
            {"covers", a.stats.coverage.text()},
            {"caveats", caveats},
            {"notes", record_notes(a)}};
}

ordered machine_names_json(const std::vector<const FleetMachine*>& machines) {
    ordered list = ordered::array();
    for (const FleetMachine* m : machines) list.push_back(m->name);
    return list;
}

// The rows that machines did not measure, where a cell is decided without them.
ordered gaps_json(const FleetPick& p) {
    // Kept apart from the pick's own object, because fleet_pick_json gives null for an undecided
    // cell and the missing rows matter most there.
    ordered list = ordered::array();
    for (const FleetGap& gap : p.gaps) list.push_back({{"machine", gap.machine->name}, {"rows", gap.rows}});
    return list;
}

// A candidate: its worst ratio, and its figure and ratio on each machine.
ordered candidate_json(const FleetCandidate& c) {
    ordered on = ordered::array();
    for (const OnMachine& m : c.on) {
        on.push_back({{"machine", m.machine->name},
                      {"figure", m.figure},
                      {"ci", m.interval ? ordered::array({m.interval->lo, m.interval->hi}) : ordered(nullptr)},
                      {"ratio", m.ratio}});
    }
    return {{"row", c.row}, {"worst_ratio", c.worst().ratio}, {"on", on}};
}

// A pick's fields: the row, how it was decided, its worst ratio and where,
// the rows tied with it, each machine's own pick and every candidate.
ordered fleet_pick_json(const FleetPick& p) {
    const FleetCandidate* best = p.pick();
    // An undecided cell becomes a JSON null. Its candidates are not written either, even where
    // some were ranked.
    if (best == nullptr) return nullptr;
    ordered by_cycles = ordered::array();
    for (const auto& [machine, why] : p.by_cycles) by_cycles.push_back({{"machine", machine->name}, {"why", why}});
    ordered alone = ordered::array();
    for (const OwnPick& own : p.own) {
        alone.push_back({{"machine", own.machine->name}, {"row", own.method->name}, {"faster_by", own.faster_by}});
    }
    ordered candidates = ordered::array();
    // All the candidates are written, where the text table stops at four.
    for (const FleetCandidate& c : p.ranked) candidates.push_back(candidate_json(c));
    // In this library a brace list turns into an object when each element is a pair led by a
    // string, and into an array otherwise. That is why the outer list is an object and the two
    // interval ends an array.
    return {{"row", best->row},
            {"partial", p.decided_without_gaps},
            {"ranked_by_cycles_on", by_cycles},
            {"worst_ratio", best->worst().ratio},
            {"worst_ratio_ci", {best->worst_interval.lo, best->worst_interval.hi}},
            {"worst_on", best->worst().machine->name},
            {"ties", p.ties},
            {"same_method", p.same_method},
            {"alone", alone},
            {"candidates", candidates}};
}

ordered beside_json(const std::vector<FleetBeside>& beside) {
    ordered out = ordered::array();
    for (const FleetBeside& b : beside) {
        out.push_back({{"machine", b.machine->name},
                       {"row", b.method->name},
                       {"needs", features_text(b.needs)},
                       {"times_the_pick", b.gain ? ordered(*b.gain) : ordered(nullptr)}});
    }
    return out;
}

ordered fleet_verdict_json(const FleetVerdict& v) {
    return {{"level", v.level->name},
            {"for", v.level->scalar ? "one value" : "vectors"},
            {"lane_bits", v.lane_bits},
            {"running", machine_names_json(v.running)},
            {"lacking", machine_names_json(v.lacking)},
            {"not_measured", machine_names_json(v.not_measured)},
            {"lowest_latency", fleet_pick_json(v.latency)},
            {"lowest_latency_not_measured", gaps_json(v.latency)},
            {"most_lanes_per_cycle", fleet_pick_json(v.batch)},
            {"most_lanes_per_cycle_not_measured", gaps_json(v.batch)},
            {"lowest_latency_beside", beside_json(v.latency_beside)},
            {"most_lanes_per_cycle_beside", beside_json(v.batch_beside)}};
}

}  // namespace

// Each width once, in the order the verdicts first name it. Only the width is checked against the
// view, so callers must still check each level, and a width may come back with no level to show.
std::vector<unsigned> fleet_widths(const Fleet& fleet, const AtlasView& view) {
    std::vector<unsigned> widths;
    for (const FleetVerdict& v : fleet.verdict) {
        if (view.shows(v.lane_bits) && std::find(widths.begin(), widths.end(), v.lane_bits) == widths.end()) {
            widths.push_back(v.lane_bits);
        }
    }
    return widths;
}

std::string fleet_table(const Fleet& fleet, const AtlasView& view) {
    std::string out = "Fleet of " + std::to_string(fleet.machines.size()) + " machines:\n";
    // Within this function the name hides the helper machine_names. The pointers lead into the
    // fleet's own strings, which outlive the vector.
    std::vector<const char*> machine_names;
    for (const FleetMachine& m : fleet.machines) machine_names.push_back(m.name.c_str());
    const int w = column_width(machine_names, 4);
    for (const FleetMachine& m : fleet.machines) {
        // Two spaces stand before the padded name and two after it, so text starts at column w +
        // 4: with w at 6 that is 10. Wrapped lines are indented as far, and those of the notes two
        // further.
        out += wrapped(formatted("  %-*s  ", w, m.name.c_str()) + fleet_machine_line(m), output_columns,
                       std::string(static_cast<std::size_t>(w) + 4, ' '));
        for (const std::string& note : record_notes(*m.atlas)) {
            out += wrapped(std::string(static_cast<std::size_t>(w) + 4, ' ') + note, output_columns,
                           std::string(static_cast<std::size_t>(w) + 6, ' '));
        }
    }
    // Disagreements come before the verdicts because the rows they name are missing from the
    // picks, which the reader should know first.
    if (!fleet.disagreements.empty()) {
        out += "\n" + wrapped("!! The machines' records disagree on what these rows get wrong: a processor erratum, "
                              "an emulator or another build shows so. They are never picked; check them again "
                              "(bsr_exactness --recheck ROW) on each machine:",
                              output_columns, "   ");
        for (const Disagreement& d : fleet.disagreements) {
            out += wrapped("!! " + disagreement_text(d), output_columns, "     ");
        }
    }
    out += "\n" + wrapped("For each lane width and level, among the rows exact on every machine that runs it, the "
                          "one whose worst ratio to a machine's own best is lowest: the method that costs least "
                          "where it is worst. Tied: rows whose worst ratios' intervals overlap it. NAME alone: "
                          "that machine's own pick where it is another method, and how much faster it is there.",
                          output_columns);
    for (const unsigned lane_bits : fleet_widths(fleet, view)) {
        out += "\n" + width_heading(lane_bits) + ":\n";
        for (const FleetVerdict& v : fleet.verdict) {
            if (v.lane_bits == lane_bits && view.shows(*v.level)) out += fleet_verdict_lines(v);
        }
    }
    // A second pass over the widths puts the short grids together at the end, after all the
    // detailed verdicts.
    for (const unsigned lane_bits : fleet_widths(fleet, view)) {
        const std::string grid = fleet_summary(fleet, view, lane_bits);
        if (!grid.empty()) out += "\n" + grid;
    }
    // The count is repeated at the bottom, where the list at the top may have scrolled out of
    // sight.
    if (!fleet.disagreements.empty()) {
        out += "\n!! " + std::to_string(fleet.disagreements.size()) +
               " disagreement(s) between the machines' records: see the top\n";
    }
    return out;
}

std::string fleet_markdown(const Fleet& fleet, const AtlasView& view) {
    std::string out = "**Fleet of " + std::to_string(fleet.machines.size()) + " machines**\n\n";
    for (const FleetMachine& m : fleet.machines) {
        out += "- " + m.name + ": " + fleet_machine_line(m) + "\n";
        // The two leading spaces nest the note under its machine's bullet in markdown.
        for (const std::string& note : record_notes(*m.atlas)) out += "  - " + note + "\n";
    }
    if (!fleet.disagreements.empty()) {
        out += "\n> **The machines' records disagree on what these rows get wrong; they are never picked:**\n";
        for (const Disagreement& d : fleet.disagreements) out += "> - `" + d.row + "`: " + disagreement_text(d) + "\n";
    }
    for (const unsigned lane_bits : fleet_widths(fleet, view)) {
        out += "\n### " + width_heading(lane_bits) + "\n\n";
        // Six columns: the level, two cells from each call of fleet_markdown_cells, and the
        // machines alone. A change to the cells needs the same change in both heading lines.
        out += "| level | lowest latency | worst | most lanes/cycle | worst | machines alone |\n"
               "|---|---|---|---|---|---|\n";
        for (const FleetVerdict& v : fleet.verdict) {
            if (v.lane_bits != lane_bits || !view.shows(*v.level)) continue;
            out += "| " + fleet_verdict_name(v) + (v.lacking.empty() ? "" : " (not " + machine_names_text(v.lacking) + ")") +
                   " | " + fleet_markdown_cells(v, v.latency) + " | " + fleet_markdown_cells(v, v.batch) + " | " + alone_text(v) + " |\n";
        }
    }
    return out;
}

std::string fleet_json_text(const Fleet& fleet, const AtlasView& view) {
    ordered out{{"schema", record_schema}, {"tool", {{"name", "bsr_atlas"}, {"version", tool_version()}}},
                {"fleet", true}};
    // Set to an array before the loop so that the key exists even with nothing to add. The
    // machines and disagreements are written whatever the view hides; only the verdicts are
    // filtered.
    out["machines"] = ordered::array();
    for (const FleetMachine& m : fleet.machines) out["machines"].push_back(fleet_machine_json(m));
    out["disagreements"] = ordered::array();
    for (const Disagreement& d : fleet.disagreements) {
        out["disagreements"].push_back(
            {{"row", d.row}, {"machines", {d.first->name, d.second->name}}, {"what", d.what}});
    }
    out["verdict"] = ordered::array();
    for (const FleetVerdict& v : fleet.verdict) {
        // The loop takes the verdicts directly and not by way of fleet_widths, so the lane width
        // has to be tested here beside the level.
        if (view.shows(v.lane_bits) && view.shows(*v.level)) out["verdict"].push_back(fleet_verdict_json(v));
    }
    // The digest comes last, after all the fields are in, and out is given up to it, so nothing
    // may be added afterwards.
    return with_digest(std::move(out));
}

std::string fleet_report(const Fleet& fleet, OutputFormat format, const AtlasView& view) {
    switch (format) {
        case OutputFormat::markdown: return fleet_markdown(fleet, view);
        case OutputFormat::json: return fleet_json_text(fleet, view);
        case OutputFormat::svg: return fleet_svg(fleet, view);
        // The table also answers for any format not named above, so a new OutputFormat prints as
        // text until it gets its own case.
        default: return fleet_table(fleet, view);
    }
}
