#include "atlas_report.h"

#include <algorithm>
#include <cmath>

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
    if (m.checked()) {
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

std::string pick_line(const char* what, const Pick& p, std::string (*figure)(const Method&)) {
    if (p.method == nullptr) return formatted("  %-17s none: no exact method runs at this level\n", what);
    std::string ties;
    for (const Method* t : p.ties) ties += (ties.empty() ? "" : ", ") + t->name;
    return formatted("  %-17s %s, %s; 0 gives %s%s\n", what, p.method->name.c_str(),
                     figure(*p.method).c_str(), zero_text(*p.method).c_str(),
                     ties.empty() ? "" : ("; tied with " + ties).c_str());
}

std::string kind(const Level& level) { return level.scalar ? "one value" : "vectors"; }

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

std::string zero_text(const Method& m) {
    return m.checked() ? zero_text(m.exactness->check, "-") : "-";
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
           "every nonzero input; tied: intervals that overlap the winner's.\n";
    for (const LevelVerdict& v : atlas.verdict) {
        out += kind(*v.level) + ", " + v.level->name + ":\n";
        out += pick_line("lowest latency:", v.latency, net_text);
        out += pick_line("most lanes/cycle:", v.throughput, lanes_text);
    }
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
        const auto cell = [&](const Pick& p, std::string (*figure)(const Method&)) {
            if (p.method == nullptr) return std::string("none | - | -");
            return "`" + p.method->name + "` (0 gives " + zero_text(*p.method) + ") | " +
                   figure(*p.method) + " | " + names(p.ties);
        };
        out += "| " + kind(*v.level) + ", " + v.level->name + " | " + cell(v.latency, net_text) +
               " | " + cell(v.throughput, lanes_text) + " |\n";
    }
    return out;
}
