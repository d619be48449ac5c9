// The report of bsr_exactness: a table, CSV or a JSON record.
#ifndef BSR_EXACTNESS_EXACTNESS_REPORT_H
#define BSR_EXACTNESS_EXACTNESS_REPORT_H

#include <string>
#include <vector>

#include "check.h"
#include "exactness_options.h"
#include "machine.h"

struct RowReport {
    const char* row;
    std::string missing;  // why it was not checked ("AVX-512CD", "not built"); empty if it was
    RowCheck check{};
    double seconds = 0, cpu_seconds = 0;
};

struct ExactnessRecord {
    Machine machine;
    std::string date;  // UTC, ISO 8601
    Range range{0, all_inputs};
    unsigned threads = 1;
    double seconds = 0, cpu_seconds = 0;
    std::vector<RowReport> rows;
};

std::string format_exactness(const ExactnessRecord& record, OutputFormat format);

#endif
