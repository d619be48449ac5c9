#include "atlas_report.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "driver/platform/microarchitecture.h"
#include "driver/platform/text.h"
#include "driver/records/library_calls.h"
#include "driver/records/record.h"
#include "driver/records/state_notes.h"
#include "named_rows.h"
#include "record_notes.h"

namespace {

// The joined columns of a method, each as text.
struct Columns {
    // Two kinds of blank are in use: "-" where there is no figure, such as no first wrong input,
    // and an empty string where a check that gave no result leaves the cell out. atlas_markdown
    // tests for both before it adds what the first wrong input gives.
    std::string net, lanes, wrong, from, first, gives, zero;
    std::string note;  // why it was not checked, or how it crashed: under the row
    // The lanes its first wrong input is wrong in, where some are right
    // ("lane 3"), and the wrong inputs that earlier checks found and its
    // own did not see: under the row too.
    std::string first_lanes{};
    // The empty defaults on these last two members let columns() initialize the struct with eight
    // values, which go by position: seven cells, then the note.
    std::vector<std::string> earlier{};
};

// The timing cells are filled whatever the check found, so a method that crashed in its check
// still shows its speed. The check's cells follow one of three cases in this order: not checked,
// crashed, checked. A method that is none of them keeps the dashes.
Columns columns(const Method& m) {
    Columns c{"-", "-", "-", "-", "-", "-", "-", ""};
    if (m.timed()) c.net = net_text(m);
    c.lanes = batch_text(m);
    // batch() is an optional and is tested here for its presence, so a method without a figure
    // keeps a plain "-" and gets no star. methods_key() explains the star to the reader.
    if (m.batch() && !m.batch_in_array()) c.lanes += "*";
    if (m.not_checked()) {
        c.wrong = "not checked";
        // Emptied rather than left as dashes, so that the row ends after "not checked" once
        // methods_table() has cut the blanks at its end; the reason goes on a line below.
        c.from = c.first = c.gives = c.zero = "";
        c.note = *m.exactness->check.not_checked;
    } else if (m.crashed()) {
        c.wrong = "crashed";
        c.from = c.first = c.gives = c.zero = "";
        c.note = crash_text(*m.exactness->check.crashed);
    } else if (m.checked()) {
        const RowCheck& check = m.exactness->check;
        c.wrong = std::to_string(check.wrong.total());
        c.from = std::to_string(check.wrong.from_top_bit);
        if (check.first) {
            c.first = input_text(check.first->x, m.lane_bits());
            c.gives = lane_text(check.first->gives);
            const std::size_t lanes = lanes_in_register(*m.exactness);
            // The lanes are named only where the first wrong input is right in some lane, that is
            // where its lanes differ from the full set for the register. An input that an earlier
            // check had found too is passed over, as the earlier faults get lines of their own
            // from the loop below.
            if (check.first->lanes != all_lanes(lanes) && !found_earlier(*m.exactness, check.first->x)) {
                c.first_lanes = lanes_text(check.first->lanes, lanes);
            }
        }
        for (const EarlierFault& fault : m.exactness->earlier_faults) {
            c.earlier.push_back(earlier_fault_text(fault, *m.exactness));
        }
        c.zero = zero_text(m);
    }
    return c;
}

// A line of a table, its padding at the end dropped.
std::string trimmed_line(const std::string& line) { return line.substr(0, line.find_last_not_of(' ') + 1) + "\n"; }

// An empty result means that the machine can run the method. The tables test for that to choose
// between a full row and the reason alone.
std::string not_run(const Method& m) {
    return m.missing().empty() ? "" : "n/a  (needs " + m.missing() + ")";
}

std::string verdict_name(const LevelVerdict& v) { return ::verdict_name(*v.level, v.lane_bits); }

// A pick of a sweep of 64-bit inputs says so: it was not run on all.
std::string swept_mark(const Method& m) { return m.swept() ? " (swept)" : ""; }

// A row the verdict names whose check tried each input in one lane only
// (records made before every named row was proved in every lane) says so
// where it is named.
std::string one_lane_mark(const Method& m) { return tried_in_one_lane(m) ? " (one lane)" : ""; }

// What follows a pick's name wherever it is named: both marks.
std::string pick_marks(const Method& m) { return swept_mark(m) + one_lane_mark(m); }

// A pick's figure, its cycles~ where it was ranked by them (a latency pick
// ranked with the feedback addition).
std::string shown_figure(const Pick& p, std::string (*figure)(const Method&)) {
    return p.by_cycles ? cycles_text(*p.method) + " cycles~" : figure(*p.method);
}

// The rows named but tried in one lane only, before their names.
constexpr char one_lane_lead[] =
    "(one lane): named, but tried in one lane of its register only (these records were made so): ";

std::string joined_names(const std::vector<const Method*>& methods) {
    std::vector<std::string> names;
    for (const Method* m : methods) names.push_back(m->name + one_lane_mark(*m));
    return joined(names);
}

// "bsr::highest_bits_clamp_sse2 (bsr/bitscan.h)", with the figure of a
// function's row where it does not stand for the pick.
std::string copy_text(const Pick& p, std::string (*figure)(const Method&)) {
    std::vector<std::string> functions;
    for (const Pick::Copy& c : p.copy) {
        // A function that stands for the pick is named alone. For another, its own row's figure is
        // added, as in "f (13.31 ±0.03 as r)" for function f timed in row r.
        functions.push_back(c.stands_for_it ? c.function
                                            : c.function + " (" + figure(*c.row) + " as " + c.row->name + ")");
    }
    return joined(functions) + " from bsr/bitscan.h";
}

// Where the pick differs by state, both: the pick at rest and the row that
// did better while the core was shared, each with its figure then; and the
// candidates ranked by figures not seen at rest.
std::string state_lines(const Pick& p) {
    std::string out;
    if (p.while_shared) {
        const Pick::WhileShared& w = *p.while_shared;
        out += verdict_line("", "by state: at rest " + p.method->name + "; while shared " + w.method->name + ", " +
                                    with_interval(w.figure.median, w.figure.interval) + " against " +
                                    with_interval(w.pick_figure.median, w.pick_figure.interval) + " for " +
                                    p.fastest->name);
    }
    if (!p.not_at_rest.empty()) {
        out += verdict_line("", "not seen at rest, ranked by the shared state's figure: " + joined_names(p.not_at_rest));
    }
    return out;
}

// A pick: the method, its figure, what 0 gives and the other methods tied
// with it; then what to copy, the rows it stands for, what it was ranked
// by where not its usual figure, and the caveats that cover it.
std::string pick_lines(const Atlas& atlas, const char* what, const Pick& p, std::string (*figure)(const Method&),
                       const char* none, const std::string& beside = "") {
    if (p.method == nullptr) return verdict_line(what, std::string("none: ") + none);
    std::string first = marked_name(atlas, *p.method) + pick_marks(*p.method) + ", " + shown_figure(p, figure) +
                        "; 0 gives " + zero_text(*p.method);
    if (!p.ties.empty()) first += "; tied with " + joined_names(p.ties);
    if (!beside.empty()) first += "; " + beside;
    std::string out = verdict_line(what, first);
    out += state_lines(p);
    if (!p.copy.empty()) out += verdict_line("", "copy " + copy_text(p, figure));
    if (!p.twins.empty()) out += verdict_line("", "the same method: " + joined_names(p.twins));
    if (p.by_cycles) out += verdict_line("", "ranked by cycles~ (with the feedback addition): " + p.why_by_cycles);
    for (const std::string& caveat : row_caveats(atlas, *p.method)) out += verdict_line("", "caveat: " + caveat);
    return out;
}

// "pick 22.1x faster", "pick 0.80x (the loop is faster)", "as fast as the
// pick" where their intervals overlap.
std::string lead_text(const LoopBeside& l) {
    // No lead is known, so there is nothing to say. The tie is tested next, before the ratio, so a
    // loop whose interval overlaps the pick's is never called slower or faster.
    if (!l.pick_faster_by) return "";
    if (l.tied) return "as fast as the pick (intervals overlap)";
    // One decimal is enough from 1 up. Below 1 two are printed, since a lead of 0.97 would round
    // to "1.0x" and hide that the loop is ahead.
    if (*l.pick_faster_by >= 1) return formatted("pick %.1fx faster", *l.pick_faster_by);
    return formatted("pick %.2fx (the loop is faster)", *l.pick_faster_by);
}

// The compiler's loop beside the batch pick: its figure, what it became
// and how far behind the pick it is.
std::string loop_lines(const LoopBeside& l) {
    const Method& m = *l.loop;
    std::string text = m.name + " " + batch_text(m);
    if (!l.pick_faster_by) text += l.loop->missing().empty() ? "" : " " + not_run(m);
    else text += ", " + lead_text(l);
    // Beside the pick, but proved all the same where it was checked: one
    // not checked is said to be, never taken for wrong.
    if (m.missing().empty() && m.proof() != Proof::exact) text += std::string("; ") + proof_text(m.proof());
    std::string out = verdict_line((l.compiler + "'s loop:").c_str(), text);
    if (m.stats != nullptr && !m.stats->compiler.empty()) out += verdict_line("", printable(m.stats->compiler));
    return out;
}

// A method beside the level (GFNI's) that beats its pick: how much, and
// what it needs.
std::string beyond_lines(const Atlas& atlas, const Beyond& b, const Pick& level_pick,
                         std::string (*figure)(const Method&), bool lowest) {
    if (b.pick.method == nullptr) return "";
    std::string lead = "for code that also tests for " + features_text(b.needs);
    if (const std::optional<double> by = beyond_gain(b, level_pick, lowest)) {
        lead = formatted("%.2fx the level's pick, ", *by) + lead;
    }
    const std::string label = beyond_text(b.needs) + ":";
    return pick_lines(atlas, label.c_str(), b.pick, figure, "", lead);
}

// Where a method of one value on each element does more lanes per cycle
// than the vectors, or none of them runs: that method, and why.
std::string one_value_lines(const Atlas& atlas, const LevelVerdict& v) {
    if (v.one_value.pick.method == nullptr) return "";
    return pick_lines(atlas, "one value:", v.one_value.pick, batch_text, "", one_value_reason(v));
}

// A level of one value for lanes narrower than 32 bits has no rows of its
// own: each element is widened to a 32-bit value, whose verdict serves.
std::string narrow_values_line(const Atlas& atlas, const LevelVerdict& v) {
    for (const LevelVerdict& wide : atlas.verdict) {
        if (wide.level != v.level || wide.lane_bits != 32 || wide.throughput.method == nullptr) continue;
        return " none of " + std::to_string(v.lane_bits) + " bits: one 32-bit value at a time, each element widened (" +
               wide.throughput.method->name + ", " + batch_text(*wide.throughput.method) +
               " lanes/cycle: the 32-bit values' verdict)";
    }
    return " none: no exact method runs at this level";
}

std::string verdict_lines(const Atlas& atlas, const LevelVerdict& v) {
    std::string out = verdict_name(v) + ":";
    const bool beside = v.latency_beyond.pick.method != nullptr || v.throughput_beyond.pick.method != nullptr ||
                        v.one_value.pick.method != nullptr;
    if (v.lane_bits != 32 && v.latency.method == nullptr && v.throughput.method == nullptr && !beside) {
        if (v.level->scalar && v.lane_bits < 32) return wrapped(out + narrow_values_line(atlas, v), output_columns,
                                                               std::string(verdict_indent, ' '));
        return out + " none: no exact method runs at this level\n";
    }
    out += "\n";
    out += pick_lines(atlas, "lowest latency:", v.latency, net_text, "no exact method runs at this level");
    if (v.latency.method != nullptr && !v.latency.method->zero_defined()) {
        out += pick_lines(atlas, "0 defined:", v.latency_zero_defined, net_text,
                          "no exact method with one result for 0 runs at this level");
    }
    out += beyond_lines(atlas, v.latency_beyond, v.latency, net_text, true);
    out += pick_lines(atlas, "most lanes/cycle:", v.throughput, batch_text, "no exact method runs at this level");
    if (v.throughput.method != nullptr && !v.throughput.method->zero_defined()) {
        out += pick_lines(atlas, "0 defined:", v.throughput_zero_defined, batch_text,
                          "no exact method with one result for 0 runs at this level");
    }
    out += beyond_lines(atlas, v.throughput_beyond, v.throughput, batch_text, false);
    out += one_value_lines(atlas, v);
    for (const LoopBeside& l : v.loops) out += loop_lines(l);
    const auto note = [](const Pick& pick, const ZeroDiffers& differs, const char* what) {
        return wrapped(formatted("  note: %s 0 gives %s here and %s at %s: code that tests for 0 must "
                                 "follow the level",
                                 what, zero_text(*pick.method).c_str(), differs.gives.c_str(), differs.level->name),
                       output_columns, "        ");
    };
    const auto& latency = v.latency_zero_differs;
    const auto& throughput = v.throughput_zero_differs;
    if (latency && throughput && latency->level == throughput->level && latency->gives == throughput->gives &&
        zero_text(*v.latency.method) == zero_text(*v.throughput.method)) {
        out += note(v.latency, *latency, "for both,");
    } else {
        if (latency) out += note(v.latency, *latency, "for latency,");
        if (throughput) out += note(v.throughput, *throughput, "for lanes/cycle,");
    }
    return out;
}

std::string machine_line(const Atlas& atlas) {
    const Machine& m = atlas.stats.machine;
    // A core that could not be told is left out, rather than printed as an unknown name in
    // brackets.
    const bool known = !m.microarchitecture.empty() && m.microarchitecture != unknown_microarchitecture;
    const std::string core = known ? " (" + printable(m.microarchitecture) + ")" : "";
    // The vendor stands in where the record has no brand. The texts taken from the records pass
    // through printable(), as they may come from a file of another machine.
    return printable(m.brand.empty() ? m.vendor : m.brand) + core + ", timed " + printable(atlas.stats.run.date) +
           " (" + std::to_string(atlas.stats.run.rounds) + " rounds" +
           (atlas.stats.run.interrupted ? ", interrupted" : "") + "), checked " + printable(atlas.exactness.date);
}

// The methods of one lane width: each a row of figures and what its check
// found, or why it has none.
std::string methods_table(const Atlas& atlas, const AtlasView& view, unsigned lane_bits) {
    std::vector<std::string> marked;
    for (const Method& m : atlas.methods) {
        if (m.lane_bits() == lane_bits && view.shows(m)) marked.push_back(marked_name(atlas, m));
    }
    if (marked.empty()) return "";
    std::vector<const char*> names;
    for (const std::string& name : marked) names.push_back(name.c_str());
    const int w = column_width(names, 6);
    const int first_width = lane_bits == 64 ? 18 : lane_bits == 32 ? 10 : 11;
    const std::string top = top_bit_text(lane_bits);
    std::string out = width_heading(lane_bits) + ":\n";
    out += formatted("%-*s %11s %11s %10s %10s %*s %5s %6s\n", w, "method", "net~", "lanes/cycle", "wrong",
                     ("from " + top).c_str(), first_width, "first wrong", "gives", "0 gives");
    for (const Method& m : atlas.methods) {
        if (m.lane_bits() != lane_bits || !view.shows(m)) continue;
        const std::string absent = not_run(m);
        const std::string name = marked_name(atlas, m);
        if (!absent.empty()) {
            out += formatted("%-*s %11s  %s\n", w, name.c_str(), "", absent.c_str());
            continue;
        }
        const Columns c = columns(m);
        std::string line = formatted("%-*s ", w, name.c_str()) + right_aligned(c.net, 11) + " " +
                           right_aligned(c.lanes, 11) +
                           formatted(" %10s %10s %*s %5s %6s", c.wrong.c_str(), c.from.c_str(), first_width,
                                     c.first.c_str(), c.gives.c_str(), c.zero.c_str());
        out += trimmed_line(line);
        if (!c.note.empty()) out += wrapped("    (" + c.note + ")", output_columns, "     ");
        if (!c.first_lanes.empty()) {
            out += wrapped("    (" + c.first + " is wrong in " + c.first_lanes + " alone)", output_columns, "     ");
        }
        for (const std::string& fault : c.earlier) out += wrapped("    (" + fault + ")", output_columns, "     ");
    }
    return out;
}

// Explains the columns, then adds a line for each group of widths shown. `widths` must not be
// empty, as front() is read without a test; atlas_table() returns before this call if it is.
std::string methods_key(const std::vector<unsigned>& widths) {
    std::string out =
        "net~: core cycles per step without the feedback addition (the latency; bsr_latency_stats has\n"
        "  cycles~ and tput~); ±: the larger half of the 95% interval\n"
        "lanes/cycle: over a 4 KiB array in the L1 cache, loads, stores and loop included (array~);\n"
        "  marked * where the record has only tput~'s\n"
        "wrong: the nonzero inputs whose result is not the index of the highest set bit, and of them\n"
        "  those from the lane's top bit; 0 is counted apart\n";
    // Looks at the first width alone, which is enough when the widths are in rising order.
    if (widths.front() < 32) out += "  8-bit and 16-bit lanes: every input of the width, in every lane\n";
    if (std::find(widths.begin(), widths.end(), 32U) != widths.end()) out += "  32-bit lanes: all 2^32 inputs\n";
    if (std::find(widths.begin(), widths.end(), 64U) != widths.end()) {
        out += "  64-bit lanes: every input below 2^32 and the sweep beyond (docs/exactness.md): swept,\n"
               "  not all 2^64\n";
    }
    return out;
}

// Under a width's grid: what stands beside its picks. A method beside a
// level (GFNI's) that beats its pick, and a method of one value on each
// element that does more lanes per cycle than the vectors, each with the
// levels it does so at; and what a mark in the grid means.
std::string summary_beside(const Atlas& atlas, const std::vector<const LevelVerdict*>& shown) {
    AtLevels said;
    const auto first_word = [](const std::string& figure) { return figure.substr(0, figure.find(' ')); };
    bool one_lane = false;
    for (const LevelVerdict* v : shown) {
        for (const auto& [b, latency] : {std::pair{&v->latency_beyond, true}, std::pair{&v->throughput_beyond, false}}) {
            if (b->pick.method == nullptr) continue;
            const Method& m = *b->pick.method;
            said.add(beyond_text(b->needs) + ", beyond the levels: " + (latency ? "lowest latency " : "most lanes/cycle ") +
                         marked_name(atlas, m) + " " + first_word(latency ? net_text(m) : batch_text(m)),
                     *v->level);
        }
        if (v->one_value.pick.method != nullptr) {
            const Method& m = *v->one_value.pick.method;
            said.add("one value at a time, most lanes/cycle: " + marked_name(atlas, m) + " " + first_word(batch_text(m)),
                     *v->level);
        }
        for (const Pick* p : {&v->latency, &v->throughput}) one_lane = one_lane || (p->method != nullptr && tried_in_one_lane(*p->method));
    }
    std::string out = said.lines();
    if (one_lane) out += "  ?: tried in one lane of its register only (below)\n";
    return out;
}

// "`a`, `b`": the names as code; empty where there are none.
std::string code_names(const std::vector<const Method*>& methods) {
    std::string text;
    for (const Method* m : methods) text += (text.empty() ? "`" : ", `") + m->name + "`";
    return text;
}

// What stands beside the picks, as a list: methods beside the levels that
// beat their picks, methods of one value that stand for levels of vectors,
// and rows named but tried in one lane only.
std::string markdown_beside(const Atlas& atlas, const AtlasView& view) {
    std::string items;
    for (const LevelVerdict& v : atlas.verdict) {
        if (!view.shows(v.lane_bits) || !view.shows(*v.level)) continue;
        const std::string cell = verdict_name(v);
        using Figure = std::string (*)(const Method&);
        for (const auto& [b, what, figure] : {std::tuple{&v.latency_beyond, "lowest latency", Figure{net_text}},
                                              std::tuple{&v.throughput_beyond, "most lanes/cycle", Figure{batch_text}}}) {
            if (b->pick.method == nullptr) continue;
            items += "- " + cell + ", " + what + ": `" + marked_name(atlas, *b->pick.method) + "` " +
                     figure(*b->pick.method) + ", " + beyond_text(b->needs) + ", for code that also tests for it\n";
        }
        if (v.one_value.pick.method != nullptr) {
            items += "- " + cell + ", most lanes/cycle: `" + marked_name(atlas, *v.one_value.pick.method) + "` " +
                     batch_text(*v.one_value.pick.method) + ", " + one_value_reason(v) + "\n";
        }
    }
    std::string out = items.empty() ? "" : "\nBeside the picks:\n\n" + items;
    const std::vector<const Method*> one_lane = named_rows_tried_in_one_lane(atlas, view);
    if (!one_lane.empty()) out += "\n" + std::string(one_lane_lead) + code_names(one_lane) + "\n";
    return out;
}

// The verdicts of one lane width at the levels shown.
std::vector<const LevelVerdict*> verdicts_of_width(const Atlas& atlas, const AtlasView& view, unsigned lane_bits) {
    std::vector<const LevelVerdict*> shown;
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.lane_bits == lane_bits && view.shows(*v.level)) shown.push_back(&v);
    }
    return shown;
}

