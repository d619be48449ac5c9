#include "exactness_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "driver/platform/cpu.h"
#include "kernels/checker.h"
#include "narrow_check.h"
#include "sweep.h"

namespace {

// The checker's own routines at the widest width this processor runs.
struct CheckerRoutines {
    void (*fill)(std::uint32_t*, std::size_t, std::uint32_t);
    std::uint64_t (*count_unequal)(const std::uint32_t*, std::size_t, std::uint32_t);
    std::size_t (*first_unequal)(const std::uint32_t*, std::size_t, std::uint32_t);
    void (*fill_64)(std::uint64_t*, std::size_t, std::uint64_t);
    std::uint64_t (*count_unequal_64)(const std::uint64_t*, std::size_t, std::uint64_t);
    unsigned bits;  // the width they work at
};

const CheckerRoutines& checker() {
    static const CheckerRoutines chosen = [] {
        const CpuFeatures features = detect_cpu_features();
        if (can_run(features, feature::avx512f)) {
            return CheckerRoutines{fill_consecutive_32_512, count_unequal_32_512, first_unequal_32_512,
                                   fill_consecutive_64_512, count_unequal_64_512, 512};
        }
        if (can_run(features, feature::avx2)) {
            return CheckerRoutines{fill_consecutive_32_256, count_unequal_32_256, first_unequal_32_256,
                                   fill_consecutive_64_256, count_unequal_64_256, 256};
        }
        return CheckerRoutines{fill_consecutive_32_128, count_unequal_32_128, first_unequal_32_128,
                               fill_consecutive_64_128, count_unequal_64_128, 128};
    }();
    return chosen;
}

constexpr std::size_t max_lanes = 16;

// Inputs a block of the array path takes: 16 KB of inputs and 16 KB of
// results, both in the L1 data cache.
constexpr std::size_t block_lanes = 1U << 12;

// A worker's inputs and results on the array path, of 32-bit lanes or
// of 64-bit ones.
struct Block {
    std::vector<std::uint32_t> inputs = std::vector<std::uint32_t>(block_lanes + max_lanes);
    std::vector<std::uint32_t> results = std::vector<std::uint32_t>(block_lanes + max_lanes);
    std::vector<std::uint64_t> wide_inputs = std::vector<std::uint64_t>(block_lanes + max_lanes);
    std::vector<std::uint64_t> wide_results = std::vector<std::uint64_t>(block_lanes + max_lanes);
};

Block& worker_block() {
    thread_local Block block;
    return block;
}

// The lanes of a row's register, which every-lane checking puts each
// input through: 1 for a row of one value.
std::size_t lanes_in_register(const Row& row) { return std::size_t{row.width} * 32 / row.lane_bits; }

// The results of the row's step on the `count` inputs from `first` (at
// most a block's), through its array kernel, the first of them in lane
// `lead` of the first register: the checker's own routine writes the
// inputs, the lanes before them repeat the first, the last register's
// unused lanes the last.
const std::uint32_t* results_of(const Row& row, std::uint64_t first, std::size_t count, std::size_t lead = 0) {
    Block& block = worker_block();
    const std::size_t registers = (lead + count + row.width - 1) / row.width;
    std::fill_n(block.inputs.begin(), lead, static_cast<std::uint32_t>(first));
    checker().fill(block.inputs.data() + lead, count, static_cast<std::uint32_t>(first));
    std::fill(block.inputs.begin() + static_cast<std::ptrdiff_t>(lead + count),
              block.inputs.begin() + static_cast<std::ptrdiff_t>(registers * row.width),
              static_cast<std::uint32_t>(first + count - 1));
    row.array(block.inputs.data(), block.results.data(), registers);
    return block.results.data() + lead;
}

// The array path of `count_wrong_among`, each block's first input in lane
// `lead` (blocks hold whole registers, so that every input keeps its lane).
std::uint64_t count_wrong_in_blocks(const Row& row, std::uint64_t first, std::uint64_t count,
                                    std::uint32_t expected, std::size_t lead) {
    std::uint64_t wrong = 0;
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block_lanes));
        wrong += checker().count_unequal(results_of(row, first, n, lead), n, expected);
        first += n;
        count -= n;
    }
    return wrong;
}

