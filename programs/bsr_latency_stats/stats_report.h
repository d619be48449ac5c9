// The report of bsr_latency_stats: a table, CSV or its JSON record.
#ifndef BSR_LATENCY_STATS_STATS_REPORT_H
#define BSR_LATENCY_STATS_STATS_REPORT_H

#include <string>
#include <vector>

#include "driver/command_line/command_line_types.h"
#include "driver/records/stats_record.h"

std::string format_stats(const StatsRecord& record, OutputFormat format);

// The rows whose cycles interval is wider than 2% of their cycles: their
// figures are not to be trusted to that.
std::vector<std::string> unsteady_rows(const StatsRecord& record);

#endif
