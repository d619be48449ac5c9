// The 64-bit sweep: what it holds, and that it finds the inputs where a
// conversion to double rounds up into the next power of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "driver/measuring/exactness_check.h"
#include "driver/measuring/sweep.h"
#include "driver/registry/run_table.h"
#include "processor_support.h"

namespace {

TEST(Sweep, EveryHighestBitItsPatternsAndTailsAscendingAndDistinct) {
    const std::vector<SweptBit> bits = swept_bits(full_sweep);
    ASSERT_EQ(bits.size(), 32U);
    std::uint64_t total = 0;
    for (const SweptBit& bit : bits) {
        SCOPED_TRACE(bit.bit());
        total += bit.count();
        // Every input has the highest bit, ascending: no input twice.
        std::vector<std::uint64_t> some(4096);
        for (std::uint64_t first : {std::uint64_t{0}, bit.count() / 2, bit.count() - some.size()}) {
            bit.fill(some.data(), first, some.size());
            for (std::size_t i = 0; i < some.size(); ++i) {
                ASSERT_EQ(std::bit_width(some[i]) - 1, static_cast<int>(bit.bit()));
                ASSERT_EQ(some[i], bit.input(first + i));
                if (i > 0) {
                    ASSERT_LT(some[i - 1], some[i]);
                }
            }
        }
    }
    EXPECT_EQ(total, sweep_size(full_sweep));
}

// The inputs that decide a conversion's rounding are there, at every
// highest bit: runs of ones from the top ending anywhere, with zeros below.
TEST(Sweep, HoldsEveryRunOfOnesFromTheTopAndTheLastInput) {
    for (const SweptBit& bit : swept_bits(full_sweep)) {
        const unsigned h = bit.bit();
        for (unsigned stop = 0; stop <= h; ++stop) {
            const std::uint64_t run = (h == 63 ? ~0ULL : (2ULL << h) - 1) >> stop << stop;
            EXPECT_TRUE(bit.holds(run)) << std::hex << run;
        }
        EXPECT_FALSE(bit.holds((std::uint64_t{1} << h) | 5)) << "a tail of none of the kinds";
        EXPECT_FALSE(bit.holds(std::uint64_t{1} << (h - 1))) << "another highest bit";
    }
    EXPECT_EQ(swept_bits(full_sweep).back().input(swept_bits(full_sweep).back().count() - 1), ~0ULL);
}

// VCVTUQQ2PD rounding to nearest gives one too many for the 2047 inputs
// whose 54 bits from the highest set bit are all ones; the sweep of
// highest bits 53 to 63, its random tails left out, holds 66 of them, the
// smallest 0x003FFFFFFFFFFFFF. The corrected forms are found exact there.
TEST(Sweep, FindsTheDoubleConversionRoundingUpAndNothingInTheCorrectedForms) {
    const Sweep reduced{53, 63, true, 0};
    Workers two;
    two.threads = 2;
    for (const char* name : {"avx512_vcvtuqq2pd_pbsrq_nocare", "avx512_vcvtuqq2pd_pbsrq_rz",
                             "avx512_vcvtuqq2pd_pbsrq_roundcare", "avx512_vcvtqq2pd_pbsrq_bothcare"}) {
        SCOPED_TRACE(name);
        const Row& row = *find_row(every_row(), name);
        SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
        const RowCheck check = check_row(row, {1, 1}, two, &reduced);
        EXPECT_EQ(check.swept, sweep_size(reduced));
        if (std::string(name).ends_with("_nocare")) {
            EXPECT_EQ(check.wrong.below_top_bit, 55U);
            EXPECT_EQ(check.wrong.from_top_bit, 11U);
            ASSERT_TRUE(check.first);
            EXPECT_EQ(check.first->x, 0x003FFFFFFFFFFFFFULL);
            EXPECT_EQ(check.first->gives, 54);
        } else {
            EXPECT_EQ(check.wrong.total(), 0U);
        }
    }
}

}  // namespace