// A pick in the grid: its name, "?" where it was tried in one lane only,
// its figure without the interval, marked where not seen at rest, and the
// row that did better while the core was shared.
std::string grid_cell(const Atlas& atlas, const Pick& p, std::string (*figure)(const Method&)) {
    if (p.method == nullptr) return "-";
    const std::string text = p.by_cycles ? cycles_text(*p.method) : figure(*p.method);
    const bool shared = std::find(p.not_at_rest.begin(), p.not_at_rest.end(), p.method) != p.not_at_rest.end();
    return marked_name(atlas, *p.method) + (tried_in_one_lane(*p.method) ? "?" : "") + " " +
           text.substr(0, text.find(' ')) + (shared ? not_at_rest_mark : "") + (p.by_cycles ? " cycles~" : "") +
           (p.while_shared ? "; shared: " + p.while_shared->method->name : "");
}

// The grid's titles, each as wide as its column at least.
const GridLine& grid_titles() {
    static const GridLine titles{.level = "level", .latency = "lowest latency", .batch = "most lanes/cycle"};
    return titles;
}

std::size_t level_column_width(const std::vector<GridLine>& lines) {
    std::size_t width = grid_titles().level.size();
    for (const GridLine& line : lines) width = std::max(width, line.level.size());
    return width;
}

