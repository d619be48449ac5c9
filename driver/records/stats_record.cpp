#include "stats_record.h"

#include <cmath>

#include "record_json.h"

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

ordered rounded(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 1000.0) / 1000.0;
}

ordered rounded(const std::optional<Interval>& interval) {
    if (!interval) return nullptr;
    return ordered::array({rounded(interval->lo), rounded(interval->hi)});
}

// An interval: null, or [lo, hi] of finite numbers with lo <= hi.
bool read_interval(const json& value, const std::string& field, std::optional<Interval>* out,
                   std::string* problem) {
    out->reset();
    if (value.is_null()) return true;
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        return fail(problem, field + " is not [lo, hi]");
    }
    const double lo = value[0].get<double>(), hi = value[1].get<double>();
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        return fail(problem, field + " is not an interval");
    }
    *out = Interval{lo, hi};
    return true;
}

bool read_row(const json& row, RowStats* s, std::string* problem) {
    if (!row.is_object() || !row.contains("row") || !row["row"].is_string()) {
        return fail(problem, "has no name");
    }
    s->name = row["row"].get<std::string>();
    if (!looks_like_row_name(s->name)) return fail(problem, "is named \"" + printable(s->name) + "\", no row's name");
    if (!read_requirement(row, &s->requirement, problem)) return false;
    const auto field = [&](const char* key) { return row.contains(key) ? row[key] : json(); };
    std::optional<double> min, median, max, cycles, net, tput, lanes;
    if (!read_figure(field("min"), "min", true, &min, problem) ||
        !read_figure(field("median"), "median", true, &median, problem) ||
        !read_figure(field("max"), "max", true, &max, problem) ||
        !read_figure(field("cycles"), "cycles", true, &cycles, problem) ||
        !read_figure(field("net"), "net", false, &net, problem) ||
        !read_figure(field("tput"), "tput", true, &tput, problem) ||
        !read_figure(field("lanes_per_cycle"), "lanes_per_cycle", true, &lanes, problem) ||
        !read_interval(field("cycles_ci"), "cycles_ci", &s->cycles_ci, problem) ||
        !read_interval(field("net_ci"), "net_ci", &s->net_ci, problem) ||
        !read_interval(field("tput_ci"), "tput_ci", &s->tput_ci, problem)) {
        return false;
    }
    if (cycles) {
        s->measured = true;
        s->cycles = *cycles;
        s->net = net.value_or(std::nan(""));
        s->ticks = {min.value_or(0), median.value_or(0), max.value_or(0)};
    }
    if (tput) {
        s->throughput_measured = true;
        s->tput = *tput;
        s->lanes_per_cycle = lanes.value_or(0);
    }
    const json needs = field("needs");
    if (needs.is_string()) {
        s->missing = needs.get<std::string>();
    } else if (!needs.is_null()) {
        return fail(problem, "needs is not a text");
    }
    return true;
}

}  // namespace

const char* measure_name(const Measure& measure) {
    return measure.latency && measure.throughput ? "both"
           : measure.latency                     ? "latency"
                                                 : "throughput";
}

std::string stats_json_text(const StatsRecord& record) {
    ordered out = record_head(stats_tool, record.machine);
    const RunInfo& run = record.run;
    out["run"] = {{"date", run.date},
                  {"repeat", run.repeat},
                  {"measure", measure_name(run.measure)},
                  {"cpu", run.cpu},
                  {"pinned", run.pinned},
                  {"priority_raised", run.priority_raised},
                  {"tsc_ghz", rounded(run.tsc_ghz)},
                  {"interrupted", run.interrupted},
                  {"rounds", run.rounds}};
    out["rows"] = ordered::array();
    for (const RowStats& row : record.rows) {
        ordered r;
        r["row"] = row.name;
        r["requires"] = requirement_json(row.requirement);
        const bool m = row.measured, t = row.throughput_measured;
        r["min"] = m ? rounded(row.ticks.min) : nullptr;
        r["median"] = m ? rounded(row.ticks.median) : nullptr;
        r["max"] = m ? rounded(row.ticks.max) : nullptr;
        r["cycles"] = m ? rounded(row.cycles) : nullptr;
        r["cycles_ci"] = m ? rounded(row.cycles_ci) : nullptr;
        r["net"] = m ? rounded(row.net) : nullptr;
        r["net_ci"] = m ? rounded(row.net_ci) : nullptr;
        r["tput"] = t ? rounded(row.tput) : nullptr;
        r["tput_ci"] = t ? rounded(row.tput_ci) : nullptr;
        r["lanes_per_cycle"] = t ? rounded(row.lanes_per_cycle) : nullptr;
        r["needs"] = row.missing.empty() ? nullptr : ordered(row.missing);
        out["rows"].push_back(r);
    }
    return out.dump(2) + "\n";
}

std::optional<StatsRecord> parse_stats_record(const std::string& text, std::string* problem) {
    const std::optional<RecordHead> head = parse_record(text, stats_tool, problem);
    if (!head) return std::nullopt;
    StatsRecord record;
    record.version = head->version;
    record.machine = head->machine;
    const json& run = head->run;
    record.run.date = head->date;
    const auto whole = [&](const char* key) {
        return run.contains(key) && run[key].is_number_unsigned() ? run[key].get<unsigned>() : 0U;
    };
    record.run.repeat = whole("repeat");
    record.run.rounds = whole("rounds");
    record.run.cpu = whole("cpu");
    const std::string measure = run.contains("measure") && run["measure"].is_string()
                                    ? run["measure"].get<std::string>() : "both";
    record.run.measure = {measure != "throughput", measure != "latency"};
    record.run.interrupted = read_flag(run, "interrupted");
    record.run.pinned = read_flag(run, "pinned");
    record.run.priority_raised = read_flag(run, "priority_raised");
    std::size_t index = 0;
    for (const json& row : head->rows) {
        ++index;
        RowStats s;
        if (!read_row(row, &s, problem)) {
            *problem = "row " + std::to_string(index) + " " + *problem;
            return std::nullopt;
        }
        record.rows.push_back(s);
    }
    return record;
}
