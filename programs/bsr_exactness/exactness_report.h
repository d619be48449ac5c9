// The report of bsr_exactness: a table, CSV or its JSON record.
#ifndef BSR_EXACTNESS_EXACTNESS_REPORT_H
#define BSR_EXACTNESS_EXACTNESS_REPORT_H

#include <string>

#include "command_line_types.h"
#include "exactness_record.h"

std::string format_exactness(const ExactnessRecord& record, OutputFormat format);

// --wrong: each wrong input in hex and what it gives, a line each, and a
// last line with how many more there are past the limit.
std::string format_wrong_list(const WrongList& list, unsigned lane_bits);

#endif
