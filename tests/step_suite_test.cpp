// One step of every row whose step computes a whole bit scan, hand-written
// or compiled, through its one-step entry: the bit scan of every nonzero
// lane but for the declared deviations, what 0 gives, and the first step
// of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "deviations.h"
#include "driver/registry/run_table.h"
#include "processor_support.h"
#include "registry_rows.h"

namespace {

// Inputs where bit scans of this family have been seen to go wrong: the
// edges of the 24-bit significand, rounding up to the next power of two,
// bit 31; and every power of two, with its neighbours. For 64-bit lanes
// the same edges of the 53-bit significand and bit 63 besides.
std::vector<std::uint64_t> telling_inputs(unsigned lane_bits) {
    std::vector<std::uint64_t> x;
    if (lane_bits < 32) {  // every one
        for (std::uint64_t v = 1; v < (1ULL << lane_bits); ++v) x.push_back(v);
        return x;
    }
    x = {1,          2,          3,          0x007FFFFF, 0x00FFFFFF, 0x01000000, 0x01000001,
         0x01FFFFFE, 0x01FFFFFF, 0x3FFFFFFF, 0x40000000, 0x7FFFFFBF, 0x7FFFFFC0, 0x7FFFFFFF,
         0x80000000, 0x80000001, 0xA0000000, 0xC0000000, 0xFFFFFF7F, 0xFFFFFFFE, 0xFFFFFFFF};
    if (lane_bits == 64) {
        x.insert(x.end(), {0x001FFFFFFFFFFFFF, 0x0020000000000000, 0x003FFFFFFFFFFFFE, 0x003FFFFFFFFFFFFF,
                           0x0040000000000000, 0x7FFFFFFFFFFFFDFF, 0x7FFFFFFFFFFFFE00, 0x7FFFFFFFFFFFFFFF,
                           0x8000000000000000, 0x8000000000000001, 0xFFFFFFFFFFFFFBFF, 0xFFFFFFFFFFFFFC00,
                           0xFFFFFFFFFFFFFFFF, 0x00000001FFFFFFFF, 0x0000000100000000});
    }
    for (unsigned k = 0; k < lane_bits; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        x.push_back(bit);
        x.push_back(bit | (bit - 1));  // k + 1 set bits
        x.push_back(bit + 1);
    }
    return x;
}

// The values of a row's lanes as the one-step entry takes them: 32-bit
// words, lanes packed into them low first (a 64-bit lane in two).
std::vector<std::uint32_t> words_of(const Row& row, const std::vector<std::uint64_t>& lanes) {
    const std::size_t bytes = row.lane_bits / 8;
    std::vector<std::uint32_t> words((lanes.size() * bytes + 3) / 4);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        std::memcpy(reinterpret_cast<unsigned char*>(words.data()) + i * bytes, &lanes[i], bytes);
    }
    return words;
}
std::uint64_t lane_of(const Row& row, const std::vector<std::uint32_t>& words, std::size_t lane) {
    const std::size_t bytes = row.lane_bits / 8;
    std::uint64_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(words.data()) + lane * bytes, bytes);
    return value;
}
std::uint64_t lane_mask(const Row& row) { return row.lane_bits == 64 ? ~0ULL : (1ULL << row.lane_bits) - 1; }
// A result read signed at the lane's width.
std::int64_t signed_lane(const Row& row, std::uint64_t value) {
    const unsigned shift = 64 - row.lane_bits;
    return static_cast<std::int64_t>(value << shift) >> shift;
}

// The lanes of one register, and chain_start in them (its bytes, as the
// kernels load it into every 128-bit half).
std::size_t lanes_of(const Row& row) { return row.width * 32 / row.lane_bits; }
std::vector<std::uint64_t> chain_start_lanes(const Row& row) {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < row.width; ++i) words.push_back(std::vector<std::uint32_t>{2, 5, 9, 11}[i % 4]);
    std::vector<std::uint64_t> lanes;
    for (std::size_t lane = 0; lane < lanes_of(row); ++lane) lanes.push_back(lane_of(row, words, lane));
    return lanes;
}

// One step on `xs` in the row's lanes, T seeded with `seed` in every
// word: the results, read signed, each lane's feedback addition checked
// on the way.
std::vector<std::int64_t> results(const Row& row, const std::vector<std::uint64_t>& xs,
                                  std::uint32_t seed = 0xDEADBEEF) {
    const std::size_t lanes = lanes_of(row);
    const std::uint64_t mask = lane_mask(row);
    std::vector<std::int64_t> t_all;
    for (std::size_t first = 0; first < xs.size(); first += lanes) {
        std::vector<std::uint64_t> x_lanes(lanes);
        for (std::size_t lane = 0; lane < lanes; ++lane) x_lanes[lane] = xs[(first + lane) % xs.size()];
        std::vector<std::uint32_t> x = words_of(row, x_lanes), t(row.width, seed);
        row.step_once(x.data(), t.data());
        for (std::size_t lane = 0; lane < lanes && first + lane < xs.size(); ++lane) {
            const std::uint64_t result = lane_of(row, t, lane);
            EXPECT_EQ(lane_of(row, x, lane), (x_lanes[lane] + result) & mask)
                << "feedback addition of " << x_lanes[lane];
            t_all.push_back(signed_lane(row, result));
        }
    }
    return t_all;
}

