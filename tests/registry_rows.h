// The registry's rows that a test walks.
#ifndef BSR_LATENCY_TESTS_REGISTRY_ROWS_H
#define BSR_LATENCY_TESTS_REGISTRY_ROWS_H

#include <vector>

#include "driver/registry/run_table.h"

// The rows of rows.def.
inline std::vector<const Row*> hand_written_rows() {
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) {
        if (row.origin == MethodOrigin::hand_written) rows.push_back(&row);
    }
    return rows;
}

// The rows whose step computes a whole bit scan, hand-written or compiled.
inline std::vector<const Row*> whole_scan_rows() {
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) {
        if (row.whole_scan()) rows.push_back(&row);
    }
    return rows;
}

#endif