// The results of a row of 64-bit lanes on `count` inputs (at most a
// block's), which fill(out, first, count) writes from the `first`-th of a
// sequence, through its array kernel, the first in lane `lead`; the lanes
// before it repeat it, the last register's unused lanes the last input.
template <typename Fill>
const std::uint64_t* wide_results_of(const Row& row, std::uint64_t first, std::size_t count, Fill fill,
                                     std::size_t lead = 0) {
    Block& block = worker_block();
    const std::size_t lanes = row.width / 2;
    const std::size_t registers = (lead + count + lanes - 1) / lanes;
    fill(block.wide_inputs.data() + lead, first, count);
    std::fill_n(block.wide_inputs.begin(), lead, block.wide_inputs[lead]);
    std::fill(block.wide_inputs.begin() + static_cast<std::ptrdiff_t>(lead + count),
              block.wide_inputs.begin() + static_cast<std::ptrdiff_t>(registers * lanes),
              block.wide_inputs[lead + count - 1]);
    row.array(block.wide_inputs.data(), block.wide_results.data(), registers);
    return block.wide_results.data() + lead;
}

// Blocks of 64-bit inputs: as many bytes as the 32-bit ones.
constexpr std::size_t wide_block_lanes = block_lanes / 2;

// How many of the `count` inputs of a sequence, which all share the bit
// scan `expected`, a row of 64-bit lanes gets wrong.
template <typename Fill>
std::uint64_t count_wide_wrong(const Row& row, std::uint64_t count, std::uint32_t expected, Fill fill,
                               std::size_t rotation = 0) {
    std::uint64_t wrong = 0;
    for (std::uint64_t first = 0; first < count; first += wide_block_lanes) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - first, wide_block_lanes));
        wrong += checker().count_unequal_64(wide_results_of(row, first, n, fill, rotation), n, expected);
    }
    return wrong;
}

// Each of those it gets wrong, in their order, to `found` until it
// returns false; false then.
template <typename Fill>
bool each_wide_wrong(const Row& row, std::uint64_t count, std::uint32_t expected, Fill fill,
                     const std::function<bool(const WrongInput&)>& found) {
    for (std::uint64_t first = 0; first < count; first += wide_block_lanes) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - first, wide_block_lanes));
        const std::uint64_t* results = wide_results_of(row, first, n, fill);
        const std::uint64_t* inputs = worker_block().wide_inputs.data();
        for (std::size_t i = first_unequal_64_128(results, n, expected); i < n;
             i += 1 + first_unequal_64_128(results + i + 1, n - i - 1, expected)) {
            if (!found({inputs[i], static_cast<std::int64_t>(results[i])})) return false;
        }
    }
    return true;
}

// The lanes of one register's results that are not `expected`, a bit
// each, as the checker's own comparison finds them.
template <typename Element>
std::uint64_t wrong_lanes(const Element* lane, std::size_t lanes, std::uint32_t expected) {
    const auto first_unequal = [&](const Element* from, std::size_t n) {
        if constexpr (sizeof(Element) == 8) {
            return first_unequal_64_128(from, n, expected);
        } else {
            return checker().first_unequal(from, n, expected);
        }
    };
    std::uint64_t mask = 0;
    for (std::size_t at = first_unequal(lane, lanes); at < lanes; at += 1 + first_unequal(lane + at + 1, lanes - at - 1)) {
        mask |= 1ULL << at;
    }
    return mask;
}

