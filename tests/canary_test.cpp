// The checker against its canaries: every shape of scanner, hand-written
// and compiled, at every input that it treats differently (each lane of
// each copy of a turn of its scanner and of its array loop, the tail of a
// range, the edges of chunks and of the array path's blocks, 2^31 - 1 and
// 2^32 - 1), must find the canary wrong there and nowhere else. These are
// the tests that a compiler's merging or dropping of a comparison fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "driver/measuring/self_check.h"
#include "driver/measuring/sweep.h"
#include "driver/registry/run_table.h"
#include "kernels/checker.h"
#include "processor_support.h"

namespace canaries {

constexpr std::uint64_t p24 = 1ULL << 24, p31 = 1ULL << 31;

struct Case {
    Range range;
    std::uint64_t wrong;
    std::uint64_t chunk = 1ULL << 22;
    unsigned threads = 1;
    std::optional<Sweep> sweep{};  // of a canary of 64-bit lanes
};

// Inputs of one turn of the canary's shapes: its scanner's iteration and
// its array loop's chains (a hand-written array kernel takes up to 31
// registers a turn), with the next register besides.
std::uint64_t span_of(const Row& canary) {
    const std::uint64_t scanner = canary.scanner() != nullptr ? canary.scan_inputs : 0;
    const std::uint64_t array = std::uint64_t{std::max(canary.chains, 31U)} * canary.width;
    return std::max(scanner, array) + canary.width;
}

std::vector<Case> telling_cases(const Row& canary) {
    std::vector<Case> cases;
    if (canary.lane_bits < 32) {
        // Every input of the width goes through every lane: the first, the
        // last, either side of the top bit and of a block's 4096 results,
        // in the whole range and in ranges that end at it.
        const std::uint64_t inputs = 1ULL << canary.lane_bits, top = inputs / 2;
        for (std::uint64_t wrong : {std::uint64_t{1}, std::uint64_t{2}, top - 1, top, top + 1, inputs - 1}) {
            cases.push_back({{0, inputs}, wrong, 1000, 2});
            cases.push_back({{wrong, wrong + 1}, wrong});
        }
        if (canary.lane_bits == 16) {
            for (std::uint64_t wrong : {4095, 4096, 4097, 8191}) cases.push_back({{0, inputs}, wrong});
        }
        return cases;
    }
    const std::uint64_t span = span_of(canary);
    for (std::uint64_t i = 0; i < span; ++i) {
        // Counted by the scanner, found by the array path.
        cases.push_back({{p24, p24 + 3 * span + 5}, p24 + i});
        // A range shorter than a turn, ending anywhere: the tails.
        cases.push_back({{p24, p24 + i + 1 + i % 3}, p24 + i});
    }
    // The edges of chunks, on two workers, and of the array path's blocks.
    for (std::uint64_t wrong : {p24 - 500, p24 + 499, p24 + 500, p24 + 4095, p24 + 4096}) {
        cases.push_back({{p24 - 500, p24 + 9000}, wrong, 1000, 2});
    }
    cases.push_back({{p31 - 1000, p31 + 1000}, p31 - 1, 700, 2});
    cases.push_back({{p31 - 1000, p31 + 1000}, p31, 700, 2});
    cases.push_back({{all_inputs - 5000, all_inputs}, all_inputs - 1, 1000, 2});
    if (canary.lane_bits == 64) {
        // The swept inputs: where the conversion to double first rounds up,
        // a pattern and a tail in the middle of a highest bit's inputs, across
        // chunks of two workers, and the last input of all; the range then
        // holds nothing (1 to 1).
        const auto of_bit = [](unsigned bit) { return Sweep{bit, bit, true, 0}; };
        cases.push_back({{1, 1}, 0x003FFFFFFFFFFFFFULL, 1000, 2, of_bit(53)});
        cases.push_back({{1, 1}, (1ULL << 40) | (0xABCDULL << 24) | (1ULL << 3), 1000, 2, of_bit(40)});
        cases.push_back({{1, 1}, (1ULL << 32) | 1, 1ULL << 22, 1, of_bit(32)});
        // In the scanner's run of a tail's inputs, a pattern apart: a lane
        // and copy other than the first.
        cases.push_back({{1, 1}, (1ULL << 45) | (0x1235ULL << 29) | 7, 1ULL << 22, 1, of_bit(45)});
        cases.push_back({{1, 1}, ~0ULL, 777, 2, Sweep{63, 63, false, 0}});
    }
    return cases;
}

class CanaryShape : public testing::TestWithParam<const Row*> {};

TEST_P(CanaryShape, FoundWrongExactlyWhereItIsAtEveryTellingInput) {
    const Row& canary = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(canary.needs);
    for (const Case& c : telling_cases(canary)) {
        Workers workers;
        workers.threads = c.threads;
        workers.chunk = c.chunk;
        const auto problem =
            canary_problem(canary, c.range, c.wrong, workers, c.sweep ? &*c.sweep : nullptr);
        EXPECT_EQ(problem, std::nullopt)
            << "in [" << c.range.lo << ", " << c.range.hi << ") chunk " << c.chunk;
    }
    for (std::uint32_t& lane : canary_input) lane = 0;
}

// Every wrong input of a canary listed, however it lies in the lanes: the
// canary's own input, and nothing else.
TEST_P(CanaryShape, ListsItsOneWrongInput) {
    const Row& canary = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(canary.needs);
    // An input of the canary's width, in a range around it.
    const std::uint64_t wrong = canary.lane_bits < 32 ? 77 : 0x12345677;
    const Range range = canary.lane_bits < 32 ? Range{0, 1ULL << canary.lane_bits} : Range{0x12340000, 0x12350000};
    set_canary_input(canary, wrong);
    const WrongList list = list_wrong(canary, range, 10, Workers{});
    for (std::uint32_t& lane : canary_input) lane = 0;
    EXPECT_EQ(list.total, 1U);
    ASSERT_EQ(list.inputs.size(), 1U);
    EXPECT_EQ(list.inputs[0].x, wrong);
    EXPECT_EQ(list.inputs[0].gives, std::bit_width(wrong));
    if (canary.lane_bits != 64) return;
    // And in the sweep, after the range's.
    const std::uint64_t swept = (1ULL << 50) | (0x1234ULL << 34) | ((1ULL << 34) - 1);
    set_canary_input(canary, swept);
    const Sweep sweep{50, 50, true, 0};
    const WrongList wide = list_wrong(canary, {0x12340000, 0x12350000}, 10, Workers{}, &sweep);
    for (std::uint32_t& lane : canary_input) lane = 0;
    EXPECT_EQ(wide.total, 1U);
    ASSERT_EQ(wide.inputs.size(), 1U);
    EXPECT_EQ(wide.inputs[0].x, swept);
    EXPECT_EQ(wide.inputs[0].gives, 51);
}

INSTANTIATE_TEST_SUITE_P(Canaries, CanaryShape, testing::ValuesIn([] {
                             std::vector<const Row*> rows;
                             for (const Row& canary : canary_rows()) rows.push_back(&canary);
                             return rows;
                         }()),
                         [](const testing::TestParamInfo<const Row*>& param_info) {
                             return std::string(param_info.param->name);
                         });

// The scanner of 64-bit lanes called alone, on inputs beyond 2^32: of
// consecutive ones that carry out of their low 32 bits within the call,
// and of ones 2^24 apart as the sweep's of a tail. The canary's wrong
// input at every place of the call (the first, each lane of each copy,
// the last) is counted in its lane alone, one just outside the call or
// between its inputs in none, and the counts are added to what equal[]
// held, of no lane beyond the register's.
TEST(Scanner64, CountsTheWrongInputInItsLaneAloneAtEveryPlaceOfACall) {
    std::size_t scanners = 0;
    for (const Row& canary : canary_rows()) {
        if (canary.scan_64 == nullptr) continue;
        SCOPED_TRACE(canary.name);
        if (!this_processor_runs(canary.needs)) continue;
        ++scanners;
        constexpr std::uint64_t iterations = 3, held = 5;
        const std::uint64_t inputs = iterations * canary.scan_inputs;
        struct Call {
            std::uint64_t first;
            unsigned shift;
        };
        for (const Call call : {Call{(1ULL << 40) + (1ULL << 32) - canary.scan_inputs - 3, 0},
                                Call{(1ULL << 40) | (0xFFULL << 24) | 5, 24}}) {
            SCOPED_TRACE("shift " + std::to_string(call.shift));
            const auto place = [&](std::int64_t i) { return call.first + (static_cast<std::uint64_t>(i) << call.shift); };
            std::vector<std::uint64_t> wrongs{place(0) + 1};
            for (std::int64_t i = -1; i <= static_cast<std::int64_t>(inputs); ++i) wrongs.push_back(place(i));
            for (const std::uint64_t wrong : wrongs) {
                set_canary_input(canary, wrong);
                std::array<std::uint64_t, 16> equal;
                equal.fill(held);
                canary.scan_64(call.first, iterations, 40, equal.data(), call.shift);
                const std::uint64_t offset = wrong - call.first;
                const bool inside = wrong >= call.first && offset < inputs << call.shift &&
                                    offset % (1ULL << call.shift) == 0;
                for (std::size_t lane = 0; lane < equal.size(); ++lane) {
                    const bool its_lane = inside && (offset >> call.shift) % canary.lanes == lane;
                    const std::uint64_t right = lane < canary.lanes ? inputs / canary.lanes - its_lane : 0;
                    EXPECT_EQ(equal[lane], held + right) << "wrong at first + " << offset << ", lane " << lane;
                }
            }
        }
    }
    for (std::uint32_t& lane : canary_input) lane = 0;
    EXPECT_GE(scanners, 2U) << "the gpr64 and xmm banks' run everywhere";
}

// The checker's own routines at every width this processor runs, on
// lengths around their vector loops and tails: each element that differs,
// wherever it lies, is counted and found, and the inputs are consecutive.
TEST(CheckerRoutines, EveryWidthCountsAndFindsEveryElementThatDiffers) {
    struct Width {
        const char* name;
        Features needs;
        void (*fill)(std::uint32_t*, std::size_t, std::uint32_t);
        std::uint64_t (*count)(const std::uint32_t*, std::size_t, std::uint32_t);
        std::size_t (*first)(const std::uint32_t*, std::size_t, std::uint32_t);
    };
    const Width widths[] = {
        {"128", feature::sse2, fill_consecutive_32_128, count_unequal_32_128, first_unequal_32_128},
        {"256", feature::avx2, fill_consecutive_32_256, count_unequal_32_256, first_unequal_32_256},
        {"512", feature::avx512f, fill_consecutive_32_512, count_unequal_32_512, first_unequal_32_512},
    };
    for (const Width& w : widths) {
        if (!this_processor_runs(w.needs)) continue;
        SCOPED_TRACE(w.name);
        for (std::size_t n = 0; n <= 70; ++n) {
            std::vector<std::uint32_t> values(n + 1, 0xA5A5A5A5);
            w.fill(values.data(), n, 0xFFFFFFF0);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], std::uint32_t(0xFFFFFFF0 + i));
            ASSERT_EQ(values[n], 0xA5A5A5A5U) << "written past n = " << n;
            std::vector<std::uint32_t> results(n + 1, 7);
            EXPECT_EQ(w.count(results.data(), n, 7), 0U);
            EXPECT_EQ(w.first(results.data(), n, 7), n);
            for (std::size_t p = 0; p < n; ++p) {
                results[p] = 8;
                EXPECT_EQ(w.count(results.data(), n, 7), 1U) << "n " << n << " at " << p;
                EXPECT_EQ(w.first(results.data(), n, 7), p) << "n " << n;
                EXPECT_EQ(w.count(results.data(), n, 8), n - 1) << "n " << n;
                results[p] = 7;
            }
        }
    }
}

