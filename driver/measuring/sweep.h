// The 64-bit inputs beyond 2^32 that a row of 64-bit lanes is checked on,
// besides every input below 2^32: 2^64 inputs are too many to run, so the
// check runs those that decide a method's result.
//
// For every highest set bit h from 32 to 63, every pattern of the 16 bits
// below h, and below those, each of a fixed set of tails of h - 16 bits:
// all zeros, all ones, ones from the top of the tail down to each position
// with zeros below, ones from each position down to bit 0, a single one at
// each position, and 32 fixed pseudo-random tails.
//
// Why these: a method that converts to floating point goes wrong where
// the conversion rounds up into the next power of two. Rounding to
// nearest to a significand of p bits does so exactly where the p + 1 bits
// from h down are all ones, whatever lies below; a method working on
// 32-bit halves or bytes decides at the borders of those. So what decides
// is how far the run of ones from bit h reaches, and where: every length
// of that run, with zeros below it (ones from the top down to each
// position, the 16-bit patterns for the short ones), is in the sweep, at
// every h, and so are the inputs just past each border (a single one at
// each position) and whole runs of ones at the bottom.
#ifndef BSR_LATENCY_DRIVER_MEASURING_SWEEP_H
#define BSR_LATENCY_DRIVER_MEASURING_SWEEP_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Sweep {
    unsigned lowest_bit = 32, highest_bit = 63;  // the highest set bits swept
    bool runs_and_single_ones = true;            // else only the tails of all zeros and all ones
    unsigned random_tails = 32;
};

// The full sweep, as the tools run it.
inline constexpr Sweep full_sweep{};

inline constexpr unsigned sweep_pattern_bits = 16;

// The swept inputs whose highest set bit is `bit`, ascending: the pattern
// is the high part of the index, the tail the low.
class SweptBit {
public:
    SweptBit(const Sweep& sweep, unsigned bit);
    unsigned bit() const { return bit_; }
    std::uint64_t count() const { return (std::uint64_t{1} << sweep_pattern_bits) * tails_.size(); }
    std::uint64_t tails() const { return tails_.size(); }
    // Where the pattern lies: the inputs of one tail are 2^pattern_shift()
    // apart, pattern after pattern.
    unsigned pattern_shift() const { return tail_bits_; }
    std::uint64_t input(std::uint64_t index) const {
        const std::uint64_t pattern = index / tails_.size();
        return (std::uint64_t{1} << bit_) | pattern << tail_bits_ | tails_[index % tails_.size()];
    }
    // out[i] = input(first + i) for i < count.
    void fill(std::uint64_t* out, std::uint64_t first, std::size_t count) const;
    // Whether x is one of them.
    bool holds(std::uint64_t x) const;

private:
    unsigned bit_, tail_bits_;
    std::vector<std::uint64_t> tails_;  // distinct, ascending
};

// Every highest bit of the sweep, lowest first.
std::vector<SweptBit> swept_bits(const Sweep& sweep);

// How many inputs the sweep holds.
std::uint64_t sweep_size(const Sweep& sweep);

#endif
