// Rows of the test's own making, for the code that runs a table of rows.
#ifndef BSR_LATENCY_TESTS_FAKE_ROWS_H
#define BSR_LATENCY_TESTS_FAKE_ROWS_H

#include "run_table.h"

// In the general registers where its name says so ("gpr_..."), else in
// the legacy SSE ones.
inline Row fake_row(const char* name, kernel_fn kernel, Features needs,
                    kernel_fn throughput = nullptr, unsigned lanes = 1, const char* computes = "") {
    const Bank* bank = is_scalar(std::string_view(name)) ? bank_of(32, Encoding::gpr)
                                                         : bank_of(128, Encoding::legacy);
    return Row{name,   computes,   bank, 32,      needs,   lanes, lanes,
               kernel, throughput, 1,    nullptr, nullptr, 0,     nullptr};
}

#endif
