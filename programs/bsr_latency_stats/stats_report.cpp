#include "stats_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "measure.h"
#include "record.h"

Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& hooks) {
    // The calibration first, then the baselines that the net figures
    // need, then every selected row that can run, each once.
    std::vector<const Row*> timed{find_row(table, "gpr_nothing")};
    const auto add = [&](const Row* row) {
        if (row != nullptr && can_run_row(*row, features) &&
            std::find(timed.begin(), timed.end(), row) == timed.end()) {
            timed.push_back(row);
        }
    };
    for (const Row* row : rows) add(domain_baseline(table, *row));
    for (const Row* row : rows) add(row);
    for (const Row* row : timed) (void)row->kernel();

    // Round robin: every round times every row once, so that each row's
    // samples spread over the whole run and its minimum comes from the
    // quietest moments of the machine, not from one stretch of it.
    std::vector<std::vector<double>> samples(timed.size());
    unsigned completed = 0;
    for (; completed < repeat && !hooks.stop(); ++completed) {
        hooks.before_round(completed);
        for (std::size_t i = 0; i < timed.size(); ++i) {
            samples[i].push_back(time_one_call(timed[i]->kernel));
        }
    }
    // Core cycles: each round's ticks over the calibration's ticks of the
    // same round, a few milliseconds apart and so at the same clock; the
    // median of these ratios follows neither the clock's drift over the
    // run nor a single disturbed round.
    std::map<const Row*, RowStats> by_row;
    for (std::size_t i = 0; i < timed.size() && completed > 0; ++i) {
        std::vector<double> in_cycles;
        for (unsigned round = 0; round < completed; ++round) {
            in_cycles.push_back(samples[i][round] / samples[0][round]);
        }
        by_row[timed[i]] = {timed[i]->name, "", true, summarize(samples[i]),
                            summarize(in_cycles).median};
    }

    Collected collected{{}, completed};
    for (const Row* row : rows) {
        if (!can_run_row(*row, features)) {
            collected.rows.push_back({row->name, missing_for(*row)});
        } else if (completed == 0) {
            collected.rows.push_back({row->name, ""});
        } else {
            RowStats s = by_row.at(row);
            const auto baseline = by_row.find(domain_baseline(table, *row));
            s.net = baseline != by_row.end() ? s.cycles - baseline->second.cycles : std::nan("");
            collected.rows.push_back(s);
        }
    }
    return collected;
}

namespace {

template <typename... Args>
void append(std::string* out, const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    *out += line;
}

std::string unavailable_note(const std::string& missing) {
    return missing == "not built" ? "(not built)" : "(needs " + missing + ")";
}

std::string run_line(const RunInfo& run) {
    std::string line = "run:     " + run.date + ", " + std::to_string(run.rounds) + " of " +
                       std::to_string(run.repeat) + " rounds";
    if (run.interrupted) line += " (interrupted)";
    line += " on processor " + std::to_string(run.cpu) +
            (run.pinned ? " (pinned)" : " (not pinned)") +
            (run.priority_raised ? ", priority raised" : ", priority unchanged");
    char rate[64];
    std::snprintf(rate, sizeof rate, ", time-stamp counter at %.3f GHz\n", run.tsc_ghz);
    return line + rate;
}

std::string as_table(const StatsRecord& record) {
    std::string out;
    append(&out, "%-33s %9s %9s %9s %9s %9s\n", "row", "min", "median", "max", "cycles~",
           "net~");
    for (const RowStats& row : record.rows) {
        if (!row.missing.empty()) {
            append(&out, "%-33s %9s  %s\n", row.name, "n/a", unavailable_note(row.missing).c_str());
        } else if (!row.measured) {
            append(&out, "%-33s %9s\n", row.name, "-");
        } else {
            append(&out, "%-33s %9.3f %9.3f %9.3f %9.2f %9.2f\n", row.name, row.ticks.min,
                   row.ticks.median, row.ticks.max, row.cycles, row.net);
        }
    }
    out += "min, median, max: time-stamp-counter ticks per step over the timed calls\n"
           "cycles~: estimated core cycles per step, the median over the rounds of the\n"
           "         row's ticks over those of gpr_nothing (one dependent ADD, one cycle\n"
           "         on every x86-64 core) timed in the same round\n"
           "net~:    cycles~ less those of the domain's baseline (gpr_nothing,\n"
           "         sse_nothing, avx512_nothing): the step without its feedback addition\n";
    out += describe_for_table("bsr_latency_stats", record.machine);
    out += run_line(record.run);
    return out;
}

std::string as_csv(const StatsRecord& record) {
    std::string out = "row,min,median,max,cycles,net,needs\n";
    for (const RowStats& row : record.rows) {
        if (!row.measured) {
            append(&out, "%s,,,,,,%s\n", row.name, row.missing.c_str());
        } else {
            append(&out, "%s,%.3f,%.3f,%.3f,%.3f,%.3f,\n", row.name, row.ticks.min,
                   row.ticks.median, row.ticks.max, row.cycles, row.net);
        }
    }
    return out;
}

// Three decimals, as in the table and the CSV: the figures carry no more.
nlohmann::ordered_json rounded(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 1000.0) / 1000.0;
}

}  // namespace

nlohmann::ordered_json stats_json(const StatsRecord& record) {
    nlohmann::ordered_json json = record_head("bsr_latency_stats", record.machine);
    const RunInfo& run = record.run;
    json["run"] = {{"date", run.date},
                   {"repeat", run.repeat},
                   {"cpu", run.cpu},
                   {"pinned", run.pinned},
                   {"priority_raised", run.priority_raised},
                   {"tsc_ghz", rounded(run.tsc_ghz)},
                   {"interrupted", run.interrupted},
                   {"rounds", run.rounds}};
    json["rows"] = nlohmann::ordered_json::array();
    for (const RowStats& row : record.rows) {
        nlohmann::ordered_json r;
        r["row"] = row.name;
        const bool m = row.measured;
        r["min"] = m ? rounded(row.ticks.min) : nullptr;
        r["median"] = m ? rounded(row.ticks.median) : nullptr;
        r["max"] = m ? rounded(row.ticks.max) : nullptr;
        r["cycles"] = m ? rounded(row.cycles) : nullptr;
        r["net"] = m ? rounded(row.net) : nullptr;
        r["needs"] = row.missing.empty() ? nullptr : nlohmann::ordered_json(row.missing);
        json["rows"].push_back(r);
    }
    return json;
}

std::string format_stats(const StatsRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::table: return as_table(record);
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return stats_json(record).dump(2) + "\n";
    }
    return {};
}

std::string format_row_list(std::span<const Row> rows, const CpuFeatures& features) {
    std::string out;
    append(&out, "%-33s %-10s %-10s %s\n", "row", "needs", "here", "one step");
    for (const Row& row : rows) {
        const char* here = row.kernel == nullptr ? "not built"
                           : can_run(features, row.needs) ? "runs" : "n/a";
        const char* needs = row.needs == Isa::base ? "-" : isa_name(row.needs);
        append(&out, "%-33s %-10s %-10s %s\n", row.name, needs, here, row.computes);
    }
    return out;
}
