// The report of bsr_exactness: a table, CSV or its JSON record.
#ifndef BSR_EXACTNESS_EXACTNESS_REPORT_H
#define BSR_EXACTNESS_EXACTNESS_REPORT_H

#include <cstddef>
#include <string>

#include "driver/command_line/command_line_types.h"
#include "driver/records/exactness_record.h"

std::string format_exactness(const ExactnessRecord& record, OutputFormat format);

// --wrong: each wrong input in hex and what it gives, a line each (with
// the lanes of a register of `lanes` it is wrong in, where it was tried in
// every lane and is right in some), and a last line with how many more
// there are past the limit.
std::string format_wrong_list(const WrongList& list, unsigned lane_bits, std::size_t lanes);

#endif
