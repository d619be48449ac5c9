#include "atlas_report.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "record.h"
#include "text.h"

namespace {

// The joined columns of a method, each as text.
struct Columns {
    std::string cycles, net, tput, lanes, array, below, from, first, gives, zero;
};

Columns columns(const Method& m) {
    Columns c{"-", "-", "-", "-", "-", "-", "-", "-", "-", "-"};
    if (m.timed()) {
        c.cycles = with_interval(m.stats->cycles, m.stats->cycles_ci);
        c.net = net_text(m);
    }
    if (m.stats != nullptr && m.stats->throughput_measured) {
        c.tput = with_interval(m.stats->tput, m.stats->tput_ci);
        c.lanes = lanes_text(m);
    }
    if (m.batch_in_array()) c.array = batch_text(m);
    if (m.not_checked()) {
        c.below = "not checked";
        c.from = "(" + *m.exactness->check.not_checked + ")";
    } else if (m.crashed()) {
        c.below = "crashed";
        c.from = "(" + crash_text(*m.exactness->check.crashed) + ")";
        c.from.resize(std::max<std::size_t>(c.from.size(), 13), ' ');
        c.first = c.gives = c.zero = "";
    } else if (m.checked()) {
        const RowCheck& check = m.exactness->check;
        c.below = std::to_string(check.wrong.below_top_bit);
        c.from = std::to_string(check.wrong.from_top_bit);
        if (check.first) {
            c.first = input_text(check.first->x, m.lane_bits());
            c.gives = lane_text(check.first->gives);
        }
        c.zero = zero_text(m);
    }
    return c;
}

std::string not_run(const Method& m) {
    return m.missing().empty() ? "" : "n/a  (needs " + m.missing() + ")";
}

// "one value", "vectors"; of 64 bits: "one 64-bit value", "64-bit lanes".
std::string kind(const LevelVerdict& v) {
    if (v.lane_bits == 32) return v.level->scalar ? "one value" : "vectors";
    const std::string bits = std::to_string(v.lane_bits) + "-bit";
    return v.level->scalar ? "one " + bits + " value" : bits + " lanes";
}

// A pick of a sweep of 64-bit inputs says so: it was not run on all.
std::string swept_mark(const Method& m) { return m.swept() ? " (swept)" : ""; }

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

std::string joined(const std::vector<const Method*>& methods) {
    std::vector<std::string> names;
    for (const Method* m : methods) names.push_back(m->name);
    return joined(names);
}

// "bsr::highest_bits_clamp_sse2 (bsr/bitscan.h)", with the figure of a
// function's row where it does not stand for the pick.
std::string copy_text(const Pick& p, std::string (*figure)(const Method&)) {
    std::vector<std::string> functions;
    for (const Pick::Copy& c : p.copy) {
        functions.push_back(c.stands_for_it ? c.function
                                            : c.function + " (" + figure(*c.row) + " as " + c.row->name + ")");
    }
    return joined(functions) + " from bsr/bitscan.h";
}

// A pick in two lines: the method, its figure, what 0 gives and the other
// methods tied with it; then what to copy and the rows it stands for.
std::string pick_lines(const char* what, const Pick& p, std::string (*figure)(const Method&),
                       const char* none) {
    if (p.method == nullptr) return formatted("  %-17s none: %s\n", what, none);
    std::string out = formatted("  %-17s %s%s, %s; 0 gives %s", what, p.method->name.c_str(),
                                swept_mark(*p.method).c_str(), figure(*p.method).c_str(),
                                zero_text(*p.method).c_str());
    if (!p.ties.empty()) out += "; tied with " + joined(p.ties);
    out += "\n";
    if (!p.copy.empty()) out += formatted("  %-17s copy %s\n", "", copy_text(p, figure).c_str());
    if (!p.twins.empty()) out += formatted("  %-17s the same method: %s\n", "", joined(p.twins).c_str());
    return out;
}

// "pick 22.1x faster", "pick 0.80x (the loop is faster)", "as fast as the
// pick" where their intervals overlap.
std::string lead_text(const LoopBeside& l) {
    if (!l.pick_faster_by) return "";
    if (l.tied) return "as fast as the pick (intervals overlap)";
    if (*l.pick_faster_by >= 1) return formatted("pick %.1fx faster", *l.pick_faster_by);
    return formatted("pick %.2fx (the loop is faster)", *l.pick_faster_by);
}

// The compiler's loop beside the batch pick: its figure, what it became
// and how far behind the pick it is.
std::string loop_line(const LoopBeside& l) {
    const Method& m = *l.loop;
    std::string out = formatted("  %-17s %s %s", (l.compiler + "'s loop:").c_str(), m.name.c_str(),
                                batch_text(m).c_str());
    if (!l.pick_faster_by) out += l.loop->missing().empty() ? "" : " " + not_run(m);
    else out += ", " + lead_text(l);
    if (m.checked() && !m.exact()) out += "; wrong for some inputs";
    if (m.stats != nullptr && !m.stats->compiler.empty()) {
        out += "\n" + formatted("  %-17s ", "") + printable(m.stats->compiler);
    }
    return out + "\n";
}

std::string verdict_lines(const LevelVerdict& v) {
    std::string out = kind(v) + ", " + v.level->name + ":";
    if (v.lane_bits != 32 && v.latency.method == nullptr && v.throughput.method == nullptr) {
        return out + " none: no exact method runs at this level\n";
    }
    out += "\n";
    out += pick_lines("lowest latency:", v.latency, net_text, "no exact method runs at this level");
    if (v.latency.method != nullptr && !v.latency.method->zero_defined()) {
        out += pick_lines("0 defined:", v.latency_zero_defined, net_text,
                          "no exact method with one result for 0 runs at this level");
    }
    out += pick_lines("most lanes/cycle:", v.throughput, batch_text, "no exact method runs at this level");
    if (v.throughput.method != nullptr && !v.throughput.method->zero_defined()) {
        out += pick_lines("0 defined:", v.throughput_zero_defined, batch_text,
                          "no exact method with one result for 0 runs at this level");
    }
    for (const LoopBeside& l : v.loops) out += loop_line(l);
    const auto note = [](const Pick& pick, const ZeroDiffers& differs, const char* what) {
        return formatted("  note: %s 0 gives %s here and %s at %s: code that tests for 0 must "
                         "follow the level\n",
                         what, zero_text(*pick.method).c_str(), differs.gives.c_str(), differs.level->name);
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
    return printable(m.brand.empty() ? m.vendor : m.brand) + ", timed " + printable(atlas.stats.run.date) +
           " (" + std::to_string(atlas.stats.run.rounds) + " rounds" +
           (atlas.stats.run.interrupted ? ", interrupted" : "") + "), checked " +
           printable(atlas.exactness.date);
}

}  // namespace

std::string net_text(const Method& m) {
    return m.timed() ? with_interval(m.stats->net, m.stats->net_ci) : "-";
}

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

// A grid of the levels down and the lane widths across, under a title,
// each cell of a level's verdict at a width as `cell` writes it ("-" where
// there is none); a level with no verdict at any width is left out.
template <typename Cell>
std::string level_grid(const Atlas& atlas, const std::vector<unsigned>& widths, const char* title, Cell cell) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lines;
    for (const Level& level : levels()) {
        std::vector<std::string> cells;
        bool any = false;
        for (unsigned lane_bits : widths) {
            const auto v = std::find_if(atlas.verdict.begin(), atlas.verdict.end(), [&](const LevelVerdict& x) {
                return x.level == &level && x.lane_bits == lane_bits;
            });
            cells.push_back(v == atlas.verdict.end() ? "-" : cell(*v));
            any = any || v != atlas.verdict.end();
        }
        if (any) lines.emplace_back(std::string(level.scalar ? "one value, " : "vectors, ") + level.name, cells);
    }
    std::vector<std::size_t> width(widths.size() + 1, 0);
    for (const auto& [name, cells] : lines) {
        width[0] = std::max(width[0], name.size());
        for (std::size_t i = 0; i < cells.size(); ++i) width[i + 1] = std::max(width[i + 1], cells[i].size());
    }
    std::string out = std::string(title) + "\n";
    std::string head = formatted("  %-*s", static_cast<int>(width[0]), "level");
    for (std::size_t i = 0; i < widths.size(); ++i) {
        head += formatted("  %-*s", static_cast<int>(width[i + 1]), (std::to_string(widths[i]) + "-bit").c_str());
    }
    out += head.substr(0, head.find_last_not_of(' ') + 1) + "\n";
    for (const auto& [name, cells] : lines) {
        std::string line = formatted("  %-*s", static_cast<int>(width[0]), name.c_str());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += formatted("  %-*s", static_cast<int>(width[i + 1]), cells[i].c_str());
        }
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return out;
}

