#include "run_benchmark.h"

#include <cstdio>

#include "measure.h"
#include "platform.h"

void run_benchmark(std::span<const Row> rows) {
    platform::raise_priority();
    platform::pin_to_first_processor();

    std::fputs(header_line, stdout);
    std::fputs(separator_line, stdout);
    for (const Row& row : rows) {
        if (is_scalar_row(row)) measure_kernel(row.name, row.kernel);
    }
    std::fputs(separator_line, stdout);
    for (const Row& row : rows) {
        if (!is_scalar_row(row)) measure_kernel(row.name, row.kernel);
    }
}