// A grid too wide to stand side by side: the latency picks, then the batch
// picks, each under its title; a pick too wide for its line wraps under
// itself.
std::string stacked_grid(const std::vector<GridLine>& lines) {
    const int w = static_cast<int>(level_column_width(lines));
    const std::string under_the_pick(static_cast<std::size_t>(w) + 4, ' ');
    std::string out;
    for (std::string GridLine::*cell : {&GridLine::latency, &GridLine::batch}) {
        out += formatted("  %-*s  %s\n", w, grid_titles().level.c_str(), (grid_titles().*cell).c_str());
        for (const GridLine& line : lines) {
            out += wrapped(formatted("  %-*s  %s", w, line.level.c_str(), (line.*cell).c_str()), output_columns,
                           under_the_pick);
        }
    }
    return out;
}

// The compilers whose loops stand beside the levels shown, in the order
// first met.
std::vector<std::string> loop_compilers(const std::vector<const LevelVerdict*>& shown) {
    std::vector<std::string> compilers;
    for (const LevelVerdict* v : shown) {
        for (const LoopBeside& l : v->loops) {
            if (std::find(compilers.begin(), compilers.end(), l.compiler) == compilers.end()) {
                compilers.push_back(l.compiler);
            }
        }
    }
    return compilers;
}

