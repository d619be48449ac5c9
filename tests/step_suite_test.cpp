// One step of every row whose step computes a whole bit scan, hand-written
// or compiled, through its one-step entry: the bit scan of every nonzero
// lane but for the declared deviations, what 0 gives, and the first step
// of the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deviations.h"
#include "processor_support.h"
#include "registry_rows.h"
#include "run_table.h"

namespace {

// Inputs where bit scans of this family have been seen to go wrong: the
// edges of the 24-bit significand, rounding up to the next power of two,
// bit 31; and every power of two, with its neighbours.
std::vector<std::uint32_t> telling_inputs() {
    std::vector<std::uint32_t> x{1,          2,          3,          0x007FFFFF, 0x00FFFFFF,
                                 0x01000000, 0x01000001, 0x01FFFFFE, 0x01FFFFFF, 0x3FFFFFFF,
                                 0x40000000, 0x7FFFFFBF, 0x7FFFFFC0, 0x7FFFFFFF, 0x80000000,
                                 0x80000001, 0xA0000000, 0xC0000000, 0xFFFFFF7F, 0xFFFFFFFE,
                                 0xFFFFFFFF};
    for (std::uint32_t k = 0; k < 32; ++k) {
        x.push_back(1U << k);
        x.push_back((1U << k) | ((1U << k) - 1));  // k + 1 set bits
        x.push_back((1U << k) + 1);
    }
    return x;
}

// One step on `xs` in the row's lanes, T seeded with `seed`: the results,
// each lane's feedback addition checked on the way.
std::vector<std::uint32_t> results(const Row& row, const std::vector<std::uint32_t>& xs,
                                   std::uint32_t seed = 0xDEADBEEF) {
    std::vector<std::uint32_t> t_all;
    for (std::size_t first = 0; first < xs.size(); first += row.width) {
        std::vector<std::uint32_t> x(row.width), t(row.width, seed);
        for (std::size_t lane = 0; lane < row.width; ++lane) x[lane] = xs[(first + lane) % xs.size()];
        const std::vector<std::uint32_t> x_before = x;
        row.step_once(x.data(), t.data());
        for (std::size_t lane = 0; lane < row.width && first + lane < xs.size(); ++lane) {
            EXPECT_EQ(x[lane], x_before[lane] + t[lane]) << "feedback addition of " << x_before[lane];
            t_all.push_back(t[lane]);
        }
    }
    return t_all;
}

class WholeScanStep : public testing::TestWithParam<const Row*> {};

TEST_P(WholeScanStep, EveryNonzeroLaneGivesItsBitScanButForTheDeclaredDeviations) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const std::vector<std::uint32_t> xs = telling_inputs();
    const std::vector<std::uint32_t> t = results(row, xs);
    ASSERT_EQ(t.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(t[i], expected_result(row, xs[i])) << "x = 0x" << std::hex << xs[i];
    }
}

TEST_P(WholeScanStep, ZeroGivesWhatTheRowDeclares) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const ZeroGives zero = expected_zero(row);
    switch (zero.what) {
        case ZeroGives::What::value:
            for (std::uint32_t seed : {0U, 0xFFFFFFFFU}) {
                EXPECT_EQ(results(row, {0, 0, 0, 0}, seed), std::vector<std::uint32_t>(4, zero.value));
            }
            break;
        case ZeroGives::What::varies:  // with what the register held: two seeds tell
            EXPECT_NE(results(row, {0}, 0)[0], results(row, {0}, 0xFFFF)[0]);
            break;
        case ZeroGives::What::undefined: break;
    }
}

TEST_P(WholeScanStep, FirstStepFromTheChainStart) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    EXPECT_EQ(results(row, {2, 5, 9, 11}), (std::vector<std::uint32_t>{1, 2, 3, 3}));
}

// 200000 steps through the one-step entry from chain_start in every
// 128-bit half: lane i ends where lane i % 4 of the 128-bit chain ends,
// at every width (the latency kernels' VZEROUPPER hides their upper lanes).
TEST_P(WholeScanStep, TheChainEndsInEveryLaneWhereTheFourLaneChainEnds) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const std::uint32_t four_lane_end[4] = {3963145, 3963198, 3963240, 3963250};
    std::vector<std::uint32_t> x(row.width), t(row.width);
    for (std::size_t lane = 0; lane < row.width; ++lane) x[lane] = std::vector<std::uint32_t>{2, 5, 9, 11}[lane % 4];
    for (std::uint32_t step = 0; step < 200000; ++step) row.step_once(x.data(), t.data());
    for (std::size_t lane = 0; lane < row.width; ++lane) {
        EXPECT_EQ(x[lane], four_lane_end[lane % 4]) << "lane " << lane;
    }
}

// Every function of bitscan.h gives, lane for lane, what its hand-written
// twin gives: the rows of the same method.
TEST(BitscanRows, EveryFunctionGivesWhatItsHandWrittenTwinGives) {
    std::size_t compared = 0;
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::bitscan_h) continue;
        const std::string name = row.name;
        const Row* twin = find_row(every_row(), name.substr(0, name.size() - 4));
        ASSERT_NE(twin, nullptr) << name;
        EXPECT_EQ(twin->width, row.width) << name;
        if (!this_processor_runs(row.needs)) continue;
        std::vector<std::uint32_t> xs = telling_inputs();
        if (expected_zero(*twin).what == ZeroGives::What::value) xs.push_back(0);
        EXPECT_EQ(results(row, xs), results(*twin, xs)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 0U);
}

INSTANTIATE_TEST_SUITE_P(Registry, WholeScanStep, testing::ValuesIn(whole_scan_rows()),
                         [](const testing::TestParamInfo<const Row*>& param_info) {
                             return std::string(param_info.param->name);
                         });

}  // namespace
