// SplitMix64 (Steele, Lea, Flood): a small generator whose sequence is the
// same on every platform and standard library, unlike std::shuffle's or
// the <random> distributions'. For the fixed orders and inputs that every
// run must repeat.
#ifndef BSR_LATENCY_DRIVER_MEASURING_SPLIT_MIX_H
#define BSR_LATENCY_DRIVER_MEASURING_SPLIT_MIX_H

#include <cstdint>

inline std::uint64_t split_mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

#endif