// A compiler's loop at a level: its lanes per cycle and how many times
// faster the batch pick is, "-" where it has none.
std::string loop_cell(const LevelVerdict& v, const std::string& compiler) {
    std::string text = "-";
    for (const LoopBeside& l : v.loops) {
        if (l.compiler != compiler || !l.loop->batch()) continue;
        text = formatted("%.2f", *l.loop->batch());
        if (l.tied) text += " (tied)";
        else if (l.pick_faster_by) text += formatted(" (%.1fx)", *l.pick_faster_by);
    }
    return text;
}

// Under a width's grid, each compiler's loop at its levels, a column each.
std::string loops_grid(const std::vector<const LevelVerdict*>& shown, const std::vector<GridLine>& lines) {
    const std::vector<std::string> compilers = loop_compilers(shown);
    if (compilers.empty()) return "";
    const int w = static_cast<int>(level_column_width(lines));
    std::string head = formatted("  %-*s", w, "level");
    for (const std::string& compiler : compilers) head += formatted("  %-22s", (compiler + "'s loop").c_str());
    std::string out = "the compilers' own loops, lanes per cycle (the batch pick's lead):\n" + trimmed_line(head);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::string line = formatted("  %-*s", w, lines[i].level.c_str());
        for (const std::string& compiler : compilers) line += formatted("  %-22s", loop_cell(*shown[i], compiler).c_str());
        out += trimmed_line(line);
    }
    return out;
}