// Every input in every lane: each of the `count` inputs of a sequence that
// fill(out, first, count) writes, in every lane of a register of its own,
// through the row's array kernel; each that is wrong in some lane, what
// the first such lane gives and which lanes, to `found` until it returns
// false; false then. So a step right in lane 0 and wrong in lane 5 shows,
// which a check of consecutive inputs side by side, each in one lane, does
// not see.
template <typename Element, typename Fill>
bool each_wrong_in_every_lane(const Row& row, std::uint64_t count, std::uint32_t expected, Fill fill,
                              const std::function<bool(const WrongInput&)>& found) {
    Block& block = worker_block();
    constexpr bool wide = sizeof(Element) == 8;
    Element* inputs = reinterpret_cast<Element*>(wide ? static_cast<void*>(block.wide_inputs.data())
                                                      : static_cast<void*>(block.inputs.data()));
    const Element* results = reinterpret_cast<const Element*>(wide ? static_cast<void*>(block.wide_results.data())
                                                                   : static_cast<void*>(block.results.data()));
    const std::size_t lanes = lanes_in_register(row);
    const std::size_t per_block = (wide ? wide_block_lanes : block_lanes) / lanes;
    std::vector<Element> values(per_block);
    for (std::uint64_t first = 0; first < count; first += per_block) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count - first, per_block));
        fill(values.data(), first, n);
        for (std::size_t i = 0; i < n; ++i) std::fill_n(inputs + i * lanes, lanes, values[i]);
        row.array(inputs, const_cast<Element*>(results), n);
        for (std::size_t i = 0; i < n; ++i) {
            const Element* lane = results + i * lanes;
            const std::uint64_t wrong = wrong_lanes(lane, lanes, expected);
            if (wrong == 0) continue;
            const std::size_t at = static_cast<std::size_t>(std::countr_zero(wrong));
            const std::int64_t gives = wide ? static_cast<std::int64_t>(lane[at]) : static_cast<std::int32_t>(lane[at]);
            if (!found({static_cast<std::uint64_t>(values[i]), gives, wrong})) return false;
        }
    }
    return true;
}

// The sequence of consecutive inputs from `lo`.
auto consecutive_from(std::uint64_t lo) {
    return [lo](std::uint64_t* out, std::uint64_t first, std::size_t count) {
        checker().fill_64(out, count, lo + first);
    };
}

// The 64-bit inputs first, first + 2^shift, first + 2 x 2^shift, ...
auto progression_from(std::uint64_t first, unsigned shift) {
    return [first, shift](std::uint64_t* out, std::uint64_t index, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) out[i] = first + ((index + i) << shift);
    };
}

// The array path of `count_wrong_among`, of either lane width.
std::uint64_t count_in_blocks(const Row& row, std::uint64_t first, unsigned shift, std::uint64_t count,
                              std::uint32_t expected, std::size_t lead) {
    if (row.lane_bits != 64) return count_wrong_in_blocks(row, first, count, expected, lead);
    if (shift == 0) return count_wide_wrong(row, count, expected, consecutive_from(first), lead);
    return count_wide_wrong(row, count, expected, progression_from(first, shift), lead);
}

// How many of the results of the row's scanner, over `iterations` turns of
// the inputs from `first`, 2^shift apart, are `expected`.
std::uint64_t right_by_scanner(const Row& row, std::uint64_t first, unsigned shift, std::uint64_t iterations,
                               std::uint32_t expected) {
    std::uint64_t right = 0;
    if (row.scan_64 != nullptr) {
        std::array<std::uint64_t, max_lanes> equal{};
        row.scan_64(first, iterations, expected, equal.data(), shift);
        for (std::uint64_t lane : equal) right += lane;
    } else {
        std::array<std::uint32_t, max_lanes> equal{};
        row.scan(static_cast<std::uint32_t>(first), iterations, expected, equal.data());
        for (std::uint32_t lane : equal) right += lane;
    }
    return right;
}

