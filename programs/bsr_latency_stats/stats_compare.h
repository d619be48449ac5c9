// Two JSON records of bsr_latency_stats side by side: --compare.
#ifndef BSR_LATENCY_STATS_STATS_COMPARE_H
#define BSR_LATENCY_STATS_STATS_COMPARE_H

#include <optional>
#include <string>
#include <vector>

struct MeasuredRow {
    std::string name;
    double cycles, net;
};

// What a comparison needs of one record.
struct StatsFile {
    std::string brand;  // of the machine
    std::string date;   // of the run
    std::vector<MeasuredRow> rows;  // the rows with figures, in the file's order
};

// Reads the record in `path`; where it is not one, says what is wrong.
std::optional<StatsFile> load_stats_record(const std::string& path, std::string* problem);

// The same, from the text of a file.
std::optional<StatsFile> parse_stats_record(const std::string& text, std::string* problem);

// A header naming both machines, then per row the cycles and net cycles of
// each side and the ratio NEW/OLD of the cycles; rows that only one side
// measured are listed as such.
std::string format_comparison(const StatsFile& old_record, const StatsFile& new_record);

#endif
