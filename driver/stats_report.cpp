#include "stats_report.h"

#include <cstdio>
#include <cstdint>

#include "measure.h"
#include "platform.h"

std::vector<double> time_kernel(kernel_fn kernel, unsigned repeat) {
    (void)kernel();
    std::vector<double> samples;
    samples.reserve(repeat);
    for (unsigned i = 0; i < repeat; ++i) {
        const std::uint64_t start = platform::read_time_stamp_counter();
        const std::uint32_t steps = kernel();
        const std::uint64_t end = platform::read_time_stamp_counter();
        samples.push_back(ticks_per_step(start, end, steps));
    }
    return samples;
}

std::vector<RowStats> collect_stats(std::span<const Row* const> rows, const Row& calibration,
                                    const CpuFeatures& features, unsigned repeat,
                                    const std::function<void(const Row&)>& progress) {
    progress(calibration);
    const Summary cycle = summarize(time_kernel(calibration.kernel, repeat));

    std::vector<RowStats> stats;
    for (const Row* row : rows) {
        if (!can_run(features, row->needs)) {
            stats.push_back({row->name, isa_name(row->needs), {}, 0.0});
            continue;
        }
        Summary ticks = cycle;
        if (row != &calibration) {
            progress(*row);
            ticks = summarize(time_kernel(row->kernel, repeat));
        }
        stats.push_back({row->name, nullptr, ticks, ticks.min / cycle.min});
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

std::string as_table(const std::vector<RowStats>& stats) {
    std::string out;
    append(&out, "%-33s %9s %9s %9s %9s\n", "row", "min", "median", "max", "cycles~");
    for (const RowStats& row : stats) {
        if (row.needs != nullptr) {
            append(&out, "%-33s %9s  (needs %s)\n", row.name, "n/a", row.needs);
        } else {
            append(&out, "%-33s %9.3f %9.3f %9.3f %9.2f\n", row.name, row.ticks.min,
                   row.ticks.median, row.ticks.max, row.cycles);
        }
    }
    out += "min, median, max: time-stamp-counter ticks per step over the timed calls\n"
           "cycles~: estimated core cycles per step, the row's min over the min of\n"
           "         gpr_nothing (one dependent ADD, one cycle on every x86-64 core)\n";
    return out;
}

std::string as_csv(const std::vector<RowStats>& stats) {
    std::string out = "row,min,median,max,cycles\n";
    for (const RowStats& row : stats) {
        if (row.needs != nullptr) {
            append(&out, "%s,,,,\n", row.name);
        } else {
            append(&out, "%s,%.3f,%.3f,%.3f,%.3f\n", row.name, row.ticks.min, row.ticks.median,
                   row.ticks.max, row.cycles);
        }
    }
    return out;
}

std::string as_json(const std::vector<RowStats>& stats) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const RowStats& row = stats[i];
        // Row names are plain identifiers: nothing to escape.
        if (row.needs != nullptr) {
            append(&out,
                   "  {\"row\": \"%s\", \"min\": null, \"median\": null, \"max\": null, "
                   "\"cycles\": null, \"needs\": \"%s\"}",
                   row.name, row.needs);
        } else {
            append(&out,
                   "  {\"row\": \"%s\", \"min\": %.3f, \"median\": %.3f, \"max\": %.3f, "
                   "\"cycles\": %.3f}",
                   row.name, row.ticks.min, row.ticks.median, row.ticks.max, row.cycles);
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
