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

// A row a line: each figure's new/old and whether it changed, and the
// cycles~ of both sides; the rank test's p is in the CSV and JSON.
std::string as_table(const StatsRecord& a, const StatsRecord& b) {
    const bool across = across_machines(a, b);
    std::string out = across ? std::string(across_machines_line) + "\n" : std::string();
    out += comparison_head(side_of(a), side_of(b), differences(a, b)) + clock_line(a, b);
    out += wrapped(states_line(a, b), output_columns, "    ");
    const std::vector<Compared> rows = compare(a, b);
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    bool tested = false, arrays = false;
    for (const Compared& c : rows) {
        tested = tested || c.cycles.p || c.net.p || c.tput.p || c.array.p;
        // array~ only where a record has it (those before it was timed do not).
        arrays = arrays || c.array.old_value || c.array.new_value;
    }
    const int change_width = across ? 0 : 7;
    std::string figures = formatted("%-*s %22s", w, "", "cycles~"), columns =
        formatted("%-*s %6s %6s %7s", w, "row", "old", "new", "new/old");
    if (!across) columns += formatted(" %-7s", "");
    std::vector<const char*> more{"net~", "tput~"};
    if (arrays) more.push_back("array~");
    figures += std::string(static_cast<std::size_t>(change_width + (across ? 0 : 1)), ' ');
    for (const char* figure : more) {
        figures += formatted(" %7s%*s", figure, change_width + (across ? 0 : 1), "");
        columns += formatted(" %7s", "new/old") + (across ? "" : formatted(" %-7s", ""));
    }
    for (std::string* line : {&figures, &columns}) {
        while (line->back() == ' ') line->pop_back();
        out += *line + "\n";
    }
    for (const Compared& c : rows) {
        std::string line = formatted("%-*s %6s %6s %7s", w, c.name.c_str(), number(c.cycles.old_value).c_str(),
                                     number(c.cycles.new_value).c_str(), ratio(c.cycles).c_str());
        if (!across) line += formatted(" %-7s", c.cycles.verdict().c_str());
        std::vector<const Change*> changes{&c.net, &c.tput};
        if (arrays) changes.push_back(&c.array);
        for (const Change* ch : changes) {
            line += formatted(" %7s", ratio(*ch).c_str());
            if (!across) line += formatted(" %-7s", ch->verdict().c_str());
        }
        if (!c.note.empty()) line += " " + c.note;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    if (across) {
        out += "new/old: the ratio of the two machines' figures (array~: of their lanes per cycle)\n";
    } else if (tested) {
        out += "new/old: the ratio of the figures; faster or slower where the rank test (Mann-Whitney U) of\n"
               "the two runs' rounds is below 0.05 (its p in --format csv and json), noise where not;\n"
               "records without rounds: by the 95% intervals, noise where they overlap, unknown where a\n"
               "record has none\n";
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
