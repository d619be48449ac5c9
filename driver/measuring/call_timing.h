// The cost of one call of bsr::highest_bits (a dispatcher row's array) on
// a short array: what a caller pays for the dispatch, the call and the
// loop's ends besides the scan, which the 4 KiB batch of array~ hides.
#ifndef BSR_LATENCY_DRIVER_MEASURING_CALL_TIMING_H
#define BSR_LATENCY_DRIVER_MEASURING_CALL_TIMING_H

#include <cstddef>
#include <cstdint>

#include "driver/registry/run_table.h"

// The arrays a dispatcher row is timed on, in elements of its width.
inline constexpr std::size_t call_elements[] = {16, 256, 4096};

// Calls the row's array on `elements` elements (one of call_elements),
// from one input array into one output array, as many times as make about
// as many elements as a batch of array~ has lanes over a latency kernel's
// steps; returns the calls, the "steps" a timing divides by.
std::uint32_t run_calls(const Row& row, std::size_t elements);

#endif
