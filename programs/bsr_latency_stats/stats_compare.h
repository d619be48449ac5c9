// Two records of bsr_latency_stats side by side: --compare. Rows are
// matched by name; a figure has changed only where its intervals in the
// two records do not overlap, else the ratio is within noise.
#ifndef BSR_LATENCY_STATS_STATS_COMPARE_H
#define BSR_LATENCY_STATS_STATS_COMPARE_H

#include <optional>
#include <string>

#include "driver/command_line/command_line_types.h"
#include "driver/records/stats_record.h"

// The comparison as a table, CSV or JSON.
std::string format_comparison(const StatsRecord& old_record, const StatsRecord& new_record,
                              OutputFormat format);

// The comparison as JSON text.
std::string comparison_json_text(const StatsRecord& old_record, const StatsRecord& new_record);

#endif
