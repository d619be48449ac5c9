#include "stats_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "measure.h"
#include "record.h"
#include "text.h"

Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& hooks,
                        Measure measure) {
    // What a round times: the calibration first, then the baselines that
    // the net figures need, then each selected row that can run.
    struct Timed {
        const Row* row;
        bool throughput;
        kernel_fn kernel() const { return throughput ? row->throughput : row->kernel; }
    };
    std::vector<Timed> timed{{find_row(table, "gpr_nothing"), false}};
    const auto add = [&](const Row* row, bool throughput) {
        if (row == nullptr || !can_run_row(*row, features)) return;
        if (throughput && row->throughput == nullptr) return;
        for (const Timed& t : timed) {
            if (t.row == row && t.throughput == throughput) return;
        }
        timed.push_back({row, throughput});
    };
    if (measure.latency) {
        for (const Row* row : rows) add(domain_baseline(table, *row), false);
    }
    for (const Row* row : rows) {
        if (measure.latency) add(row, false);
        if (measure.throughput) add(row, true);
    }
    for (const Timed& t : timed) (void)t.kernel()();

    // Round robin: every round times every kernel once, so that each one's
    // samples spread over the whole run and its minimum comes from the
    // quietest moments of the machine, not from one stretch of it.
    std::vector<std::vector<double>> samples(timed.size());
    unsigned completed = 0;
    for (; completed < repeat && !hooks.stop(); ++completed) {
        hooks.before_round(completed);
        for (std::size_t i = 0; i < timed.size(); ++i) {
            samples[i].push_back(time_one_call(timed[i].kernel()));
        }
    }
    // Core cycles: each round's ticks per step over the calibration's ticks
    // per step of the same round, a few milliseconds apart and so at the
    // same clock; the median of these ratios follows neither the clock's
    // drift over the run nor a single disturbed round. A throughput
    // kernel's steps are those of all its chains, so its ratio is one
    // chain's cycles per step over their number.
    const auto in_cycles = [&](std::size_t i) {
        std::vector<double> ratios;
        for (unsigned round = 0; round < completed; ++round) {
            ratios.push_back(samples[i][round] / samples[0][round]);
        }
        return summarize(ratios).median;
    };
    std::map<const Row*, RowStats> latency, throughput;
    for (std::size_t i = 0; i < timed.size() && completed > 0; ++i) {
        const Row* row = timed[i].row;
        if (timed[i].throughput) {
            RowStats& s = throughput[row];
            s.throughput_measured = true;
            s.tput = in_cycles(i);
            s.lanes_per_cycle = row->lanes / s.tput;
        } else {
            latency[row] = {row->name, 0, true, summarize(samples[i]), in_cycles(i)};
        }
    }

    Collected collected{{}, completed};
    for (const Row* row : rows) {
        if (!can_run_row(*row, features)) {
            collected.rows.push_back({row->name, missing_for(*row, features)});
            continue;
        }
        RowStats s{row->name};
        if (const auto found = latency.find(row); found != latency.end()) {
            s = found->second;
            const auto baseline = latency.find(domain_baseline(table, *row));
            s.net = baseline != latency.end() ? s.cycles - baseline->second.cycles : std::nan("");
        }
        if (const auto found = throughput.find(row); found != throughput.end()) {
            s.throughput_measured = true;
            s.tput = found->second.tput;
            s.lanes_per_cycle = found->second.lanes_per_cycle;
        }
        collected.rows.push_back(s);
    }
    return collected;
}

namespace {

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
    std::vector<const char*> names;
    for (const RowStats& row : record.rows) names.push_back(row.name);
    const int w = column_width(names);
    out += formatted("%-*s %9s %9s %9s %9s %9s %9s %12s\n", w, "row", "min", "median", "max",
                     "cycles~", "net~", "tput~", "lanes/cycle");
    for (const RowStats& row : record.rows) {
        if (row.missing != 0) {
            out += formatted("%-*s %9s  %s\n", w, row.name, "n/a", unavailable_note(row.missing).c_str());
            continue;
        }
        std::string line;
        if (row.measured) {
            line += formatted("%-*s %9.3f %9.3f %9.3f %9.2f %9.2f", w, row.name, row.ticks.min,
                              row.ticks.median, row.ticks.max, row.cycles, row.net);
        } else {
            line += formatted("%-*s %9s %9s %9s %9s %9s", w, row.name, "-", "-", "-", "-", "-");
        }
        if (row.throughput_measured) {
            line += formatted(" %9.2f %12.2f\n", row.tput, row.lanes_per_cycle);
        } else {
            line += formatted(" %9s %12s\n", "-", "-");
        }
        out += line;
    }
    out += "min, median, max: time-stamp-counter ticks per step over the timed calls\n"
           "cycles~: estimated core cycles per step, the median over the rounds of the\n"
           "         row's ticks over those of gpr_nothing (one dependent ADD, one cycle\n"
           "         on every x86-64 core) timed in the same round\n"
           "net~:    cycles~ less those of the domain's baseline (gpr_nothing,\n"
           "         sse_nothing, avx2_nothing, avx512_nothing): the step without its\n"
           "         feedback addition\n"
           "tput~:   core cycles per step with the step run on K independent chains, one\n"
           "         chain's cycles per step over K: the reciprocal throughput\n"
           "lanes/cycle: the lanes one step works on (1, 2, 4, 8 or 16) over tput~\n";
    out += describe_for_table("bsr_latency_stats", record.machine);
    out += run_line(record.run);
    return out;
}

std::string as_csv(const StatsRecord& record) {
    std::string out = "row,min,median,max,cycles,net,tput,lanes_per_cycle,needs\n";
    for (const RowStats& row : record.rows) {
        out += formatted("%s,", row.name);
        if (row.measured) {
            out += formatted("%.3f,%.3f,%.3f,%.3f,%.3f,", row.ticks.min, row.ticks.median,
                   row.ticks.max, row.cycles, row.net);
        } else {
            out += ",,,,,";
        }
        if (row.throughput_measured) {
            out += formatted("%.3f,%.3f,", row.tput, row.lanes_per_cycle);
        } else {
            out += ",,";
        }
        out += (row.missing != 0 ? features_text(row.missing) : "") + "\n";
    }
    return out;
}

const char* measure_name(const Measure& measure) {
    return measure.latency && measure.throughput ? "both"
           : measure.latency                     ? "latency"
                                                 : "throughput";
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
                   {"measure", measure_name(run.measure)},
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
        r["tput"] = row.throughput_measured ? rounded(row.tput) : nullptr;
        r["lanes_per_cycle"] = row.throughput_measured ? rounded(row.lanes_per_cycle) : nullptr;
        r["needs"] = row.missing == 0 ? nullptr : nlohmann::ordered_json(features_text(row.missing));
        json["rows"].push_back(r);
    }
    return json;
}

std::string format_stats(const StatsRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return stats_json(record).dump(2) + "\n";
        default: return as_table(record);
    }
}
