#include "stats_compare.h"

#include <unordered_map>
#include <vector>

#include "record.h"
#include "text.h"

namespace {

using ordered = nlohmann::ordered_json;

// One figure of a row on both sides.
struct Change {
    std::optional<double> old_value, new_value;
    std::optional<Interval> old_ci, new_ci;

    bool both() const { return old_value && new_value; }
    // A ratio only of positive figures: a net of 0 or less has none.
    bool has_ratio() const { return both() && *old_value > 0 && *new_value > 0; }
    double ratio() const { return *new_value / *old_value; }
    // "noise" where the intervals overlap, "faster" or "slower" where they
    // do not (fewer cycles are faster), "unknown" without them.
    std::string verdict() const {
        if (!both()) return "";
        if (!old_ci || !new_ci) return "unknown";
        if (old_ci->overlaps(*new_ci)) return "noise";
        return *new_value < *old_value ? "faster" : "slower";
    }
};

struct Compared {
    std::string name;
    const RowStats* old_row;
    const RowStats* new_row;
    Change cycles, net, tput;
    std::string note;  // only on one side, or not run on one side
};

Change change_of(const RowStats* a, const RowStats* b, double RowStats::*value,
                 std::optional<Interval> RowStats::*ci, bool RowStats::*measured) {
    Change c;
    if (a != nullptr && a->*measured) c.old_value = a->*value, c.old_ci = a->*ci;
    if (b != nullptr && b->*measured) c.new_value = b->*value, c.new_ci = b->*ci;
    return c;
}

// Every row of either side, the old ones in their order, then the new ones
// the old lack; matched through a hash of the names, so in linear time.
std::vector<Compared> compare(const StatsRecord& a, const StatsRecord& b) {
    std::unordered_map<std::string, const RowStats*> in_new;
    for (const RowStats& row : b.rows) in_new.emplace(row.name, &row);
    std::unordered_map<std::string, const RowStats*> in_old;
    std::vector<Compared> rows;
    const auto add = [&](const std::string& name, const RowStats* o, const RowStats* n) {
        Compared c{name, o, n, change_of(o, n, &RowStats::cycles, &RowStats::cycles_ci, &RowStats::measured),
                   change_of(o, n, &RowStats::net, &RowStats::net_ci, &RowStats::measured),
                   change_of(o, n, &RowStats::tput, &RowStats::tput_ci, &RowStats::throughput_measured),
                   ""};
        if (o == nullptr) c.note = "only in new";
        else if (n == nullptr) c.note = "only in old";
        else if (!o->missing.empty() && n->missing.empty()) c.note = "n/a in old (needs " + o->missing + ")";
        else if (o->missing.empty() && !n->missing.empty()) c.note = "n/a in new (needs " + n->missing + ")";
        else if (!o->missing.empty()) c.note = "n/a in both";
        rows.push_back(c);
    };
    for (const RowStats& row : a.rows) {
        in_old.emplace(row.name, &row);
        const auto found = in_new.find(row.name);
        add(row.name, &row, found == in_new.end() ? nullptr : found->second);
    }
    for (const RowStats& row : b.rows) {
        if (in_old.count(row.name) == 0) add(row.name, nullptr, &row);
    }
    return rows;
}

ComparedSide side_of(const StatsRecord& r) { return {r.machine, r.run.date, r.version}; }

std::vector<Difference> differences(const StatsRecord& a, const StatsRecord& b) {
    std::vector<Difference> d = head_differences(a.machine, a.version, b.machine, b.version);
    if (a.run.repeat != b.run.repeat) {
        d.push_back({"repeat", std::to_string(a.run.repeat), std::to_string(b.run.repeat)});
    }
    if (measure_name(a.run.measure) != std::string(measure_name(b.run.measure))) {
        d.push_back({"measure", measure_name(a.run.measure), measure_name(b.run.measure)});
    }
    return d;
}

std::string number(const std::optional<double>& value) {
    return value ? formatted("%.2f", *value) : "-";
}

std::string ratio(const Change& c) { return c.has_ratio() ? formatted("%.2f", c.ratio()) : "-"; }

std::string as_table(const StatsRecord& a, const StatsRecord& b) {
    std::string out = comparison_head(side_of(a), side_of(b), differences(a, b));
    const std::vector<Compared> rows = compare(a, b);
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    // Each figure is a group of four columns: old, new, new/old, verdict.
    std::string figures = formatted("%-*s", w, ""), columns = formatted("%-*s", w, "row");
    for (const char* figure : {"cycles~", "net~", "tput~"}) {
        figures += formatted(" %22s %-7s", figure, "");
        columns += formatted(" %6s %6s %7s %-7s", "old", "new", "new/old", "");
    }
    for (std::string* line : {&figures, &columns}) {
        while (line->back() == ' ') line->pop_back();
        out += *line + "\n";
    }
    for (const Compared& c : rows) {
        std::string line = formatted("%-*s", w, c.name.c_str());
        for (const Change* ch : {&c.cycles, &c.net, &c.tput}) {
            line += formatted(" %6s %6s %7s %-7s", number(ch->old_value).c_str(),
                              number(ch->new_value).c_str(), ratio(*ch).c_str(),
                              ch->verdict().c_str());
        }
        if (!c.note.empty()) line += " " + c.note;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    out += "new/old: the ratio of the figures; noise where their 95% intervals overlap,\n"
           "faster or slower where they do not, unknown where a record has none\n";
    return out;
}

std::string as_csv(const StatsRecord& a, const StatsRecord& b) {
    std::string out =
        "row,old_cycles,new_cycles,cycles_ratio,cycles_change,old_net,new_net,net_ratio,"
        "net_change,old_tput,new_tput,tput_ratio,tput_change,note\n";
    const auto csv_number = [](const std::optional<double>& v) {
        return v ? formatted("%.3f", *v) : std::string();
    };
    for (const Compared& c : compare(a, b)) {
        out += c.name;
        for (const Change* ch : {&c.cycles, &c.net, &c.tput}) {
            out += "," + csv_number(ch->old_value) + "," + csv_number(ch->new_value) + "," +
                   (ch->has_ratio() ? formatted("%.3f", ch->ratio()) : "") + "," + ch->verdict();
        }
        out += "," + c.note + "\n";
    }
    return out;
}

ordered as_json(const StatsRecord& a, const StatsRecord& b) {
    ordered out = comparison_json(side_of(a), side_of(b), differences(a, b));
    const auto figure = [](const Change& ch) {
        return ordered{{"old", ch.old_value ? ordered(*ch.old_value) : nullptr},
                       {"new", ch.new_value ? ordered(*ch.new_value) : nullptr},
                       {"ratio", ch.has_ratio() ? ordered(ch.ratio()) : nullptr},
                       {"change", ch.both() ? ordered(ch.verdict()) : nullptr}};
    };
    for (const Compared& c : compare(a, b)) {
        out["rows"].push_back({{"row", c.name},
                               {"cycles", figure(c.cycles)},
                               {"net", figure(c.net)},
                               {"tput", figure(c.tput)},
                               {"note", c.note.empty() ? nullptr : ordered(c.note)}});
    }
    return out;
}

}  // namespace

std::string format_comparison(const StatsRecord& old_record, const StatsRecord& new_record,
                              OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(old_record, new_record);
        case OutputFormat::json: return as_json(old_record, new_record).dump(2) + "\n";
        default: return as_table(old_record, new_record);
    }
}