// The wrong results among the `count` inputs from `first`, 2^shift apart
// (1 apart but in the sweep, of 64-bit lanes), which all share the bit
// scan `expected`, the input `first` in lane `rotation` of its register
// and each other as far on: a hand-written row's scanner for its whole
// iterations, the array path for the rest and for a compiled row.
std::uint64_t count_wrong_among(const Row& row, std::uint64_t first, std::uint64_t count,
                                std::uint32_t expected, std::size_t rotation = 0, unsigned shift = 0) {
    if (!runs_scanner(row)) return count_in_blocks(row, first, shift, count, expected, rotation);
    std::uint64_t wrong = 0;
    {
        // The scanner puts its first input in lane 0: it starts where the
        // rotation has lane 0, the inputs before that go the array path.
        const std::size_t lanes = lanes_in_register(row);
        const std::uint64_t head = std::min<std::uint64_t>(count, (lanes - rotation % lanes) % lanes);
        wrong += count_in_blocks(row, first, shift, head, expected, rotation);
        first += head << shift;
        count -= head;
        const std::uint64_t iterations = count / row.scan_inputs;
        if (iterations > 0) {
            wrong += iterations * row.scan_inputs - right_by_scanner(row, first, shift, iterations, expected);
            first += (iterations * row.scan_inputs) << shift;
            count -= iterations * row.scan_inputs;
        }
    }
    return wrong + count_in_blocks(row, first, shift, count, expected, 0);
}

// The sequence of swept inputs of one highest bit, from its `lo`-th.
auto swept_from(const SweptBit& bit, std::uint64_t lo) {
    return [&bit, lo](std::uint64_t* out, std::uint64_t first, std::size_t count) {
        bit.fill(out, lo + first, count);
    };
}

// `f(lo, hi, k)` for each part of the nonzero inputs of `range` that lies
// within [2^k, 2^(k+1)), where every input's bit scan is k.
template <typename F>
void for_each_power_of_two(Range range, F f) {
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint64_t lo = std::max<std::uint64_t>(range.lo, 1ULL << k);
        const std::uint64_t hi = std::min<std::uint64_t>(range.hi, 2ULL << k);
        if (lo < hi && !f(lo, hi, k)) return;
    }
}

// A piece of the inputs that one worker takes at a time: consecutive
// inputs of the range, or a slice of the swept inputs of one highest bit.
struct Part {
    Range inputs;                     // the inputs, or the indices of the swept ones
    const SweptBit* swept = nullptr;  // whose swept inputs, if any
    // The inputs it holds, as a crash report names them.
    Range bounds() const {
        if (swept == nullptr) return inputs;
        return {swept->input(inputs.lo), swept->input(inputs.hi - 1) + 1};
    }
};

// The range's chunks, then the sweep's.
std::vector<Part> parts_of(Range range, std::uint64_t chunk, const std::vector<SweptBit>& swept) {
    std::vector<Part> parts;
    for (std::uint64_t lo = range.lo; lo < range.hi; lo += chunk) {
        parts.push_back({{lo, std::min(range.hi, lo + chunk)}});
    }
    // A highest bit's swept inputs in whole patterns, about a chunk's
    // worth: each tail's inputs a pattern apart for the scanner.
    for (const SweptBit& bit : swept) {
        const std::uint64_t step = std::max<std::uint64_t>(chunk / bit.tails(), 1) * bit.tails();
        for (std::uint64_t lo = 0; lo < bit.count(); lo += step) {
            parts.push_back({{lo, std::min(bit.count(), lo + step)}, &bit});
        }
    }
    return parts;
}

// The sequence of consecutive 32-bit inputs from `lo`.
auto consecutive_32_from(std::uint64_t lo) {
    return [lo](std::uint32_t* out, std::uint64_t first, std::size_t count) {
        checker().fill(out, count, static_cast<std::uint32_t>(lo + first));
    };
}

