// Every hand-written routine that takes arguments, called through the
// checked call with its arguments where the convention puts them: each
// row's and each canary's one-step entry, scanner and array kernel, and
// the checker's own routines (checker.S). The kernels that take none are
// the kernel tests' own business.
#ifndef BSR_LATENCY_TESTS_CHECKED_ENTRIES_H
#define BSR_LATENCY_TESTS_CHECKED_ENTRIES_H

#include <string>
#include <vector>

#include "checked_call.h"
#include "driver/platform/cpu.h"

struct EntryReport {
    std::string routine;
    std::vector<std::string> problems;  // none: it kept the convention
};

// Under Windows x64 (`windows`) or System V, each routine that this
// processor runs.
std::vector<EntryReport> check_entries(bool windows, Recorded recorded, const CpuFeatures& features);

#endif
