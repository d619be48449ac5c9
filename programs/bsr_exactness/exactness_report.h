// The report of bsr_exactness: a table, CSV or a JSON record.
#ifndef BSR_EXACTNESS_EXACTNESS_REPORT_H
#define BSR_EXACTNESS_EXACTNESS_REPORT_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_line.h"
#include "exactness_check.h"
#include "machine.h"
#include "run_table.h"

struct RowReport {
    const Row* row;
    Features missing = 0;  // what this processor lacks to run it; none if it was checked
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

nlohmann::ordered_json exactness_json(const ExactnessRecord& record);

#endif