// The picks of each level, widths across: the latency pick with its
// net~, the batch pick with its lanes per cycle.
std::string compact_verdict(const Atlas& atlas, const std::vector<unsigned>& widths) {
    return level_grid(atlas, widths, "Per level and lane width, lowest latency (net~) / most lanes per cycle:",
                      [](const LevelVerdict& v) {
                          if (v.latency.method == nullptr && v.throughput.method == nullptr) return std::string("-");
                          const auto one = [](const Pick& p, std::string (*figure)(const Method&)) {
                              return p.method == nullptr ? std::string("-")
                                                         : p.method->name + " " + figure(*p.method) +
                                                               swept_mark(*p.method);
                          };
                          return one(v.latency, net_text) + " / " + one(v.throughput, batch_text);
                      });
}

// Is the compiler's loop good enough: of each compiler, its loop's lanes per
// cycle at the level and how many times faster the batch pick is.
std::string compiler_verdict(const Atlas& atlas, const std::vector<unsigned>& widths) {
    return level_grid(atlas, widths,
                      "The compiler's loop at each level, lanes per cycle over an array (the batch pick's lead):",
                      [](const LevelVerdict& v) {
                          std::string cell;
                          for (const LoopBeside& l : v.loops) {
                              const std::optional<double> lanes = l.loop->batch();
                              if (!lanes) continue;
                              cell += (cell.empty() ? "" : " / ") + l.compiler + formatted(" %.2f", *lanes);
                              if (l.tied) cell += " (tied)";
                              else if (l.pick_faster_by) cell += formatted(" (%.1fx)", *l.pick_faster_by);
                          }
                          return cell.empty() ? std::string("-") : cell;
                      });
}