// One lane width's picks, a line per level: the latency pick with its
// net~ and the batch pick with its lanes per cycle; what stands beside
// them; the compilers' loops.
std::string summary(const Atlas& atlas, const AtlasView& view, unsigned lane_bits) {
    const std::vector<const LevelVerdict*> shown = verdicts_of_width(atlas, view, lane_bits);
    if (shown.empty()) return "";
    std::vector<GridLine> lines;
    for (const LevelVerdict* v : shown) {
        lines.push_back({.level = grid_level(*v->level),
                         .latency = grid_cell(atlas, v->latency, net_text),
                         .batch = grid_cell(atlas, v->throughput, batch_text)});
    }
    return width_heading(lane_bits) + ", the method to use (details and ties above):\n" + picks_grid(lines) +
           summary_beside(atlas, shown) + loops_grid(shown, lines);
}

// A method of one lane width as a row of the markdown table: its figures
// and what its check found, or what it needs to run.
std::string markdown_method_row(const Atlas& atlas, const Method& m) {
    const std::string name = "| `" + marked_name(atlas, m) + "` | ";
    const std::string absent = not_run(m);
    if (!absent.empty()) return name + absent + " | | | | | |\n";
    const Columns c = columns(m);
    std::string below = c.wrong;
    if (m.checked() && c.note.empty()) below = std::to_string(m.exactness->check.wrong.below_top_bit);
    if (!c.note.empty()) below += " (" + c.note + ")";
    std::string first = c.first == "-" || c.first.empty() ? c.first : c.first + " gives " + c.gives;
    if (!c.first_lanes.empty()) first += " in " + c.first_lanes;
    for (const std::string& fault : c.earlier) first += "; " + fault;
    return name + c.net + " | " + c.lanes + " | " + below + " | " + c.from + " | " + first + " | " + c.zero + " |\n";
}

