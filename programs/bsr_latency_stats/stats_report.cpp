#include "stats_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "measure.h"

std::vector<RowStats> collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                    const CpuFeatures& features, unsigned repeat,
                                    const std::function<void(unsigned round)>& progress) {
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
    for (unsigned round = 0; round < repeat; ++round) {
        progress(round);
        for (std::size_t i = 0; i < timed.size(); ++i) {
            samples[i].push_back(time_one_call(timed[i]->kernel));
        }
    }
    // Core cycles: each round's ticks over the calibration's ticks of the
    // same round, a few milliseconds apart and so at the same clock; the
    // median of these ratios follows neither the clock's drift over the
    // run nor a single disturbed round.
    std::map<const Row*, RowStats> by_row;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        std::vector<double> in_cycles;
        for (unsigned round = 0; round < repeat; ++round) {
            in_cycles.push_back(samples[i][round] / samples[0][round]);
        }
        by_row[timed[i]] = {timed[i]->name, "", summarize(samples[i]),
                            summarize(in_cycles).median, 0.0};
    }

    std::vector<RowStats> stats;
    for (const Row* row : rows) {
        if (can_run_row(*row, features)) {
            RowStats s = by_row.at(row);
            const auto baseline = by_row.find(domain_baseline(table, *row));
            s.net = baseline != by_row.end() ? s.cycles - baseline->second.cycles : std::nan("");
            stats.push_back(s);
        } else {
            stats.push_back({row->name, missing_for(*row)});
        }
    }
    return stats;
}

namespace {

template <typename... Args>
void append(std::string* out, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    *out += line;
}

std::string unavailable_note(const std::string& missing) {
    return missing == "not built" ? "(not built)" : "(needs " + missing + ")";
}

std::string as_table(const std::vector<RowStats>& stats) {
    std::string out;
    append(&out, "%-33s %9s %9s %9s %9s %9s\n", "row", "min", "median", "max", "cycles~",
           "net~");
    for (const RowStats& row : stats) {
        if (!row.missing.empty()) {
            append(&out, "%-33s %9s  %s\n", row.name, "n/a", unavailable_note(row.missing).c_str());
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
    return out;
}

std::string as_csv(const std::vector<RowStats>& stats) {
    std::string out = "row,min,median,max,cycles,net,needs\n";
    for (const RowStats& row : stats) {
        if (!row.missing.empty()) {
            append(&out, "%s,,,,,,%s\n", row.name, row.missing.c_str());
        } else {
            append(&out, "%s,%.3f,%.3f,%.3f,%.3f,%.3f,\n", row.name, row.ticks.min,
                   row.ticks.median, row.ticks.max, row.cycles, row.net);
        }
    }
    return out;
}

std::string as_json(const std::vector<RowStats>& stats) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const RowStats& row = stats[i];
        // Row names are plain identifiers: nothing to escape.
        if (!row.missing.empty()) {
            append(&out,
                   "  {\"row\": \"%s\", \"min\": null, \"median\": null, \"max\": null, "
                   "\"cycles\": null, \"net\": null, \"needs\": \"%s\"}",
                   row.name, row.missing.c_str());
        } else {
            append(&out,
                   "  {\"row\": \"%s\", \"min\": %.3f, \"median\": %.3f, \"max\": %.3f, "
                   "\"cycles\": %.3f, \"net\": %.3f}",
                   row.name, row.ticks.min, row.ticks.median, row.ticks.max, row.cycles, row.net);
        }
        out += i + 1 < stats.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

}  // namespace

std::string format_stats(const std::vector<RowStats>& stats, OutputFormat format) {
    switch (format) {
        case OutputFormat::table: return as_table(stats);
        case OutputFormat::csv: return as_csv(stats);
        case OutputFormat::json: return as_json(stats);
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
