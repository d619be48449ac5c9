// Which inputs a row gets right: its own step run on every input of a
// range, each result compared with the index of the highest set bit. Only
// for rows with a scanner (row.scan), whose step computes a whole bit scan.
#ifndef BSR_LATENCY_DRIVER_EXACTNESS_CHECK_H
#define BSR_LATENCY_DRIVER_EXACTNESS_CHECK_H

#include <cstdint>
#include <functional>
#include <optional>

#include "run_table.h"

inline constexpr std::uint64_t all_inputs = 1ULL << 32;
inline constexpr std::uint64_t bit_31 = 1ULL << 31;

// Half-open: [lo, hi), hi at most 2^32.
struct Range {
    std::uint64_t lo, hi;
};

struct Wrongs {
    std::uint64_t below_2_31 = 0;  // among 1 <= x < 2^31
    std::uint64_t from_2_31 = 0;   // among 2^31 <= x < 2^32
    std::uint64_t total() const { return below_2_31 + from_2_31; }
};

// The wrong results of the method's step among the nonzero inputs of the
// range, on the calling thread.
Wrongs count_wrong(const Row& row, Range range);

struct FirstWrong {
    std::uint32_t x;
    std::uint32_t gives;
};

// The smallest input of the range that the step gets wrong, and what it gives.
std::optional<FirstWrong> first_wrong(const Row& row, Range range);

// What the step gives for 0: one value, or nothing where it differs by
// lane or depends on what the register held before (as BSR's does).
std::optional<std::uint32_t> zero_gives(const Row& row);

struct RowCheck {
    bool interrupted = false;  // stopped before every chunk was checked
    Wrongs wrong;
    std::optional<FirstWrong> first;
    bool zero_checked = false;          // 0 lies in the range
    std::optional<std::uint32_t> zero;  // what 0 gives; nothing: it varies
};

struct Workers {
    unsigned threads = 1;
    std::uint64_t chunk = 1ULL << 22;  // inputs per piece of work
    // Called on the calling thread now and then with the share done.
    std::function<void(double done)> progress = [](double) {};
    // Asked as often: true ends the check after the chunks under way.
    std::function<bool()> stop = [] { return false; };
};

// The whole check of one row, its chunks spread over the workers.
RowCheck check_row(const Row& row, Range range, const Workers& workers);

#endif