std::string markdown_methods(const Atlas& atlas, const AtlasView& view, unsigned lane_bits) {
    const std::string top = top_bit_text(lane_bits);
    std::string out = "| method | net~ | lanes/cycle | wrong < " + top + " | wrong >= " + top +
                      " | first wrong | 0 gives |\n|---|---|---|---|---|---|---|\n";
    for (const Method& m : atlas.methods) {
        if (m.lane_bits() == lane_bits && view.shows(m)) out += markdown_method_row(atlas, m);
    }
    return out;
}

// A pick in a markdown cell: the method and, in brackets, what 0 gives,
// what it was ranked by, how it differs by state, what to copy and how
// many rows it stands for; then its figure, where `figure` is given.
std::string markdown_pick(const Atlas& atlas, const Pick& p, std::string (*figure)(const Method&)) {
    std::string text = "`" + marked_name(atlas, *p.method) + "`" + pick_marks(*p.method) + " (0 gives " +
                       zero_text(*p.method);
    if (p.by_cycles) text += "; ranked by cycles~: " + p.why_by_cycles;
    if (p.while_shared) text += "; at rest; while shared: `" + p.while_shared->method->name + "`";
    if (!p.not_at_rest.empty()) text += "; not seen at rest: " + joined_names(p.not_at_rest);
    for (const Pick::Copy& c : p.copy) text += "; copy `" + c.function + "`";
    if (!p.twins.empty()) text += "; the same: " + std::to_string(p.twins.size()) + (p.twins.size() == 1 ? " row" : " rows");
    return text + ")" + (figure == nullptr ? "" : " " + figure(*p.method));
}