class WholeScanStep : public testing::TestWithParam<const Row*> {};

TEST_P(WholeScanStep, EveryNonzeroLaneGivesItsBitScanButForTheDeclaredDeviations) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const std::vector<std::uint64_t> xs = telling_inputs(row.lane_bits);
    const std::vector<std::int64_t> t = results(row, xs);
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
                EXPECT_EQ(results(row, {0, 0, 0, 0}, seed), std::vector<std::int64_t>(4, zero.value));
            }
            break;
        case ZeroGives::What::varies:  // with what the register held: two seeds tell
            EXPECT_NE(results(row, {0}, 0)[0], results(row, {0}, 0xFFFF)[0]);
            break;
        case ZeroGives::What::undefined: break;
    }
}

// 200000 steps through the one-step entry from chain_start in every
// 128-bit half: each lane ends where the row's model of its scan takes it,
// at every width (the latency kernels' VZEROUPPER hides their upper lanes).
TEST_P(WholeScanStep, TheChainEndsInEveryLaneWhereItsModelEnds) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const std::uint64_t mask = lane_mask(row);
    const ZeroGives zero = expected_zero(row);
    std::vector<std::uint64_t> model = chain_start_lanes(row);
    std::vector<std::uint32_t> x = words_of(row, model), t(row.width);
    for (std::uint32_t step = 0; step < 200000; ++step) row.step_once(x.data(), t.data());
    for (std::size_t lane = 0; lane < model.size(); ++lane) {
        for (std::uint32_t step = 0; step < 200000; ++step) {
            // A narrow lane may start at or pass through 0.
            const std::int64_t gives = model[lane] != 0 ? expected_result(row, model[lane]) : zero.value;
            model[lane] = (model[lane] + static_cast<std::uint64_t>(gives)) & mask;
        }
        EXPECT_EQ(lane_of(row, x, lane), model[lane]) << "lane " << lane;
    }
}

// The array kernel (or loop) of every whole bit scan writes, register by
// register, what its one-step entry gives on the same inputs, in its
// unrolled turns and its tail alike, and nothing outside the output array:
// guard bytes on both sides stay as they were.
TEST_P(WholeScanStep, ItsArrayGivesWhatItsStepGivesAndWritesOnlyItsOutput) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    const std::vector<std::uint64_t> telling = telling_inputs(row.lane_bits);
    const std::size_t lanes = lanes_of(row), chains = std::max(row.chains, 1U);
    std::size_t registers = std::max((telling.size() + lanes - 1) / lanes, std::size_t{chains} + 1);
    if (chains > 1 && registers % chains == 0) ++registers;  // a tail to run
    std::vector<std::uint64_t> xs(registers * lanes);
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = telling[i % telling.size()];
    const std::vector<std::uint32_t> in = words_of(row, xs);

    constexpr std::size_t guard_words = 16;  // 64 bytes: a zmm register's
    constexpr std::uint32_t guard = 0xA5A5A5A5;
    std::vector<std::uint32_t> out(in.size() + 2 * guard_words, guard);
    row.array(in.data(), out.data() + guard_words, registers);
    for (std::size_t i = 0; i < guard_words; ++i) {
        ASSERT_EQ(out[i], guard) << "written before the output, word " << i;
        ASSERT_EQ(out[guard_words + in.size() + i], guard) << "written after the output, word " << i;
    }
    const std::vector<std::uint32_t> written(out.begin() + guard_words, out.end() - guard_words);
    const std::vector<std::int64_t> stepped = results(row, xs);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        ASSERT_EQ(signed_lane(row, lane_of(row, written, i)), stepped[i])
            << "register " << i / lanes << ", lane " << i % lanes << ", x = 0x" << std::hex << xs[i];
    }
}

// Every function of bitscan.h gives, lane for lane, what its hand-written
// twin gives: the rows of the same method. Those of compiled_only have
// none, their steps needing the xmm part of a wider register, which a
// step macro given ymm or zmm names cannot name; the step suite checks
// them alone.
TEST(BitscanRows, EveryFunctionGivesWhatItsHandWrittenTwinGives) {
    const std::set<std::string> compiled_only{"avx512_vplzcntd_pbsrb_cpp", "avx2_insext_pbsrq_cpp"};
    std::size_t compared = 0;
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::bitscan_h) continue;
        const std::string name = row.name;
        if (compiled_only.contains(name)) {
            EXPECT_EQ(row.twin, nullptr) << name << " has a twin now: compare it";
            continue;
        }
        ASSERT_NE(row.twin, nullptr) << name;
        const Row* twin = find_row(every_row(), row.twin);
        ASSERT_NE(twin, nullptr) << name << "'s twin " << row.twin;
        EXPECT_STREQ(twin->method, row.method) << name << ": a twin is the same method";
        EXPECT_EQ(twin->width, row.width) << name;
        if (!this_processor_runs(row.needs)) continue;
        std::vector<std::uint64_t> xs = telling_inputs(row.lane_bits);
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
