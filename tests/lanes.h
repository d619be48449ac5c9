#ifndef BSR_LATENCY_TESTS_LANES_H
#define BSR_LATENCY_TESTS_LANES_H

#include <array>
#include <cstdint>

// A 128-bit vector as four 32-bit lanes, lane 0 first.
using Lanes = std::array<std::uint32_t, 4>;

inline Lanes splat(std::uint32_t value) { return {value, value, value, value}; }

#endif