// The same of the routines of 64-bit results.
TEST(CheckerRoutines, SixtyFourBitResultsAtEveryWidth) {
    struct Width {
        const char* name;
        Features needs;
        void (*fill)(std::uint64_t*, std::size_t, std::uint64_t);
        std::uint64_t (*count)(const std::uint64_t*, std::size_t, std::uint64_t);
    };
    const Width widths[] = {
        {"128", feature::sse2, fill_consecutive_64_128, count_unequal_64_128},
        {"256", feature::avx2, fill_consecutive_64_256, count_unequal_64_256},
        {"512", feature::avx512f, fill_consecutive_64_512, count_unequal_64_512},
    };
    const std::uint64_t expected = 0x7FFFFFFF00000007ULL;
    for (const Width& w : widths) {
        if (!this_processor_runs(w.needs)) continue;
        SCOPED_TRACE(w.name);
        for (std::size_t n = 0; n <= 40; ++n) {
            std::vector<std::uint64_t> values(n + 1, 0xA5A5A5A5A5A5A5A5ULL);
            w.fill(values.data(), n, 0xFFFFFFFFFFFFFFF0ULL);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], 0xFFFFFFFFFFFFFFF0ULL + i);
            ASSERT_EQ(values[n], 0xA5A5A5A5A5A5A5A5ULL) << "written past n = " << n;
            std::vector<std::uint64_t> results(n + 1, expected);
            EXPECT_EQ(w.count(results.data(), n, expected), 0U);
            EXPECT_EQ(first_unequal_64_128(results.data(), n, expected), n);
            for (std::size_t p = 0; p < n; ++p) {
                // Either half alone differing makes the element differ.
                for (std::uint64_t other : {expected ^ std::uint64_t{1}, expected ^ (std::uint64_t{1} << 40)}) {
                    results[p] = other;
                    EXPECT_EQ(w.count(results.data(), n, expected), 1U) << "n " << n << " at " << p;
                    EXPECT_EQ(first_unequal_64_128(results.data(), n, expected), p) << "n " << n;
                }
                results[p] = expected;
            }
        }
    }
}

