#include "exactness_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "record.h"
#include "run_table.h"
#include "text.h"

namespace {

// A result as the lane holds it, read as a signed 32-bit number: -127, 287.
std::string lane_value(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

std::string zero_text(const RowCheck& check) {
    return check.zero ? lane_value(*check.zero) : "varies";
}

std::string range_text(const Range& range) {
    return formatted("[0x%08llX, 0x%08llX)", static_cast<unsigned long long>(range.lo),
                   static_cast<unsigned long long>(range.hi));
}

std::string as_table(const ExactnessRecord& record) {
    std::string out = formatted("%-33s %12s %13s %11s %6s %7s\n", "row", "wrong < 2^31",
                              "wrong >= 2^31", "first wrong", "gives", "0 gives");
    for (const RowReport& row : record.rows) {
        if (!row.missing.empty()) {
            out += formatted("%-33s %12s  %s\n", row.row, "n/a", unavailable_note(row.missing).c_str());
            continue;
        }
        const RowCheck& c = row.check;
        const std::string first = c.first ? formatted("0x%08X", c.first->x) : "-";
        const std::string gives = c.first ? lane_value(c.first->gives) : "-";
        out += formatted("%-33s %12llu %13llu %11s %6s %7s\n", row.row,
                         static_cast<unsigned long long>(c.wrong.below_2_31),
                         static_cast<unsigned long long>(c.wrong.from_2_31), first.c_str(),
                         gives.c_str(), zero_text(c).c_str());
    }
    out += "wrong: results that are not the index of the highest set bit, among the\n"
           "       inputs of " + range_text(record.range) + "; 0 is counted apart\n";
    out += describe_for_table("bsr_exactness", record.machine);
    out += formatted("run:     %s, %u threads, %.1f s (%.1f s of processor time)\n",
                   record.date.c_str(), record.threads, record.seconds, record.cpu_seconds);
    return out;
}

std::string as_csv(const ExactnessRecord& record) {
    std::string out =
        "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives\n";
    for (const RowReport& row : record.rows) {
        if (!row.missing.empty()) {
            out += std::string(row.row) + ",,,,,\n";
            continue;
        }
        const RowCheck& c = row.check;
        const std::string first =
            c.first ? formatted("0x%08X,", c.first->x) + lane_value(c.first->gives) : ",";
        out += formatted("%s,%llu,%llu,%s,%s\n", row.row,
                         static_cast<unsigned long long>(c.wrong.below_2_31),
                         static_cast<unsigned long long>(c.wrong.from_2_31), first.c_str(),
                         zero_text(c).c_str());
    }
    return out;
}

nlohmann::ordered_json as_json(const ExactnessRecord& record) {
    nlohmann::ordered_json json = record_head("bsr_exactness", record.machine);
    json["run"] = {{"date", record.date},
                   {"range", {{"lo", record.range.lo}, {"hi", record.range.hi}}},
                   {"threads", record.threads},
                   {"seconds", record.seconds},
                   {"cpu_seconds", record.cpu_seconds}};
    json["rows"] = nlohmann::ordered_json::array();
    for (const RowReport& row : record.rows) {
        nlohmann::ordered_json r;
        r["row"] = row.row;
        const bool checked = row.missing.empty();
        const RowCheck& c = row.check;
        r["wrong_below_2^31"] = checked ? nlohmann::ordered_json(c.wrong.below_2_31) : nullptr;
        r["wrong_from_2^31"] = checked ? nlohmann::ordered_json(c.wrong.from_2_31) : nullptr;
        r["first_wrong"] = c.first ? nlohmann::ordered_json(c.first->x) : nullptr;
        r["first_wrong_gives"] =
            c.first ? nlohmann::ordered_json(static_cast<std::int32_t>(c.first->gives)) : nullptr;
        r["zero_gives"] = !checked ? nlohmann::ordered_json(nullptr)
                          : c.zero ? nlohmann::ordered_json(static_cast<std::int32_t>(*c.zero))
                                   : nlohmann::ordered_json("varies");
        r["needs"] = checked ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(row.missing);
        r["seconds"] = row.seconds;
        r["cpu_seconds"] = row.cpu_seconds;
        json["rows"].push_back(r);
    }
    return json;
}

}  // namespace

std::string format_exactness(const ExactnessRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::table: return as_table(record);
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return as_json(record).dump(2) + "\n";
    }
    return {};
}
