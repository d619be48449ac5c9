#include "exactness_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "checker.h"
#include "cpu_features.h"

namespace {

// The checker's own routines at the widest width this processor runs.
struct CheckerRoutines {
    void (*fill)(std::uint32_t*, std::size_t, std::uint32_t);
    std::uint64_t (*count_unequal)(const std::uint32_t*, std::size_t, std::uint32_t);
    std::size_t (*first_unequal)(const std::uint32_t*, std::size_t, std::uint32_t);
};

const CheckerRoutines& checker() {
    static const CheckerRoutines chosen = [] {
        const CpuFeatures features = detect_cpu_features();
        if (can_run(features, feature::avx512f)) {
            return CheckerRoutines{fill_consecutive_32_512, count_unequal_32_512, first_unequal_32_512};
        }
        if (can_run(features, feature::avx2)) {
            return CheckerRoutines{fill_consecutive_32_256, count_unequal_32_256, first_unequal_32_256};
        }
        return CheckerRoutines{fill_consecutive_32_128, count_unequal_32_128, first_unequal_32_128};
    }();
    return chosen;
}

constexpr std::size_t max_lanes = 16;

// Inputs a block of the array path takes: 16 KB of inputs and 16 KB of
// results, both in the L1 data cache.
constexpr std::size_t block_lanes = 1U << 12;

// A worker's inputs and results on the array path.
struct Block {
    std::vector<std::uint32_t> inputs = std::vector<std::uint32_t>(block_lanes + max_lanes);
    std::vector<std::uint32_t> results = std::vector<std::uint32_t>(block_lanes + max_lanes);
};

Block& worker_block() {
    thread_local Block block;
    return block;
}

// The results of the row's step on the `count` inputs from `first` (at
// most a block's), through its array kernel: the checker's own routine
// writes the inputs, the last register's unused lanes repeat the last one.
const std::uint32_t* results_of(const Row& row, std::uint64_t first, std::size_t count) {
    Block& block = worker_block();
    const std::size_t registers = (count + row.width - 1) / row.width;
    checker().fill(block.inputs.data(), count, static_cast<std::uint32_t>(first));
    std::fill(block.inputs.begin() + static_cast<std::ptrdiff_t>(count),
              block.inputs.begin() + static_cast<std::ptrdiff_t>(registers * row.width),
              static_cast<std::uint32_t>(first + count - 1));
    row.array(block.inputs.data(), block.results.data(), registers);
    return block.results.data();
}

// The wrong results among the `count` inputs from `first`, which all share
// the bit scan `expected`: a hand-written row's scanner for its whole
// iterations, the array path for the rest and for a compiled row.
std::uint64_t count_wrong_among(const Row& row, std::uint64_t first, std::uint64_t count,
                                std::uint32_t expected) {
    std::uint64_t wrong = 0;
    if (row.scan != nullptr) {
        const std::uint64_t iterations = count / row.scan_inputs;
        if (iterations > 0) {
            std::array<std::uint32_t, max_lanes> equal{};
            row.scan(static_cast<std::uint32_t>(first), iterations, expected, equal.data());
            std::uint64_t right = 0;
            for (std::uint32_t lane : equal) right += lane;
            wrong += iterations * row.scan_inputs - right;
            first += iterations * row.scan_inputs;
            count -= iterations * row.scan_inputs;
        }
    }
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block_lanes));
        wrong += checker().count_unequal(results_of(row, first, n), n, expected);
        first += n;
        count -= n;
    }
    return wrong;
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

// The range's chunks, each counted by one of the workers in turn.
struct ChunkCounts {
    bool stopped = false;
    std::vector<Wrongs> per_chunk;
};

Range chunk_of(Range range, std::uint64_t chunk, std::uint64_t i) {
    return {range.lo + i * chunk, std::min(range.hi, range.lo + (i + 1) * chunk)};
}