// A row of narrow lanes wrong in one lane position alone (lane 5, at one
// input) is found: every input runs in every lane.
const Row* narrow_source = nullptr;
void array_wrong_in_lane_5_at_77(const void* in, void* out, std::size_t count) {
    narrow_source->array(in, out, count);
    const auto* inputs = static_cast<const std::uint8_t*>(in);
    auto* results = static_cast<std::uint8_t*>(out);
    const std::size_t lanes = narrow_source->width * 4;
    for (std::size_t r = 0; r < count; ++r) {
        if (inputs[r * lanes + 5] == 77) results[r * lanes + 5] += 1;
    }
}

TEST(SelfCheck, EveryLanePositionOfANarrowLaneIsChecked) {
    const Row* canary = nullptr;
    for (const Row& c : canary_rows()) {
        if (c.lane_bits == 8 && !c.compiled && !c.bank->vex_or_evex()) canary = &c;
    }
    ASSERT_NE(canary, nullptr);
    SKIP_UNLESS_PROCESSOR_RUNS(canary->needs);
    narrow_source = canary;
    Row broken = *canary;
    broken.array = array_wrong_in_lane_5_at_77;
    set_canary_input(broken, 200);  // the canary's own input elsewhere
    const WrongList list = list_wrong(broken, {0, 256}, 10, Workers{});
    for (std::uint32_t& lane : canary_input) lane = 0;
    ASSERT_EQ(list.total, 2U);
    EXPECT_EQ(list.inputs[0].x, 77U);
    EXPECT_EQ(list.inputs[0].gives, 7);
    EXPECT_EQ(list.inputs[1].x, 200U);
}

