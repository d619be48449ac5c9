#include "stats_compare.h"

#include <vector>

#include "stats_comparison.h"
#include "text.h"

using namespace stats_comparison;

namespace {

std::string number(const std::optional<double>& value) {
    return value ? formatted("%.2f", *value) : "-";
}

std::string ratio(const Change& c) { return c.has_ratio() ? formatted("%.2f", c.ratio()) : "-"; }

std::string p_text(const Change& c) { return c.p ? formatted("%.3f", *c.p) : "-"; }

std::string as_table(const StatsRecord& a, const StatsRecord& b) {
    std::string out = comparison_head(side_of(a), side_of(b), differences(a, b)) + clock_line(a, b);
    const std::vector<Compared> rows = compare(a, b);
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    // Each figure is a group of columns: old, new, new/old, the rank test's
    // p where either record kept its rounds, and the verdict.
    bool tested = false;
    for (const Compared& c : rows) tested = tested || c.cycles.p || c.net.p || c.tput.p || c.array.p;
    const auto p_column = [tested](const std::string& text) {
        return tested ? formatted(" %5s", text.c_str()) : std::string();
    };
    std::string figures = formatted("%-*s", w, ""), columns = formatted("%-*s", w, "row");
    // array~ only where a record has it (those before it was timed do not).
    bool arrays = false;
    for (const Compared& c : rows) arrays = arrays || c.array.old_value || c.array.new_value;
    std::vector<const char*> figure_names{"cycles~", "net~", "tput~"};
    if (arrays) figure_names.push_back("array~");
    for (const char* figure : figure_names) {
        figures += formatted(" %22s %-*s", figure, tested ? 13 : 7, "");
        columns += formatted(" %6s %6s %7s", "old", "new", "new/old") + p_column("p") + "        ";
    }
    for (std::string* line : {&figures, &columns}) {
        while (line->back() == ' ') line->pop_back();
        out += *line + "\n";
    }
    for (const Compared& c : rows) {
        std::string line = formatted("%-*s", w, c.name.c_str());
        std::vector<const Change*> changes{&c.cycles, &c.net, &c.tput};
        if (arrays) changes.push_back(&c.array);
        for (const Change* ch : changes) {
            line += formatted(" %6s %6s %7s", number(ch->old_value).c_str(),
                              number(ch->new_value).c_str(), ratio(*ch).c_str()) +
                    p_column(p_text(*ch)) + formatted(" %-7s", ch->verdict().c_str());
        }
        if (!c.note.empty()) line += " " + c.note;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    if (tested) {
        out += "new/old: the ratio of the figures; p: of the rank test (Mann-Whitney U) of\n"
               "the two runs' rounds: faster or slower where it is below 0.05, noise where\n"
               "not; records without rounds: by the 95% intervals, noise where they\n"
               "overlap, unknown where a record has none\n";
    } else {
        out += "new/old: the ratio of the figures; noise where their 95% intervals overlap,\n"
               "faster or slower where they do not, unknown where a record has none\n";
    }
    return out;
}

std::string as_csv(const StatsRecord& a, const StatsRecord& b) {
    std::string out =
        "row,old_cycles,new_cycles,cycles_ratio,cycles_p,cycles_change,old_net,new_net,net_ratio,"
        "net_p,net_change,old_tput,new_tput,tput_ratio,tput_p,tput_change,old_array,new_array,"
        "array_ratio,array_p,array_change,note\n";
    const auto csv_number = [](const std::optional<double>& v) {
        return v ? formatted("%.3f", *v) : std::string();
    };
    for (const Compared& c : compare(a, b)) {
        out += c.name;
        // Appended field by field: "," + std::string trips GCC 12's -Wrestrict.
        for (const Change* ch : {&c.cycles, &c.net, &c.tput, &c.array}) {
            for (const std::string& field :
                 {csv_number(ch->old_value), csv_number(ch->new_value),
                  ch->has_ratio() ? formatted("%.3f", ch->ratio()) : std::string(),
                  ch->p ? formatted("%.4f", *ch->p) : std::string(), ch->verdict()}) {
                out += ',';
                out += field;
            }
        }
        out += ',';
        out += c.note;
        out += '\n';
    }
    return out;
}

}  // namespace

std::string format_comparison(const StatsRecord& old_record, const StatsRecord& new_record,
                              OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(old_record, new_record);
        case OutputFormat::json: return comparison_json_text(old_record, new_record);
        default: return as_table(old_record, new_record);
    }
}
