#include "stats_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driver/platform/text.h"
#include "driver/records/library_calls.h"
#include "driver/records/record.h"
#include "driver/records/state_notes.h"
#include "driver/running/runs.h"

namespace {

// A figure of the row and its interval, right-aligned in a column, marked
// where it was not seen at rest: one without an interval keeps its digits
// under those of the figures with one.
std::string aligned(const RowStats& row, const char* figure, double value, const std::optional<Interval>& interval) {
    const auto split = row.by_state.find(figure);
    const bool shared = split != row.by_state.end() && !split->second.seen_at_rest && !std::isnan(value);
    return with_interval(value, interval) + (shared ? not_at_rest_mark : "") + (interval ? "" : "      ");
}

std::string run_line(const RunInfo& run) {
    std::string line = "run:     " + run.date + ", " + std::to_string(std::min(run.rounds, run.repeat)) + " of " +
                       std::to_string(run.repeat) + " rounds";
    if (run.rounds > run.repeat) {
        line += formatted(" and %u more for the rows short of calls at rest", run.rounds - run.repeat);
    }
    if (run.interrupted) line += " (interrupted)";
    line += " on processor " + std::to_string(run.cpu) +
            (run.pinned ? " (pinned)" : " (not pinned)") +
            (run.priority_raised ? ", priority raised" : ", priority unchanged");
    line += formatted(", time-stamp counter at %.3f GHz", run.tsc_ghz);
    if (run.states_kept()) {
        line += ", processor shared in " + share_text(*run.calls) + " of the timed calls";
    } else if (run.clock_disagreement) {
        line += run.shared() ? formatted(", processor shared with other work (clock chains %.1f%% apart)",
                                         std::fabs(*run.clock_disagreement) * 100)
                             : formatted(", clock chains within %.2f%%", std::fabs(*run.clock_disagreement) * 100);
    }
    if (run.clock_changed_after_wide()) {
        line += formatted(", the processor's clock changed after AVX-512 code (clock chains %.1f%% apart after it)",
                          std::fabs(*run.clock_disagreement_after_wide) * 100);
    }
    return wrapped(line, output_columns, "         ");
}

// Under the table: why a row's net~ is "-", and which rows run the core
// slower than scalar code, a line each.
std::string notes(const StatsRecord& record) {
    std::string out;
    std::vector<std::string> said;
    for (const RowStats& row : record.rows) {
        if (!row.net_withheld.empty() && std::find(said.begin(), said.end(), row.net_withheld) == said.end()) {
            said.push_back(row.net_withheld);
            out += wrapped("net~ -:  " + row.net_withheld + ": its rows' net~ would subtract a wrong baseline",
                           output_columns, "         ");
        }
    }
    for (const RowStats& row : record.rows) {
        if (row.clock_moved()) {
            out += wrapped("clock:   " + clock_ratio_text(row), output_columns, "         ");
        }
    }
    return out;
}

// A row whose exactness no check ever proved on this machine and build
// carries this mark after its name; one whose figures moved with the
// processor's state, the other.
constexpr const char* unproved_mark = "?";
constexpr const char* moved_mark = "*";

bool unproved(const RowStats& row) { return row.proved && !*row.proved; }
bool moved(const RowStats& row) { return row.moved(); }
bool not_at_rest(const RowStats& row) { return !row.not_at_rest().empty(); }

// The rows' names with their marks.
std::vector<std::string> marked_names(const StatsRecord& record) {
    std::vector<std::string> marked;
    for (const RowStats& row : record.rows) {
        marked.push_back(row.name + (unproved(row) ? unproved_mark : "") + (moved(row) ? moved_mark : ""));
    }
    return marked;
}

// The names' column: one beside the widest name, and its marks.
int name_width(const StatsRecord& record, const std::vector<std::string>& marked) {
    std::vector<const char*> names;
    for (const RowStats& row : record.rows) names.push_back(row.name.c_str());
    int w = column_width(names) + 1;
    for (const std::string& name : marked) w = std::max(w, static_cast<int>(name.size()));
    return w;
}

// A row's line: its figures, "-" where not measured, or what it needs.
std::string table_line(const RowStats& row, const std::string& name, int w) {
    if (!row.missing.empty()) return formatted("%-*s %9s  %s\n", w, name.c_str(), "n/a", unavailable_note(row.missing).c_str());
    std::string out;
    if (row.measured) {
        out += formatted("%-*s %9.3f %13s %13s", w, name.c_str(), row.ticks.median,
                         aligned(row, "cycles", row.cycles, row.cycles_ci).c_str(),
                         aligned(row, "net", row.net, row.net_ci).c_str());
    } else {
        out += formatted("%-*s %9s %13s %13s", w, name.c_str(), "-", "-", "-");
    }
    if (row.throughput_measured) {
        out += formatted(" %13s %11.2f", aligned(row, "tput", row.tput, row.tput_ci).c_str(), row.lanes_per_cycle);
    } else {
        out += formatted(" %13s %11s", "-", "-");
    }
    out += row.array_measured ? formatted(" %13s\n", aligned(row, "array", row.array, row.array_ci).c_str())
                              : formatted(" %13s\n", "-");
    return out;
}

// Under the table: what each column is.
constexpr char columns_key[] =
    "median:  time-stamp-counter ticks per step, the median over the timed calls\n"
    "cycles~: core cycles per step, the median over the calls that found the core at\n"
    "         rest (by the clock read beside each call, below); each call's ticks\n"
    "         over the core's clock read just before and after it by a chain of\n"
    "         dependent ADDs (one cycle each; for gpr_ rows) and one of IMULs\n"
    "         (three; the faster of the two for vector rows)\n"
    "net~:    the same less those of the domain's baseline (gpr_nothing,\n"
    "         gpr64_nothing, sse_nothing, avx2_nothing, avx512_nothing), round by\n"
    "         round: the step without its feedback addition\n"
    "tput~:   core cycles per step with the step run on K independent chains, one\n"
    "         chain's cycles per step over K: the reciprocal throughput\n"
    "±:       the larger half of the 95% confidence interval of the median over\n"
    "         the calls at rest, from their order statistics, widened to the medians\n"
    "         of five blocks of them, in their order, where those spread further\n"
    "lanes/cycle: the lanes one step works on over tput~\n"
    "array~:  lanes per cycle of the step over a 4 KiB array of inputs into a\n"
    "         4 KiB array of results, both in the L1 cache, K registers a turn:\n"
    "         with the loads, stores and loop (a whole bit scan's)\n";

// What each mark means, where a row carries it.
std::string marks_key(const StatsRecord& record) {
    std::string out;
    if (std::any_of(record.rows.begin(), record.rows.end(), unproved)) {
        out += std::string(unproved_mark) +
               ":       no check has proved which inputs the row gets right on this machine and build;\n"
               "         bsr_exactness ROW proves it once, and this tool sees it from then on\n";
    }
    if (std::any_of(record.rows.begin(), record.rows.end(), moved)) {
        out += std::string(moved_mark) +
               ":       a figure of the row moved with the processor's state beyond what the clock corrects:\n"
               "         at rest and shared with other work, their intervals apart (below; both in the JSON\n"
               "         record, by_state)\n";
    }
    if (std::any_of(record.rows.begin(), record.rows.end(), not_at_rest)) {
        out += std::string(not_at_rest_mark) +
               ":       not seen at rest: too few of its calls found the core at rest, even with more rounds;\n"
               "         the figure of the shared state\n";
    }
    return out;
}

std::string as_table(const StatsRecord& record) {
    const std::vector<std::string> marked = marked_names(record);
    const int w = name_width(record, marked);
    std::string out = formatted("%-*s %9s %13s %13s %13s %11s %13s\n", w, "row", "median", "cycles~", "net~",
                                "tput~", "lanes/cycle", "array~");
    for (std::size_t i = 0; i < record.rows.size(); ++i) out += table_line(record.rows[i], marked[i], w);
    out += columns_key;
    out += marks_key(record);
    out += notes(record);
    out += wrapped("state:   " + state_summary(record), output_columns, "         ");
    out += dispatcher_lines(record.rows);
    out += describe_for_table(stats_tool, record.machine);
    out += run_line(record.run);
    return out;
}

std::string figure(bool measured, double value) {
    return measured && !std::isnan(value) ? formatted("%.3f", value) : "";
}

std::string bounds(bool measured, const std::optional<Interval>& interval) {
    if (!measured || !interval) return ",";
    return formatted("%.3f,%.3f", interval->lo, interval->hi);
}

// The row's calls at rest and shared, and the figures not seen at rest
// ("cycles net"); empty fields where the record kept no states.
std::string states_csv(const StatsRecord& record, const RowStats& row) {
    if (!record.run.states_kept() || !row.missing.empty()) return ",,";
    const CallsByState samples = samples_of(row);
    std::string figures;
    for (const std::string& figure : row.not_at_rest()) figures += (figures.empty() ? "" : " ") + figure;
    return std::to_string(samples.at_rest) + "," + std::to_string(samples.shared) + "," + figures;
}

std::string as_csv(const StatsRecord& record) {
    std::string out =
        "row,min,median,max,cycles,cycles_lo,cycles_hi,net,net_lo,net_hi,tput,tput_lo,tput_hi,"
        "lanes_per_cycle,needs,lane_bits,array,array_lo,array_hi,calls_at_rest,calls_shared,not_at_rest\n";
    for (const RowStats& row : record.rows) {
        const bool m = row.measured, t = row.throughput_measured;
        out += row.name + "," + figure(m, row.ticks.min) + "," + figure(m, row.ticks.median) + "," +
               figure(m, row.ticks.max) + "," + figure(m, row.cycles) + "," +
               bounds(m, row.cycles_ci) + "," + figure(m, row.net) + "," + bounds(m, row.net_ci) +
               "," + figure(t, row.tput) + "," + bounds(t, row.tput_ci) + "," +
               figure(t, row.lanes_per_cycle) + "," + row.missing + "," + std::to_string(row.lane_bits) +
               "," + figure(row.array_measured, row.array) + "," + bounds(row.array_measured, row.array_ci) + "," +
               states_csv(record, row) + "\n";
    }
    return out;
}

}  // namespace

std::vector<std::string> unsteady_rows(const StatsRecord& record) {
    std::vector<std::string> rows;
    for (const RowStats& row : record.rows) {
        if (row.measured && row.cycles_ci && row.cycles_ci->hi - row.cycles_ci->lo > 0.02 * row.cycles) {
            rows.push_back(row.name);
        }
    }
    return rows;
}

std::string format_stats(const StatsRecord& record, OutputFormat format) {
    switch (format) {
        case OutputFormat::csv: return as_csv(record);
        case OutputFormat::json: return stats_json_text(record);
        default: return as_table(record);
    }
}