ChunkCounts count_chunks(const Row& row, Range range, const Workers& workers) {
    const std::uint64_t chunk = std::max<std::uint64_t>(workers.chunk, 1);
    const std::uint64_t chunks = (range.hi - range.lo + chunk - 1) / chunk;
    ChunkCounts counts;
    counts.per_chunk.resize(chunks);
    std::atomic<std::uint64_t> next{0};
    std::uint64_t done = 0;
    std::mutex mutex;
    std::condition_variable chunk_done;
    const auto work = [&] {
        for (std::uint64_t i; (i = next.fetch_add(1)) < chunks;) {
            const Range piece = chunk_of(range, chunk, i);
            workers.starting(piece);
            counts.per_chunk[i] = count_wrong(row, piece);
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

}  // namespace

Wrongs count_wrong(const Row& row, Range range) {
    Wrongs wrong;
    for_each_power_of_two(range, [&](std::uint64_t lo, std::uint64_t hi, std::uint32_t k) {
        (k < 31 ? wrong.below_2_31 : wrong.from_2_31) += count_wrong_among(row, lo, hi - lo, k);
        return true;
    });
    return wrong;
}

void for_each_wrong(const Row& row, Range range,
                    const std::function<bool(const WrongInput&)>& found) {
    for_each_power_of_two(range, [&](std::uint64_t lo, std::uint64_t hi, std::uint32_t k) {
        for (std::uint64_t first = lo; first < hi; first += block_lanes) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(hi - first, block_lanes));
            const std::uint32_t* results = results_of(row, first, n);
            const auto first_unequal = checker().first_unequal;
            for (std::size_t i = first_unequal(results, n, k); i < n;
                 i += 1 + first_unequal(results + i + 1, n - i - 1, k)) {
                if (!found({static_cast<std::uint32_t>(first + i), results[i]})) return false;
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

std::optional<std::uint32_t> zero_gives(const Row& row) {
    // Registers that held different values before the step: a result that
    // depends on them shows.
    std::optional<std::uint32_t> value;
    for (std::uint32_t seed : {0x00000000U, 0xFFFFFFFFU, 0x5EED5EEDU}) {
        std::array<std::uint32_t, max_lanes> zeros{}, out{};
        out.fill(seed);
        row.step_once(zeros.data(), out.data());
        for (std::size_t lane = 0; lane < row.width; ++lane) {
            if (value && *value != out[lane]) return std::nullopt;
            value = out[lane];
        }
    }
    return value;
}

RowCheck check_row(const Row& row, Range range, const Workers& workers) {
    const ChunkCounts counts = count_chunks(row, range, workers);
    RowCheck result;
    if (counts.stopped) {
        result.interrupted = true;
        return result;
    }
    const std::uint64_t chunk = std::max<std::uint64_t>(workers.chunk, 1);
    for (std::uint64_t i = 0; i < counts.per_chunk.size(); ++i) {
        const Wrongs& w = counts.per_chunk[i];
        result.wrong.below_2_31 += w.below_2_31;
        result.wrong.from_2_31 += w.from_2_31;
        if (!result.first && w.total() > 0) result.first = first_wrong(row, chunk_of(range, chunk, i));
    }
    result.zero_checked = range.lo == 0;
    if (result.zero_checked) result.zero = zero_gives(row);
    return result;
}

WrongList list_wrong(const Row& row, Range range, std::uint64_t limit, const Workers& workers) {
    const ChunkCounts counts = count_chunks(row, range, workers);
    WrongList list;
    if (counts.stopped) {
        list.interrupted = true;
        return list;
    }
    const std::uint64_t chunk = std::max<std::uint64_t>(workers.chunk, 1);
    for (std::uint64_t i = 0; i < counts.per_chunk.size(); ++i) {
        list.total += counts.per_chunk[i].total();
        if (counts.per_chunk[i].total() == 0 || list.inputs.size() >= limit) continue;
        for_each_wrong(row, chunk_of(range, chunk, i), [&](const WrongInput& wrong) {
            list.inputs.push_back(wrong);
            return list.inputs.size() < limit;
        });
    }
    return list;
}