// A pick's three cells: the pick (and the best whose result for 0 is one
// value, where its own varies), its figure and the methods tied with it.
std::string markdown_cells(const Atlas& atlas, const Pick& p, const Pick& zero_defined,
                           std::string (*figure)(const Method&)) {
    if (p.method == nullptr) return "none | - | -";
    std::string text = markdown_pick(atlas, p, nullptr);
    if (!p.method->zero_defined()) {
        text += zero_defined.method == nullptr ? "; 0 defined: none" : "; 0 defined: " + markdown_pick(atlas, zero_defined, figure);
    }
    const std::string ties = code_names(p.ties);
    return text + " | " + shown_figure(p, figure) + " | " + (ties.empty() ? "-" : ties);
}

// A lane width's picks, a row per level.
std::string markdown_picks(const Atlas& atlas, const AtlasView& view, unsigned lane_bits) {
    std::string out = "\n| level | lowest latency | net~ | tied | most lanes/cycle | lanes/cycle | tied |\n"
                      "|---|---|---|---|---|---|---|\n";
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.lane_bits != lane_bits || !view.shows(*v.level)) continue;
        out += "| " + verdict_name(v) + " | " + markdown_cells(atlas, v.latency, v.latency_zero_defined, net_text) +
               " | " + markdown_cells(atlas, v.throughput, v.throughput_zero_defined, batch_text) + " |\n";
    }
    return out;
}

// The picks whose result for 0 differs from another level's pick, a line each.
std::string markdown_zero_notes(const Atlas& atlas, const AtlasView& view) {
    std::string notes;
    for (const LevelVerdict& v : atlas.verdict) {
        if (!view.shows(v.lane_bits) || !view.shows(*v.level)) continue;
        for (const auto& [differs, pick, what] :
             {std::tuple{&v.latency_zero_differs, &v.latency, "lowest latency"},
              std::tuple{&v.throughput_zero_differs, &v.throughput, "most lanes/cycle"}}) {
            if (!*differs) continue;
            notes += "- " + verdict_name(v) + ", " + what + ": 0 gives " + zero_text(*pick->method) + ", at " +
                     (*differs)->level->name + " " + (*differs)->gives + "\n";
        }
    }
    return notes.empty() ? "" : "\nWhat 0 gives changes with the level:\n\n" + notes;
}

// What the records say beside their figures, and the caveat mark's meaning.
std::string markdown_record_notes(const Atlas& atlas) {
    const std::vector<std::string> said = record_notes(atlas);
    if (said.empty()) return "";
    std::string out = "\nOf the records:\n\n";
    for (const std::string& note : said) out += "- " + note + "\n";
    return out + "\n`" + std::string(caveat_mark) + "`: a row that a caveat covers\n";
}

// What the records say beside their figures, under the table; a caveat
// mark's meaning where a row carries one.
std::string notes_text(const Atlas& atlas) {
    std::string out;
    for (const std::string& note : record_notes(atlas)) out += wrapped(note, output_columns, "  ");
    const bool marked = std::any_of(atlas.methods.begin(), atlas.methods.end(),
                                    [&](const Method& m) { return !row_caveats(atlas, m).empty(); });
    if (marked) out += std::string(caveat_mark) + ": a row that a caveat above covers\n";
    // The blank line before the notes is part of the text, so the caller can add the result
    // without testing whether there are notes.
    return out.empty() ? out : "\n" + out;
}

}  // namespace

// timed() has to be asked before stats is read, here and in net_text(), as a method can be without
// a timing.
std::string cycles_text(const Method& m) {
    return m.timed() ? with_interval(m.stats->cycles, m.stats->cycles_ci) : "-";
}

std::string verdict_line(const char* label, const std::string& text) {
    // Two blanks, a label padded to 17 and one more blank make 20 columns, which is
    // verdict_indent. A change to one needs the same change to the other, or wrapped lines no
    // longer start under the text.
    return wrapped(formatted("  %-17s ", label) + text, output_columns, std::string(verdict_indent, ' '));
}

std::string net_text(const Method& m) {
    return m.timed() ? with_interval(m.stats->net, m.stats->net_ci) : "-";
}

// May print a figure that did not come from the array; columns() marks that with a star.
// lanes_text() below prints another figure, lanes_per_cycle(), with its own interval.
std::string batch_text(const Method& m) {
    const std::optional<double> lanes = m.batch();
    return lanes ? with_interval(*lanes, m.batch_interval()) : "-";
}

