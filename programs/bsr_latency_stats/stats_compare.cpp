#include "stats_compare.h"

#include <vector>

#include "driver/platform/text.h"
#include "stats_comparison.h"

using namespace stats_comparison;

namespace {

std::string number(const std::optional<double>& value) {
    return value ? formatted("%.2f", *value) : "-";
}

std::string ratio(const Change& c) { return c.has_ratio() ? formatted("%.2f", c.ratio()) : "-"; }

// The columns a comparison has: a change's verdict beside each ratio
// where both records are of one machine, array~ where a record has it
// (those before it was timed do not), and whether a rank test decided.
struct Shown {
    bool across = false, arrays = false, tested = false;
};

Shown shown_of(const StatsRecord& a, const StatsRecord& b, const std::vector<Compared>& rows) {
    Shown shown{.across = across_machines(a, b), .arrays = false, .tested = false};
    for (const Compared& c : rows) {
        shown.tested = shown.tested || c.cycles.p || c.net.p || c.tput.p || c.array.p;
        shown.arrays = shown.arrays || c.array.old_value || c.array.new_value;
    }
    return shown;
}

// The two lines over the rows: the figures, then each one's columns.
std::string heading(int w, const Shown& shown) {
    const int change_width = shown.across ? 0 : 7;
    std::string figures = formatted("%-*s %22s", w, "", "cycles~"), columns =
        formatted("%-*s %6s %6s %7s", w, "row", "old", "new", "new/old");
    if (!shown.across) columns += formatted(" %-7s", "");
    std::vector<const char*> more{"net~", "tput~"};
    if (shown.arrays) more.push_back("array~");
    figures += std::string(static_cast<std::size_t>(change_width + (shown.across ? 0 : 1)), ' ');
    for (const char* figure : more) {
        figures += formatted(" %7s%*s", figure, change_width + (shown.across ? 0 : 1), "");
        columns += formatted(" %7s", "new/old") + (shown.across ? "" : formatted(" %-7s", ""));
    }
    std::string out;
    for (std::string* line : {&figures, &columns}) {
        while (line->back() == ' ') line->pop_back();
        out += *line + "\n";
    }
    return out;
}

// A row's line: the cycles~ of both sides and each figure's new/old, with
// whether it changed.
std::string compared_line(const Compared& c, int w, const Shown& shown) {
    std::string line = formatted("%-*s %6s %6s %7s", w, c.name.c_str(), number(c.cycles.old_value).c_str(),
                                 number(c.cycles.new_value).c_str(), ratio(c.cycles).c_str());
    if (!shown.across) line += formatted(" %-7s", c.cycles.verdict().c_str());
    std::vector<const Change*> changes{&c.net, &c.tput};
    if (shown.arrays) changes.push_back(&c.array);
    for (const Change* ch : changes) {
        line += formatted(" %7s", ratio(*ch).c_str());
        if (!shown.across) line += formatted(" %-7s", ch->verdict().c_str());
    }
    if (!c.note.empty()) line += " " + c.note;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

// What new/old is, and how a change was told from noise.
const char* ratio_key(const Shown& shown) {
    if (shown.across) return "new/old: the ratio of the two machines' figures (array~: of their lanes per cycle)\n";
    if (shown.tested) {
        return "new/old: the ratio of the figures; faster or slower where the rank test (Mann-Whitney U) of\n"
               "the two runs' rounds is below 0.05 (its p in --format csv and json), noise where not;\n"
               "records without rounds: by the 95% intervals, noise where they overlap, unknown where a\n"
               "record has none\n";
    }
    return "new/old: the ratio of the figures; noise where their 95% intervals overlap,\n"
           "faster or slower where they do not, unknown where a record has none\n";
}

// A row a line: each figure's new/old and whether it changed, and the
// cycles~ of both sides; the rank test's p is in the CSV and JSON.
std::string as_table(const StatsRecord& a, const StatsRecord& b) {
    const std::vector<Compared> rows = compare(a, b);
    const Shown shown = shown_of(a, b, rows);
    std::string out = shown.across ? std::string(across_machines_line) + "\n" : std::string();
    out += comparison_head(side_of(a), side_of(b), differences(a, b)) + clock_line(a, b);
    out += wrapped(states_line(a, b), output_columns, "    ");
    std::vector<const char*> names;
    for (const Compared& c : rows) names.push_back(c.name.c_str());
    const int w = column_width(names);
    out += heading(w, shown);
    for (const Compared& c : rows) out += compared_line(c, w, shown);
    return out + ratio_key(shown);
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
