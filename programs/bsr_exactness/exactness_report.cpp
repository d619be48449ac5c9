#include "exactness_report.h"

#include "record.h"
#include "run_table.h"
#include "text.h"

namespace {

std::string as_table(const ExactnessRecord& record) {
    std::vector<const char*> names;
    for (const RowReport& r : record.rows) names.push_back(r.name.c_str());
    const int w = column_width(names);
    std::string out = formatted("%-*s %12s %13s %11s %6s %7s\n", w, "row", "wrong < 2^31",
                                "wrong >= 2^31", "first wrong", "gives", "0 gives");
    for (const RowReport& r : record.rows) {
        if (!r.missing.empty()) {
            out += formatted("%-*s %12s  %s\n", w, r.name.c_str(), "n/a",
                             unavailable_note(r.missing).c_str());
            continue;
        }
        const RowCheck& c = r.check;
        if (c.crashed) {
            out += formatted("%-*s %12s  (%s)\n", w, r.name.c_str(), "crashed",
                             crash_text(*c.crashed).c_str());
            continue;
        }
        const std::string first = c.first ? formatted("0x%08X", c.first->x) : "-";
        const std::string gives = c.first ? lane_text(c.first->gives) : "-";
        const std::string zero = zero_text(c, "-");
        out += formatted("%-*s %12llu %13llu %11s %6s %7s\n", w, r.name.c_str(),
                         static_cast<unsigned long long>(c.wrong.below_2_31),
                         static_cast<unsigned long long>(c.wrong.from_2_31), first.c_str(),
                         gives.c_str(), zero.c_str());
    }
    out += "wrong: results that are not the index of the highest set bit, among the\n"
           "       inputs of " + range_text(record.range) + "; 0 is counted apart\n";
    out += describe_for_table("bsr_exactness", record.machine);
    out += formatted("run:     %s, %u %s, %.1f s (%.1f s of processor time)\n",
                     record.date.c_str(), record.threads,
                     record.threads == 1 ? "thread" : "threads", record.seconds,
                     record.cpu_seconds);
    return out;
}

std::string as_csv(const ExactnessRecord& record) {
    std::string out =
        "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,"
        "crashed\n";
    for (const RowReport& r : record.rows) {
        if (!r.missing.empty()) {
            out += formatted("%s,,,,,,%s,\n", r.name.c_str(), r.missing.c_str());
            continue;
        }
        if (r.check.crashed) {
            out += formatted("%s,,,,,,,%s\n", r.name.c_str(), crash_text(*r.check.crashed).c_str());
            continue;
        }
        const RowCheck& c = r.check;
        const std::string first =
            c.first ? formatted("0x%08X,", c.first->x) + lane_text(c.first->gives) : ",";
        out += formatted("%s,%llu,%llu,%s,%s,,\n", r.name.c_str(),
                         static_cast<unsigned long long>(c.wrong.below_2_31),
                         static_cast<unsigned long long>(c.wrong.from_2_31), first.c_str(),
                         zero_text(c, "").c_str());
    }
    return out;
}

}  // namespace

std::string format_wrong_list(const WrongList& list) {
    std::string out;
    for (const WrongInput& wrong : list.inputs) {
        out += formatted("0x%08X %s\n", wrong.x, lane_text(wrong.gives).c_str());
    }
    if (list.total > list.inputs.size()) {
        out += formatted("... and %llu more\n",
                         static_cast<unsigned long long>(list.total - list.inputs.size()));
    }
    return out;
}

std::string format_exactness(const ExactnessRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return exactness_json_text(record);
        default: return as_table(record);
    }
}
