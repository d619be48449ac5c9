// Rows of the test's own making, for the code that runs a table of rows.
#ifndef BSR_LATENCY_TESTS_FAKE_ROWS_H
#define BSR_LATENCY_TESTS_FAKE_ROWS_H

#include "run_table.h"

inline Row fake_row(const char* name, kernel_fn kernel, Features needs,
                    kernel_fn throughput = nullptr, unsigned lanes = 1, const char* computes = "") {
    return Row{name,       computes, Bank::xmm, needs,   lanes, lanes,
               kernel,     throughput, 1,       nullptr, nullptr, 0};
}

#endif
