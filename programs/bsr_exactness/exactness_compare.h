// Two records of bsr_exactness side by side: --compare. Rows are matched
// by name; for each, whether the two say the same of it.
#ifndef BSR_EXACTNESS_EXACTNESS_COMPARE_H
#define BSR_EXACTNESS_EXACTNESS_COMPARE_H

#include <optional>
#include <string>

#include "driver/command_line/command_line_types.h"
#include "driver/records/exactness_record.h"

// The comparison as a table, CSV or JSON.
std::string format_exactness_comparison(const ExactnessRecord& old_record,
                                        const ExactnessRecord& new_record, OutputFormat format);

// The comparison as JSON text.
std::string exactness_comparison_json_text(const ExactnessRecord& old_record,
                                           const ExactnessRecord& new_record);

#endif