// Every shape that a row can have (every bank, every lane width its rows
// may scan, hand-written or compiled from a BSR_METHOD, whose chains the
// bank sets) has its canary, of that very shape; each canary is found at
// exactly its inputs by CanaryShape above.
TEST(SelfCheck, EveryShapeARowCanHaveHasItsCanary) {
    std::size_t shapes = 0;
    for (const Bank* bank : every_bank()) {
        for (unsigned lane_bits : lane_widths) {
            if (!bank->scans(lane_bits)) continue;
            for (const bool compiled : {false, true}) {
                SCOPED_TRACE(std::string(bank->name) + " " + std::to_string(lane_bits) + (compiled ? " compiled" : ""));
                const unsigned chains = !bank->vector() ? 6 : bank->evex() ? 8 : 4;
                const Row shape{.name = "a_row", .computes = "", .bank = bank, .lane_bits = lane_bits,
                                .needs = bank->needs, .lanes = bank->bits / lane_bits, .width = bank->width(),
                                .chains = compiled ? chains : 0, .compiled = compiled, .scans = true};
                const Row* canary = canary_for(shape);
                ASSERT_NE(canary, nullptr);
                EXPECT_EQ(canary->bank, bank);
                EXPECT_EQ(canary->lane_bits, lane_bits);
                EXPECT_EQ(canary->compiled, compiled);
                if (compiled) {
                    EXPECT_EQ(canary->chains, chains);
                }
                ++shapes;
            }
        }
    }
    EXPECT_EQ(shapes, 2 * (2 + 6 * std::size(lane_widths)));
}

// Each row's shapes have a canary, and the quick self-check of all of them
// holds on this processor.
TEST(SelfCheck, EveryRowHasItsCanaryAndTheCheckerHolds) {
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) {
        if (!row.whole_scan()) continue;
        EXPECT_NE(canary_for(row), nullptr) << row.name;
        rows.push_back(&row);
    }
    EXPECT_EQ(self_check(rows, detect_cpu_features()), std::nullopt);
}

// An array loop that loses one lane (as a vectoriser that checks some
// lanes twice and others never would): the canary there shows it, and the
// self-check names the shape.
const Row* broken_canary_source = nullptr;
void array_losing_lane_5(const void* in, void* out, std::size_t count) {
    broken_canary_source->array(in, out, count);
    auto* results = static_cast<std::uint32_t*>(out);
    if (count * broken_canary_source->width > 5) results[5] = results[4];
}

TEST(SelfCheck, CatchesAShapeThatLosesALane) {
    const Row* sse = nullptr;
    for (const Row& canary : canary_rows()) {
        if (canary.compiled && canary.lane_bits == 32 && canary.bank->bits == 128 && !canary.bank->vex_or_evex()) {
            sse = &canary;
        }
    }
    ASSERT_NE(sse, nullptr);
    broken_canary_source = sse;
    Row broken = *sse;
    broken.array = array_losing_lane_5;
    const auto problem = canary_problem(broken, {p24, p24 + 64}, p24 + 5, Workers{});
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("found 0 wrong inputs"), std::string::npos) << *problem;
    EXPECT_EQ(canary_problem(broken, {p24, p24 + 64}, p24 + 6, Workers{}), std::nullopt)
        << "the lanes it keeps still check";
    for (std::uint32_t& lane : canary_input) lane = 0;
}

}  // namespace canaries
