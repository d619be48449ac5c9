// The check of a row of 8-bit or 16-bit lanes: every input of the width,
// in every lane position. Each input runs twice through the row's array
// kernel: once in every lane of a register of its own (so that a step
// right in lane 0 and wrong in lane 5 shows), once beside its neighbours,
// consecutive inputs side by side (so that a step whose lanes leak into
// each other shows). An input is wrong where either gives anything but its
// bit scan. The comparisons are checker.S's (count_unequal_<bits>).
#ifndef BSR_LATENCY_DRIVER_MEASURING_NARROW_CHECK_H
#define BSR_LATENCY_DRIVER_MEASURING_NARROW_CHECK_H

#include <functional>

#include "exactness_check.h"

// Each wrong input of `range` (the part of it below 2^lane_bits),
// smallest first, to `found` until it returns false.
void for_each_narrow_wrong(const Row& row, Range range, const std::function<bool(const WrongInput&)>& found);

// How many there are, below the lane's top bit and from it.
Wrongs count_narrow_wrong(const Row& row, Range range);

#endif
