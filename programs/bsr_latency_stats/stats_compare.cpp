#include "stats_compare.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "record.h"
#include "text.h"

namespace {

using json = nlohmann::json;

std::optional<StatsFile> wrong(std::string* problem, std::string what) {
    *problem = std::move(what);
    return std::nullopt;
}

const MeasuredRow* find(const StatsFile& file, const std::string& name) {
    for (const MeasuredRow& row : file.rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

std::optional<StatsFile> parse_stats_record(const std::string& text, std::string* problem) {
    const json record = json::parse(text, nullptr, false);
    if (record.is_discarded()) return wrong(problem, "not JSON");
    if (!record.is_object()) return wrong(problem, "not a record: the top level is not an object");
    if (!record.contains("schema") || !record["schema"].is_number_integer()) {
        return wrong(problem, "not a record: no schema number");
    }
    if (record["schema"] != record_schema) {
        return wrong(problem, "schema " + record["schema"].dump() + ", this tool reads schema " +
                                  std::to_string(record_schema));
    }
    const json tool = record.value("tool", json::object());
    if (tool.value("name", std::string()) != "bsr_latency_stats") {
        return wrong(problem, "not a record of bsr_latency_stats");
    }
    StatsFile file;
    const json machine = record.value("machine", json());
    const json run = record.value("run", json());
    if (!machine.is_object() || !machine.contains("brand") || !machine["brand"].is_string()) {
        return wrong(problem, "no machine brand");
    }
    if (!run.is_object() || !run.contains("date") || !run["date"].is_string()) {
        return wrong(problem, "no run date");
    }
    file.brand = machine["brand"];
    file.date = run["date"];
    if (!record.contains("rows") || !record["rows"].is_array()) return wrong(problem, "no rows");
    std::size_t index = 0;
    for (const json& row : record["rows"]) {
        ++index;
        if (!row.is_object() || !row.contains("row") || !row["row"].is_string()) {
            return wrong(problem, "row " + std::to_string(index) + " has no name");
        }
        const std::string name = row["row"];
        for (const char* key : {"cycles", "net"}) {
            if (!row.contains(key) || !(row[key].is_number() || row[key].is_null())) {
                return wrong(problem, "row " + name + ": " + key + " is not a number or null");
            }
        }
        if (row["cycles"].is_number() && row["net"].is_number()) {
            file.rows.push_back({name, row["cycles"].get<double>(), row["net"].get<double>()});
        }
    }
    return file;
}

std::optional<StatsFile> load_stats_record(const std::string& path, std::string* problem) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return wrong(problem, "cannot be read");
    std::ostringstream text;
    text << stream.rdbuf();
    return parse_stats_record(text.str(), problem);
}

std::string format_comparison(const StatsFile& old_record, const StatsFile& new_record) {
    std::string out = "old: " + old_record.brand + ", " + old_record.date + "\n" +
                      "new: " + new_record.brand + ", " + new_record.date + "\n";
    out += formatted("%-33s %9s %9s %9s %9s %9s\n", "row", "old", "new", "old net", "new net",
                     "new/old");
    for (const MeasuredRow& old_row : old_record.rows) {
        const MeasuredRow* new_row = find(new_record, old_row.name);
        if (new_row == nullptr) {
            out += formatted("%-33s %9.2f %9s %9.2f %9s %9s  only in old\n", old_row.name.c_str(),
                             old_row.cycles, "-", old_row.net, "-", "-");
        } else {
            out += formatted("%-33s %9.2f %9.2f %9.2f %9.2f %9.2f\n", old_row.name.c_str(),
                             old_row.cycles, new_row->cycles, old_row.net, new_row->net,
                             new_row->cycles / old_row.cycles);
        }
    }
    for (const MeasuredRow& new_row : new_record.rows) {
        if (find(old_record, new_row.name) != nullptr) continue;
        out += formatted("%-33s %9s %9.2f %9s %9.2f %9s  only in new\n", new_row.name.c_str(), "-",
                         new_row.cycles, "-", new_row.net, "-");
    }
    out += "old, new: estimated core cycles per step (cycles~); net: less the domain's\n"
           "baseline (net~); new/old: the ratio of the cycles\n";
    return out;
}
