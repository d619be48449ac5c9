#include "run_benchmark.h"

#include <cstdio>

#include "driver/measuring/measure.h"
#include "driver/platform/platform.h"

namespace {

void run_row(const Row& row, const CpuFeatures& features) {
    const Features missing = missing_for(row, features);
    if (missing == 0) {
        measure_kernel(row.name, row.kernel);
    } else {
        print_unavailable_row(row.name, features_text(missing).c_str());
    }
}

}  // namespace

void run_benchmark(std::span<const Row> rows, const CpuFeatures& features) {
    platform::keep_running_if_output_fails();
    (void)platform::raise_priority();
    platform::pin_to_first_processor();

    std::fputs(header_line, stdout);
    std::fputs(separator_line, stdout);
    for (const Row& row : rows) {
        if (row.scalar()) run_row(row, features);
    }
    std::fputs(separator_line, stdout);
    for (const Row& row : rows) {
        if (!row.scalar()) run_row(row, features);
    }
}
