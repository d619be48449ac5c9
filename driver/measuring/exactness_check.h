// Which inputs a row gets right: its own step run on every input of a
// range, each result compared with the index of the highest set bit. Only
// for rows whose step computes a whole bit scan (row.whole_scan()). The
// comparison and the counting are the checker's own hand-written code
// (checker.S, or the scanner of a hand-written row): whatever a compiler
// did to a compiled row's method, it cannot touch them, and the canaries
// prove them before a tool checks anything (self_check.h).
#ifndef BSR_LATENCY_DRIVER_MEASURING_EXACTNESS_CHECK_H
#define BSR_LATENCY_DRIVER_MEASURING_EXACTNESS_CHECK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/registry/run_table.h"

inline constexpr std::uint64_t all_inputs = 1ULL << 32;
inline constexpr std::uint64_t bit_31 = 1ULL << 31;

// Half-open: [lo, hi), hi at most 2^32.
struct Range {
    std::uint64_t lo, hi;
};

// The wrong results among the nonzero inputs below the lane's top bit
// (2^31 for 32-bit lanes, 2^63 for 64-bit ones) and from it: a signed
// conversion goes wrong in the second half alone.
struct Wrongs {
    std::uint64_t below_top_bit = 0;
    std::uint64_t from_top_bit = 0;
    std::uint64_t total() const { return below_top_bit + from_top_bit; }
};

// An input whose result is not its bit scan, and what the step gives for
// it, read as a signed number of the lane's width (in the lowest lane
// that gets it wrong, where it was tried in every lane).
struct WrongInput {
    std::uint64_t x;
    std::int64_t gives;
    // Where it was tried in every lane of a register of its own: a bit per
    // lane that got it wrong (lane 0 the lowest), so that a fault of one
    // lane names that lane. 0 where it was tried in one lane only, or was
    // wrong only beside its neighbours.
    std::uint64_t lanes = 0;
};

// Every lane of a register of `lanes` lanes, as WrongInput::lanes has them.
inline std::uint64_t all_lanes(std::size_t lanes) { return lanes >= 64 ? ~0ULL : (1ULL << lanes) - 1; }

// A lane's result of `lane_bits` (8 to 64) read as a signed number.
inline std::int64_t signed_lane(std::uint64_t value, unsigned lane_bits) {
    const unsigned shift = 64 - lane_bits;
    return static_cast<std::int64_t>(value << shift) >> shift;
}

// The 64-bit inputs beyond 2^32 that the check of a row of 64-bit lanes
// adds to its range (sweep.h).
struct Sweep;

// Whether checking the row runs its hand-written scanner on its runs of
// inputs (else its array kernel alone): where it has one and it is the
// faster here.
bool runs_scanner(const Row& row);

// The wrong results of the method's step among the nonzero inputs of the
// range, on the calling thread.
Wrongs count_wrong(const Row& row, Range range);

// Each wrong input of the range, smallest first, every lane of every
// register checked, to `found` until it returns false; on the calling
// thread.
void for_each_wrong(const Row& row, Range range, const std::function<bool(const WrongInput&)>& found);

// The smallest input of the range that the step gets wrong, and what it gives.
std::optional<WrongInput> first_wrong(const Row& row, Range range);

// What the step gives for 0, read as a signed number of the lane's width:
// one value, or nothing where any try differs. 0 is tried in its one-step
// entry with its registers seeded three ways, and in its array path at
// every position of a turn and every lane, after two different inputs in
// the registers the method writes. A row declared with an undefined 0 (as
// BSR's: it leaves its destination as it was) gives nothing whatever the
// tries saw.
std::optional<std::int64_t> zero_gives(const Row& row);

// A check that a row's own code ended: the signal ("SIGSEGV"), and the
// inputs it was checking.
struct Crash {
    std::string signal;
    Range inputs{0, 0};
};

struct RowCheck {
    bool interrupted = false;  // stopped before every chunk was checked
    Wrongs wrong;
    std::optional<WrongInput> first{};
    bool zero_checked = false;         // 0 lies in the range
    std::optional<std::int64_t> zero{};  // what 0 gives; nothing: it varies
    std::optional<Crash> crashed{};    // the step ended the check (a user's row)
    std::uint64_t swept = 0;           // inputs of a sweep checked beyond the range
    // Why the row was not checked, if it was not, with what to do: no
    // canary proves its shape, its shape failed the self-check, its check
    // made no progress. Nothing else of the check holds then.
    std::optional<std::string> not_checked{};
    bool every_lane = false;  // each input was tried in every lane of the register
};

struct Workers {
    unsigned threads = 1;
    std::uint64_t chunk = 1ULL << 22;  // inputs per piece of work
    // Called on the calling thread now and then with the share done.
    std::function<void(double done)> progress = [](double) {};
    // Asked as often: true ends the check after the chunks under way.
    std::function<bool()> stop = [] { return false; };
    // Told the inputs of each chunk as a worker starts it, and that it
    // ended, on the worker's thread (a child process keeps them, to name
    // the chunk it crashed in).
    std::function<void(Range chunk)> starting = [](Range) {};
    // Every input in every lane of the row's register (bsr_exactness
    // --every-lane), not only in the lane that a check side by side puts
    // it in: a fault of one lane shows. 8-bit and 16-bit lanes always.
    bool every_lane = false;
    // With every_lane: a check side by side of the same code, processor and
    // inputs (the first of the passes, each input in the lane a check side
    // by side puts it in) found the row right for all of them, so the
    // passes start at the second; where one finds a fault, every input is
    // tried in every lane again, to count and name it.
    bool first_pass_known_right = false;
    // A check run apart (a user's row) that makes no progress for so many
    // seconds is ended and reported as hung; 0: it may take forever.
    unsigned hang_seconds = 0;
};

// The whole check of one row, its chunks spread over the workers: the
// inputs of the range and, for a row of 64-bit lanes given a sweep, the
// sweep's too.
RowCheck check_row(const Row& row, Range range, const Workers& workers, const Sweep* sweep = nullptr);

// The wrong inputs of a range, smallest first, up to `limit` of them, and
// how many there are in all.
struct WrongList {
    bool interrupted = false;
    std::vector<WrongInput> inputs;
    std::uint64_t total = 0;
    std::optional<Crash> crashed;  // the step ended the check (a user's row)
};
WrongList list_wrong(const Row& row, Range range, std::uint64_t limit, const Workers& workers,
                     const Sweep* sweep = nullptr);

#endif
