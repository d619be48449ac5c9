// The check of a user's row, apart from the tool (platform::run_apart: a
// child process on Linux): a step that crashes ends the child, and the row
// is reported as crashed, with the signal and the inputs it was checking;
// one that never returns is ended with the child when the tool is told to
// stop. On Windows the check runs in this process.
#ifndef BSR_LATENCY_DRIVER_MEASURING_ISOLATED_CHECK_H
#define BSR_LATENCY_DRIVER_MEASURING_ISOLATED_CHECK_H

#include "exactness_check.h"

RowCheck check_row_apart(const Row& row, Range range, const Workers& workers, const Sweep* sweep = nullptr);
WrongList list_wrong_apart(const Row& row, Range range, std::uint64_t limit, const Workers& workers,
                           const Sweep* sweep = nullptr);

// Rows from a user's file are checked apart, the tools' own in process.
bool checked_apart(const Row& row);

#endif
