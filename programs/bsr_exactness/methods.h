// The rows whose step computes a whole bit scan, with the scanners that
// run their steps.
#ifndef BSR_EXACTNESS_METHODS_H
#define BSR_EXACTNESS_METHODS_H

#include <span>
#include <string>

#include "scanners.h"

struct Method {
    const char* row;  // as named in the stats tool's rows
    unsigned lanes;   // inputs per step: 1, 4 or 16
    unsigned inputs_per_iteration;  // of the scanner: lanes x its copies
    scan_fn scan;            // null where this build leaves the row out
    step_once_fn step_once;
};

// In the order of the rows.
std::span<const Method> methods();

const Method* find_method(const std::string& row);

#endif