// The wrong results of a part, each input in the lane `rotation` lanes on
// from where a check side by side puts it.
Wrongs count_part_rotated(const Row& row, const Part& part, std::size_t rotation) {
    if (part.swept != nullptr) {
        const SweptBit& bit = *part.swept;
        const std::uint64_t tails = bit.tails();
        std::uint64_t wrong = 0;
        if (runs_scanner(row) && part.inputs.lo % tails == 0 && part.inputs.hi % tails == 0) {
            // Whole patterns (parts_of): the inputs of each tail, a pattern
            // apart, run through the scanner.
            const std::uint64_t patterns = (part.inputs.hi - part.inputs.lo) / tails;
            for (std::uint64_t tail = 0; tail < tails; ++tail) {
                wrong += count_wrong_among(row, bit.input(part.inputs.lo + tail), patterns, bit.bit(), rotation,
                                           bit.pattern_shift());
            }
        } else {
            wrong = count_wide_wrong(row, part.inputs.hi - part.inputs.lo, bit.bit(),
                                     swept_from(bit, part.inputs.lo), rotation);
        }
        return bit.bit() == 63 ? Wrongs{0, wrong} : Wrongs{wrong, 0};
    }
    if (row.lane_bits < 32) return count_narrow_wrong(row, part.inputs);
    Wrongs wrong;
    for_each_power_of_two(part.inputs, [&](std::uint64_t lo, std::uint64_t hi, std::uint32_t k) {
        (k + 1 < row.lane_bits ? wrong.below_top_bit : wrong.from_top_bit) +=
            count_wrong_among(row, lo, hi - lo, k, rotation);
        return true;
    });
    return wrong;
}

// Each input of the part that is wrong in some lane of the register, each
// found in every lane of a register of its own.
void each_wrong_of_part_in_every_lane(const Row& row, const Part& part,
                                      const std::function<bool(const WrongInput&)>& found) {
    if (part.swept != nullptr) {
        const SweptBit& bit = *part.swept;
        each_wrong_in_every_lane<std::uint64_t>(row, part.inputs.hi - part.inputs.lo, bit.bit(),
                                                swept_from(bit, part.inputs.lo), found);
        return;
    }
    for_each_power_of_two(part.inputs, [&](std::uint64_t lo, std::uint64_t hi, std::uint32_t k) {
        return row.lane_bits == 64 ? each_wrong_in_every_lane<std::uint64_t>(row, hi - lo, k, consecutive_from(lo), found)
                                   : each_wrong_in_every_lane<std::uint32_t>(row, hi - lo, k, consecutive_32_from(lo), found);
    });
}

// Whether checking a row in every lane asks more than a check side by
// side: a register of several 32-bit or 64-bit lanes (8-bit and 16-bit
// ones are checked in every lane always).
bool lanes_to_rotate(const Row& row, bool every_lane) {
    return every_lane && row.lane_bits >= 32 && lanes_in_register(row) > 1;
}

// The wrong results of a part. In every lane: one pass of it per lane of
// the register, each input a lane further in each (but the first, where
// it is known to find nothing); where any pass finds an input wrong, the
// inputs wrong in some lane, counted each in every lane of a register of
// its own.
Wrongs count_part(const Row& row, const Part& part, const Workers& workers) {
    if (!lanes_to_rotate(row, workers.every_lane)) return count_part_rotated(row, part, 0);
    bool any = false;
    for (std::size_t rotation = workers.first_pass_known_right ? 1 : 0; rotation < lanes_in_register(row) && !any;
         ++rotation) {
        any = count_part_rotated(row, part, rotation).total() > 0;
    }
    Wrongs wrong;
    if (!any) return wrong;
    const std::uint64_t top_bit = 1ULL << (row.lane_bits - 1);
    each_wrong_of_part_in_every_lane(row, part, [&](const WrongInput& input) {
        (input.x < top_bit ? wrong.below_top_bit : wrong.from_top_bit) += 1;
        return true;
    });
    return wrong;
}

void each_wrong_of_part(const Row& row, const Part& part, bool every_lane,
                        const std::function<bool(const WrongInput&)>& found) {
    if (lanes_to_rotate(row, every_lane)) return each_wrong_of_part_in_every_lane(row, part, found);
    if (part.swept == nullptr) return for_each_wrong(row, part.inputs, found);
    const SweptBit& bit = *part.swept;
    each_wide_wrong(row, part.inputs.hi - part.inputs.lo, bit.bit(), swept_from(bit, part.inputs.lo), found);
}

