#include "atlas_report.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "record.h"
#include "text.h"

namespace {

// The joined columns of a method, each as text.
struct Columns {
    std::string cycles, net, tput, lanes, below, from, first, gives, zero;
};

Columns columns(const Method& m) {
    Columns c{"-", "-", "-", "-", "-", "-", "-", "-", "-"};
    if (m.timed()) {
        c.cycles = with_interval(m.stats->cycles, m.stats->cycles_ci);
        c.net = net_text(m);
    }
    if (m.stats != nullptr && m.stats->throughput_measured) {
        c.tput = with_interval(m.stats->tput, m.stats->tput_ci);
        c.lanes = lanes_text(m);
    }
    if (m.crashed()) {
        c.below = "crashed";
        c.from = "(" + crash_text(*m.exactness->check.crashed) + ")";
        c.from.resize(std::max<std::size_t>(c.from.size(), 13), ' ');
        c.first = c.gives = c.zero = "";
    } else if (m.checked()) {
        const RowCheck& check = m.exactness->check;
        c.below = std::to_string(check.wrong.below_2_31);
        c.from = std::to_string(check.wrong.from_2_31);
        if (check.first) {
            c.first = formatted("0x%08X", check.first->x);
            c.gives = lane_text(check.first->gives);
        }
        c.zero = zero_text(m);
    }
    return c;
}

std::string not_run(const Method& m) {
    return m.missing().empty() ? "" : "n/a  (needs " + m.missing() + ")";
}

std::string kind(const Level& level) { return level.scalar ? "one value" : "vectors"; }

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
    std::string out = formatted("  %-17s %s, %s; 0 gives %s", what, p.method->name.c_str(),
                                figure(*p.method).c_str(), zero_text(*p.method).c_str());
    if (!p.ties.empty()) out += "; tied with " + joined(p.ties);
    out += "\n";
    if (!p.copy.empty()) out += formatted("  %-17s copy %s\n", "", copy_text(p, figure).c_str());
    if (!p.twins.empty()) out += formatted("  %-17s the same method: %s\n", "", joined(p.twins).c_str());
    return out;
}

std::string verdict_lines(const LevelVerdict& v) {
    std::string out = kind(*v.level) + ", " + v.level->name + ":\n";
    out += pick_lines("lowest latency:", v.latency, net_text, "no exact method runs at this level");
    if (v.latency.method != nullptr && !v.latency.method->zero_defined()) {
        out += pick_lines("0 defined:", v.latency_zero_defined, net_text,
                          "no exact method with one result for 0 runs at this level");
    }
    out += pick_lines("most lanes/cycle:", v.throughput, lanes_text, "no exact method runs at this level");
    if (v.throughput.method != nullptr && !v.throughput.method->zero_defined()) {
        out += pick_lines("0 defined:", v.throughput_zero_defined, lanes_text,
                          "no exact method with one result for 0 runs at this level");
    }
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

std::string lanes_text(const Method& m) {
    const std::optional<double> lanes = m.lanes_per_cycle();
    if (!lanes) return "-";
    const std::optional<Interval> interval = m.lanes_interval();
    return with_interval(*lanes, interval);
}

std::string atlas_table(const Atlas& atlas) {
    std::vector<const char*> names;
    for (const Method& m : atlas.methods) names.push_back(m.name.c_str());
    const int w = column_width(names);
    std::string out = formatted("%-*s %13s %13s %12s %13s %12s %13s %11s %6s %7s\n", w, "method",
                                "cycles~", "net~", "tput~", "lanes/cycle", "wrong < 2^31",
                                "wrong >= 2^31", "first wrong", "gives", "0 gives");
    for (const Method& m : atlas.methods) {
        const std::string absent = not_run(m);
        if (!absent.empty()) {
            out += formatted("%-*s %13s  %s\n", w, m.name.c_str(), "", absent.c_str());
            continue;
        }
        const Columns c = columns(m);
        out += formatted("%-*s %13s %13s %12s %13s %12s %13s %11s %6s %7s\n", w, m.name.c_str(),
                         c.cycles.c_str(), c.net.c_str(), c.tput.c_str(), c.lanes.c_str(),
                         c.below.c_str(), c.from.c_str(), c.first.c_str(), c.gives.c_str(),
                         c.zero.c_str());
    }
    out += "cycles~, net~, tput~: core cycles per step (net~ without the feedback addition;\n"
           "  tput~ on independent chains); ±: the larger half of the 95% interval\n"
           "wrong: the inputs among 1 to 2^31 - 1 and from 2^31 whose result is not the\n"
           "  index of the highest set bit, of all 2^32; 0 is counted apart\n\n";
    out += "The method to use at each level this machine runs, among those right for\n"
           "every nonzero input. A method is named once, by the first of its rows whose\n"
           "interval overlaps the best one's (its hand-written and bitscan.h rows, its\n"
           "widths); tied: other methods whose intervals overlap it; 0 defined: where\n"
           "0 gives varies, the best method whose result for 0 is one value.\n";
    for (const LevelVerdict& v : atlas.verdict) out += verdict_lines(v);
    if (atlas.verdict.empty()) out += "  none: the record does not say which extensions the machine runs\n";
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
            std::string text = "`" + p.method->name + "` (0 gives " + zero_text(*p.method);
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
        out += "| " + kind(*v.level) + ", " + v.level->name + " | " +
               cell(v.latency, v.latency_zero_defined, net_text) + " | " +
               cell(v.throughput, v.throughput_zero_defined, lanes_text) + " |\n";
    }
    std::string notes;
    for (const LevelVerdict& v : atlas.verdict) {
        for (const auto& [differs, pick, what] :
             {std::tuple{&v.latency_zero_differs, &v.latency, "lowest latency"},
              std::tuple{&v.throughput_zero_differs, &v.throughput, "most lanes/cycle"}}) {
            if (!*differs) continue;
            notes += "- " + kind(*v.level) + ", " + v.level->name + ", " + what + ": 0 gives " +
                     zero_text(*pick->method) + ", at " + (*differs)->level->name + " " +
                     (*differs)->gives + "\n";
        }
    }
    if (!notes.empty()) out += "\nWhat 0 gives changes with the level:\n\n" + notes;
    return out;
}