std::string atlas_table(const Atlas& atlas) {
    std::vector<const char*> names;
    for (const Method& m : atlas.methods) names.push_back(m.name.c_str());
    const int w = column_width(names);
    const std::vector<unsigned> widths = lane_widths_of(atlas.exactness);
    std::string out;
    for (unsigned lane_bits : widths) {
        const std::string top = top_bit_text(lane_bits);
        const int first_width = lane_bits == 64 ? 18 : 11;
        if (!out.empty()) out += "\n";
        out += formatted("%-*s %13s %13s %12s %13s %13s %12s %13s %*s %6s %7s\n", w, "method", "cycles~", "net~",
                         "tput~", "lanes/cycle", "array~", ("wrong < " + top).c_str(), ("wrong >= " + top).c_str(),
                         first_width, "first wrong", "gives", "0 gives");
        for (const Method& m : atlas.methods) {
            if (m.lane_bits() != lane_bits) continue;
            const std::string absent = not_run(m);
            if (!absent.empty()) {
                out += formatted("%-*s %13s  %s\n", w, m.name.c_str(), "", absent.c_str());
                continue;
            }
            const Columns c = columns(m);
            out += formatted("%-*s %13s %13s %12s %13s %13s %12s %13s %*s %6s %7s\n", w, m.name.c_str(),
                             c.cycles.c_str(), c.net.c_str(), c.tput.c_str(), c.lanes.c_str(), c.array.c_str(),
                             c.below.c_str(),
                             c.from.c_str(), first_width, c.first.c_str(), c.gives.c_str(), c.zero.c_str());
        }
    }
    out += "cycles~, net~, tput~: core cycles per step (net~ without the feedback addition;\n"
           "  tput~ on independent chains); ±: the larger half of the 95% interval\n"
           "array~: lanes per cycle over a 4 KiB array in the L1 cache, loads, stores and\n"
           "  loop included; the batch pick ranks by it where it was timed\n"
           "wrong: the inputs among 1 to 2^31 - 1 and from 2^31 whose result is not the\n"
           "  index of the highest set bit, of all 2^32; 0 is counted apart\n";
    if (widths.front() < 32) out += "  8-bit and 16-bit lanes: every input of the width, in every lane\n";
    if (std::find(widths.begin(), widths.end(), 64U) != widths.end()) {
        out += "  64-bit lanes: below 2^63 and from it, of every input below 2^32 and the\n"
               "  sweep beyond (the README's \"The 64-bit sweep\"): swept, not all 2^64\n";
    }
    out += "\n";
    out += "The method to use at each level this machine runs, among those right for\n"
           "every nonzero input. A method is named once, by the first of its rows whose\n"
           "interval overlaps the best one's (its hand-written and bitscan.h rows, its\n"
           "widths); tied: other methods whose intervals overlap it; 0 defined: where\n"
           "0 gives varies, the best method whose result for 0 is one value.\n";
    for (const LevelVerdict& v : atlas.verdict) out += verdict_lines(v);
    if (atlas.verdict.empty()) out += "  none: the record does not say which extensions the machine runs\n";
    if (widths.size() > 1) out += "\n" + compact_verdict(atlas, widths);
    const bool loops = std::any_of(atlas.verdict.begin(), atlas.verdict.end(),
                                   [](const LevelVerdict& v) { return !v.loops.empty(); });
    if (loops) out += "\n" + compiler_verdict(atlas, widths);
    out += "machine: " + machine_line(atlas) + "\n";
    return out;
}