// The parts, each counted by one of the workers in turn.
struct ChunkCounts {
    bool stopped = false;
    std::vector<Wrongs> per_chunk;
};

ChunkCounts count_chunks(const Row& row, const std::vector<Part>& parts, const Workers& workers) {
    const std::uint64_t chunks = parts.size();
    ChunkCounts counts;
    counts.per_chunk.resize(chunks);
    std::atomic<std::uint64_t> next{0};
    std::uint64_t done = 0;
    std::mutex mutex;
    std::condition_variable chunk_done;
    const auto work = [&] {
        for (std::uint64_t i; (i = next.fetch_add(1)) < chunks;) {
            workers.starting(parts[i].bounds());
            counts.per_chunk[i] = count_part(row, parts[i], workers);
            const std::lock_guard<std::mutex> lock(mutex);
            ++done;
            chunk_done.notify_one();
        }
    };
    // The workers take chunks in turn; this thread reports the progress.
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(workers.threads, 1U); ++t) threads.emplace_back(work);
    workers.progress(0.0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!chunk_done.wait_for(lock, std::chrono::milliseconds(200),
                                    [&] { return done == chunks; })) {
            workers.progress(static_cast<double>(done) / static_cast<double>(chunks));
            if (workers.stop()) {
                counts.stopped = true;
                next = chunks;  // no worker takes another chunk
                break;
            }
        }
    }
    for (std::thread& thread : threads) thread.join();
    return counts;
}

// The swept highest bits that checking the row runs: a sweep's, for a row
// of 64-bit lanes given one.
std::vector<SweptBit> swept_for(const Row& row, const Sweep* sweep) {
    if (sweep == nullptr || row.lane_bits != 64) return {};
    return swept_bits(*sweep);
}

}  // namespace

bool runs_scanner(const Row& row) {
    // The legacy SSE scanner of 64-bit lanes counts two lanes in four
    // instructions (SSE2 has no PCMPEQQ) beside a step that leaves no room
    // for them: where the checker counts four or eight lanes an instruction,
    // the array kernel is the faster (by an eighth for the SSE clampcare and
    // PSHUFB rows on a Zen 5).
    if (row.scanner() == nullptr) return false;
    return !(row.lane_bits == 64 && row.bank->encoding == Encoding::legacy && checker().bits > 128);
}

Wrongs count_wrong(const Row& row, Range range) { return count_part_rotated(row, Part{range}, 0); }

void for_each_wrong(const Row& row, Range range,
                    const std::function<bool(const WrongInput&)>& found) {
    if (row.lane_bits < 32) return for_each_narrow_wrong(row, range, found);
    for_each_power_of_two(range, [&](std::uint64_t lo, std::uint64_t hi, std::uint32_t k) {
        if (row.lane_bits == 64) {
            return each_wide_wrong(row, hi - lo, k, consecutive_from(lo), found);
        }
        for (std::uint64_t first = lo; first < hi; first += block_lanes) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(hi - first, block_lanes));
            const std::uint32_t* results = results_of(row, first, n);
            const auto first_unequal = checker().first_unequal;
            for (std::size_t i = first_unequal(results, n, k); i < n;
                 i += 1 + first_unequal(results + i + 1, n - i - 1, k)) {
                if (!found({first + i, static_cast<std::int32_t>(results[i])})) return false;
            }
        }
        return true;
    });
}

std::optional<WrongInput> first_wrong(const Row& row, Range range) {
    std::optional<WrongInput> first;
    for_each_wrong(row, range, [&](const WrongInput& wrong) {
        first = wrong;
        return false;
    });
    return first;
}

