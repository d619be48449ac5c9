#include "exactness_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t max_lanes = 16;

using Lanes16 = std::array<std::uint32_t, max_lanes>;

// How many results of `count` inputs from `first` equal the bit scan
// `expected` that all of them share: the scanner for whole iterations,
// single steps for the rest, whose unused lanes repeat the last input.
std::uint64_t count_right(const Row& row, std::uint64_t first, std::uint64_t count,
                          std::uint32_t expected) {
    const std::uint64_t iterations = count / row.scan_inputs;
    Lanes16 equal{};
    if (iterations > 0) row.scan(static_cast<std::uint32_t>(first), iterations, expected, equal.data());
    std::uint64_t right = 0;
    for (std::uint32_t lane : equal) right += lane;
    const std::uint64_t end = first + count;
    for (std::uint64_t x = first + iterations * row.scan_inputs; x < end; x += row.width) {
        Lanes16 in{}, out{};
        for (std::size_t lane = 0; lane < row.width; ++lane) {
            in[lane] = static_cast<std::uint32_t>(std::min(x + lane, end - 1));
        }
        row.step_once(in.data(), out.data());
        for (std::size_t lane = 0; lane < row.width && x + lane < end; ++lane) {
            right += out[lane] == expected;
        }
    }
    return right;
}

}  // namespace

Wrongs count_wrong(const Row& row, Range range) {
    Wrongs wrong;
    // Within [2^k, 2^(k+1)) every input's bit scan is k.
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint64_t lo = std::max<std::uint64_t>(range.lo, 1ULL << k);
        const std::uint64_t hi = std::min<std::uint64_t>(range.hi, 2ULL << k);
        if (lo >= hi) continue;
        const std::uint64_t wrong_here = (hi - lo) - count_right(row, lo, hi - lo, k);
        (k < 31 ? wrong.below_2_31 : wrong.from_2_31) += wrong_here;
    }
    return wrong;
}

std::optional<FirstWrong> first_wrong(const Row& row, Range range) {
    if (count_wrong(row, range).total() == 0) return std::nullopt;
    // Halve the range, keeping the lower half where it holds a wrong input.
    while (range.hi - range.lo > 64) {
        const std::uint64_t mid = range.lo + (range.hi - range.lo) / 2;
        if (count_wrong(row, {range.lo, mid}).total() > 0) {
            range.hi = mid;
        } else {
            range.lo = mid;
        }
    }
    for (std::uint64_t x = std::max<std::uint64_t>(range.lo, 1); x < range.hi; ++x) {
        Lanes16 in{}, out{};
        in.fill(static_cast<std::uint32_t>(x));
        row.step_once(in.data(), out.data());
        const auto scan = static_cast<std::uint32_t>(std::bit_width(x) - 1);
        if (out[0] != scan) return FirstWrong{static_cast<std::uint32_t>(x), out[0]};
    }
    return std::nullopt;
}

std::optional<std::uint32_t> zero_gives(const Row& row) {
    // Registers that held different values before the step: a result that
    // depends on them shows.
    std::optional<std::uint32_t> value;
    for (std::uint32_t seed : {0x00000000U, 0xFFFFFFFFU, 0x5EED5EEDU}) {
        Lanes16 zeros{}, out{};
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
    const std::uint64_t chunk = std::max<std::uint64_t>(workers.chunk, 1);
    const std::uint64_t chunks = (range.hi - range.lo + chunk - 1) / chunk;
    const auto piece = [&](std::uint64_t i) {
        return Range{range.lo + i * chunk, std::min(range.hi, range.lo + (i + 1) * chunk)};
    };
    std::vector<Wrongs> per_chunk(chunks);
    std::atomic<std::uint64_t> next{0};
    std::uint64_t done = 0;
    std::mutex mutex;
    std::condition_variable chunk_done;
    const auto work = [&] {
        for (std::uint64_t i; (i = next.fetch_add(1)) < chunks;) {
            per_chunk[i] = count_wrong(row, piece(i));
            const std::lock_guard<std::mutex> lock(mutex);
            ++done;
            chunk_done.notify_one();
        }
    };
    // The workers take chunks in turn; this thread reports the progress.
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(workers.threads, 1U); ++t) threads.emplace_back(work);
    workers.progress(0.0);
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!chunk_done.wait_for(lock, std::chrono::milliseconds(200),
                                    [&] { return done == chunks; })) {
            workers.progress(static_cast<double>(done) / static_cast<double>(chunks));
            if (workers.stop()) {
                stopped = true;
                next = chunks;  // no worker takes another chunk
                break;
            }
        }
    }
    for (std::thread& thread : threads) thread.join();

    RowCheck result;
    if (stopped) {
        result.interrupted = true;
        return result;
    }
    for (std::uint64_t i = 0; i < chunks; ++i) {
        result.wrong.below_2_31 += per_chunk[i].below_2_31;
        result.wrong.from_2_31 += per_chunk[i].from_2_31;
        if (!result.first && per_chunk[i].total() > 0) result.first = first_wrong(row, piece(i));
    }
    result.zero_checked = range.lo == 0;
    if (result.zero_checked) result.zero = zero_gives(row);
    return result;
}