std::string atlas_markdown(const Atlas& atlas) {
    std::string out = "**" + machine_line(atlas) + "**\n\n";
    out += "| method | cycles~ | net~ | tput~ | lanes/cycle | wrong < 2^31 | wrong >= 2^31 | first wrong | 0 gives |\n"
           "|---|---|---|---|---|---|---|---|---|\n";
    for (const Method& m : atlas.methods) {
        const std::string absent = not_run(m);
        if (!absent.empty()) {
            out += "| `" + m.name + "` | " + absent + " | | | | | | | |\n";
            continue;
        }
        const Columns c = columns(m);
        const std::string first = c.first == "-" ? "-" : c.first + " gives " + c.gives;
        out += "| `" + m.name + "` | " + c.cycles + " | " + c.net + " | " + c.tput + " | " +
               c.lanes + " | " + c.below + " | " + c.from + " | " + first + " | " + c.zero + " |\n";
    }
    out += "\n| level | lowest latency | net~ | tied | most lanes/cycle | lanes/cycle | tied |\n"
           "|---|---|---|---|---|---|---|\n";
    const auto names = [](const std::vector<const Method*>& methods) {
        std::string text;
        for (const Method* m : methods) text += (text.empty() ? "`" : ", `") + m->name + "`";
        return text.empty() ? std::string("-") : text;
    };
    for (const LevelVerdict& v : atlas.verdict) {
        const auto method = [](const Pick& p, std::string (*figure)(const Method&)) {
            std::string text = "`" + p.method->name + "`" + swept_mark(*p.method) + " (0 gives " + zero_text(*p.method);
            for (const Pick::Copy& c : p.copy) text += "; copy `" + c.function + "`";
            if (!p.twins.empty()) text += "; the same: " + std::to_string(p.twins.size()) + " rows";
            return text + ")" + (figure == nullptr ? "" : " " + figure(*p.method));
        };
        const auto cell = [&](const Pick& p, const Pick& zero_defined, std::string (*figure)(const Method&)) {
            if (p.method == nullptr) return std::string("none | - | -");
            std::string text = method(p, nullptr);
            if (!p.method->zero_defined()) {
                text += zero_defined.method == nullptr ? "; 0 defined: none"
                                                       : "; 0 defined: " + method(zero_defined, figure);
            }
            return text + " | " + figure(*p.method) + " | " + names(p.ties);
        };
        out += "| " + kind(v) + ", " + v.level->name + " | " +
               cell(v.latency, v.latency_zero_defined, net_text) + " | " +
               cell(v.throughput, v.throughput_zero_defined, lanes_text) + " |\n";
    }
    std::string notes;
    for (const LevelVerdict& v : atlas.verdict) {
        for (const auto& [differs, pick, what] :
             {std::tuple{&v.latency_zero_differs, &v.latency, "lowest latency"},
              std::tuple{&v.throughput_zero_differs, &v.throughput, "most lanes/cycle"}}) {
            if (!*differs) continue;
            notes += "- " + kind(v) + ", " + v.level->name + ", " + what + ": 0 gives " +
                     zero_text(*pick->method) + ", at " + (*differs)->level->name + " " +
                     (*differs)->gives + "\n";
        }
    }
    if (!notes.empty()) out += "\nWhat 0 gives changes with the level:\n\n" + notes;
    return out;
}
