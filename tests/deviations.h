// What each row whose step computes a whole bit scan gives: the bit scan
// of every nonzero input, but for the known deviations, each worked out
// from an independent model of the method (C++'s own conversions, under
// the same rounding); and what it gives for 0. A new exact row declares
// only its zero.
#ifndef BSR_LATENCY_TESTS_DEVIATIONS_H
#define BSR_LATENCY_TESTS_DEVIATIONS_H

#include <cstdint>
#include <optional>

#include "driver/registry/run_table.h"

// The index of the highest set bit of a nonzero x.
std::uint32_t bit_scan(std::uint64_t x);

// What the row's step gives for the nonzero input x (below 2^32 for a row
// of 32-bit lanes), read as a signed number of the lane's width.
std::int64_t expected_result(const Row& row, std::uint64_t x);

// What the row's step gives for 0, read so.
struct ZeroGives {
    enum class What { value, varies, undefined } what;
    std::int64_t value = 0;
};

// A value; or, for BSR, what the register held (it varies with it where
// the one-step entry seeds that register, and is undefined where the
// compiler chose the register). Fails the test where the row has not
// declared it. A row of bitscan.h gives what its hand-written twin (the
// row of its name without _cpp) gives, for 0 and for every other input.
ZeroGives expected_zero(const Row& row);

#endif