std::optional<std::int64_t> zero_gives(const Row& row) {
    if (row.zero_undefined) return std::nullopt;
    const unsigned bytes = row.lane_bits / 8;
    const std::size_t register_bytes = 4 * std::size_t{row.width};
    std::optional<std::int64_t> value;
    // Each try's lane: one value for all, or it varies.
    const auto agrees = [&](const unsigned char* lane) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, lane, bytes);
        const std::int64_t gives = signed_lane(bits, row.lane_bits);
        if (value && *value != gives) return false;
        value = gives;
        return true;
    };
    // One step, its result register seeded three ways.
    for (std::uint32_t seed : {0x00000000U, 0xFFFFFFFFU, 0x5EED5EEDU}) {
        std::array<std::uint32_t, max_lanes> zeros{}, out{};
        out.fill(seed);
        row.step_once(zeros.data(), out.data());
        const auto* lanes = reinterpret_cast<const unsigned char*>(out.data());
        for (std::size_t at = 0; at + bytes <= register_bytes; at += bytes) {
            if (!agrees(lanes + at)) return std::nullopt;
        }
    }
    // The array path: 0 at every position of a turn (up to 32 registers,
    // more than any array loop takes a turn) and every lane, the other
    // registers holding one input or another, so that the registers the
    // method writes hold what those left.
    constexpr std::size_t positions = 32;
    std::vector<unsigned char> in((positions + 1) * register_bytes), out(in.size());
    for (const unsigned char history : {static_cast<unsigned char>(0x01), static_cast<unsigned char>(0xFF)}) {
        for (std::size_t position = 0; position < positions; ++position) {
            for (std::size_t at = 0; at + bytes <= register_bytes; at += bytes) {
                std::fill(in.begin(), in.end(), history);
                const std::size_t lane = position * register_bytes + at;
                std::fill_n(in.begin() + static_cast<std::ptrdiff_t>(lane), bytes, 0);
                row.array(in.data(), out.data(), positions + 1);
                if (!agrees(out.data() + lane)) return std::nullopt;
            }
        }
    }
    return value;
}

RowCheck check_row(const Row& row, Range range, const Workers& workers, const Sweep* sweep) {
    const std::vector<SweptBit> swept = swept_for(row, sweep);
    const std::vector<Part> parts = parts_of(range, std::max<std::uint64_t>(workers.chunk, 1), swept);
    const ChunkCounts counts = count_chunks(row, parts, workers);
    RowCheck result;
    if (counts.stopped) {
        result.interrupted = true;
        return result;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Wrongs& w = counts.per_chunk[i];
        result.wrong.below_top_bit += w.below_top_bit;
        result.wrong.from_top_bit += w.from_top_bit;
        if (!result.first && w.total() > 0) {
            each_wrong_of_part(row, parts[i], workers.every_lane, [&](const WrongInput& wrong) {
                result.first = wrong;
                return false;
            });
        }
    }
    for (const SweptBit& bit : swept) result.swept += bit.count();
    result.every_lane = workers.every_lane || row.lane_bits < 32 || lanes_in_register(row) == 1;
    result.zero_checked = range.lo == 0;
    if (result.zero_checked) result.zero = zero_gives(row);
    return result;
}

WrongList list_wrong(const Row& row, Range range, std::uint64_t limit, const Workers& workers,
                     const Sweep* sweep) {
    const std::vector<SweptBit> swept = swept_for(row, sweep);
    const std::vector<Part> parts = parts_of(range, std::max<std::uint64_t>(workers.chunk, 1), swept);
    const ChunkCounts counts = count_chunks(row, parts, workers);
    WrongList list;
    if (counts.stopped) {
        list.interrupted = true;
        return list;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        list.total += counts.per_chunk[i].total();
        if (counts.per_chunk[i].total() == 0 || list.inputs.size() >= limit) continue;
        each_wrong_of_part(row, parts[i], workers.every_lane, [&](const WrongInput& wrong) {
            list.inputs.push_back(wrong);
            return list.inputs.size() < limit;
        });
    }
    return list;
}