std::string lanes_text(const Method& m) {
    const std::optional<double> lanes = m.lanes_per_cycle();
    if (!lanes) return "-";
    const std::optional<Interval> interval = m.lanes_interval();
    return with_interval(*lanes, interval);
}

std::string verdict_name(const Level& level, unsigned lane_bits) {
    return verdict_kind(level, lane_bits) + ", " + level.name;
}

std::string grid_level(const Level& level) { return std::string(level.scalar ? "one value, " : "vectors, ") + level.name; }

std::string picks_grid(const std::vector<GridLine>& lines) {
    const GridLine& titles = grid_titles();
    std::size_t latency_width = titles.latency.size(), batch_width = titles.batch.size();
    for (const GridLine& line : lines) {
        latency_width = std::max(latency_width, line.latency.size());
        batch_width = std::max(batch_width, line.batch.size());
    }
    const std::size_t level_width = level_column_width(lines);
    if (2 + level_width + 2 + latency_width + 2 + batch_width > output_columns) return stacked_grid(lines);
    const auto row = [&](const GridLine& line) {
        return trimmed_line(formatted("  %-*s  %-*s  %s", static_cast<int>(level_width), line.level.c_str(),
                                      static_cast<int>(latency_width), line.latency.c_str(), line.batch.c_str()));
    };
    std::string out = row(titles);
    for (const GridLine& line : lines) out += row(line);
    return out;
}

void AtLevels::add(const std::string& what, const Level& level) {
    auto it = std::find_if(said_.begin(), said_.end(), [&](const auto& s) { return s.first == what; });
    if (it == said_.end()) it = said_.insert(said_.end(), {what, ""});
    it->second += (it->second.empty() ? "" : ", ") + std::string(level.name);
}

std::string AtLevels::lines() const {
    std::string out;
    for (const auto& [what, at] : said_) out += wrapped("  " + what + " (at " + at + ")", output_columns, "    ");
    return out;
}

std::string atlas_table(const Atlas& atlas, const AtlasView& view) {
    const std::vector<unsigned> widths = view.widths(lane_widths_of(atlas.exactness));
    if (widths.empty()) return "none: the records have no rows of the lane widths asked for\nmachine: " +
                               machine_line(atlas) + "\n";
    std::string out;
    for (unsigned lane_bits : widths) {
        const std::string table = methods_table(atlas, view, lane_bits);
        if (!table.empty()) out += (out.empty() ? "" : "\n") + table;
    }
    out += methods_key(widths) + "\n";
    out += "The method to use at each level this machine runs, among those right for every nonzero\n"
           "input, by the figures of the core at rest. A method is named once, by the first of its rows\n"
           "that tie with the best one (its hand-written and bitscan.h rows, its widths); tied: other\n"
           "methods within 0.5% of it in the same rounds at rest; by state: where another method did\n"
           "better while the core was shared; 0 defined: where 0 gives varies, the best method whose\n"
           "result for 0 is one value.\n";
    bool any = false;
    for (const LevelVerdict& v : atlas.verdict) {
        if (!view.shows(v.lane_bits) || !view.shows(*v.level)) continue;
        out += verdict_lines(atlas, v);
        any = true;
    }
    if (!any) out += "  none: the machine runs none of the levels asked for\n";
    for (unsigned lane_bits : widths) {
        const std::string grid = summary(atlas, view, lane_bits);
        if (!grid.empty()) out += "\n" + grid;
    }
    const std::string dispatchers = dispatcher_lines(atlas.stats.rows, widths);
    if (!dispatchers.empty()) out += "\n" + dispatchers;
    const std::vector<const Method*> one_lane = named_rows_tried_in_one_lane(atlas, view);
    if (!one_lane.empty()) {
        std::vector<std::string> names;
        for (const Method* m : one_lane) names.push_back(m->name);
        out += "\n" + wrapped(one_lane_lead + joined(names) + "; a run of bsr_atlas on the machine tries every row "
                                                  "it names in every lane (a pass per lane)",
                               output_columns, "  ");
    } else if (!atlas.verdict.empty()) {
        out += "\nevery row named was tried with each input in every lane of its register\n";
    }
    out += notes_text(atlas);
    out += wrapped("machine: " + machine_line(atlas), output_columns, "         ");
    return out;
}

std::string atlas_markdown(const Atlas& atlas, const AtlasView& view) {
    std::string out = "**" + machine_line(atlas) + "**\n";
    for (unsigned lane_bits : view.widths(lane_widths_of(atlas.exactness))) {
        out += "\n### " + width_heading(lane_bits) + "\n\n";
        out += markdown_methods(atlas, view, lane_bits);
        out += markdown_picks(atlas, view, lane_bits);
    }
    out += markdown_zero_notes(atlas, view);
    out += markdown_beside(atlas, view);
    out += markdown_record_notes(atlas);
    return out;
}
