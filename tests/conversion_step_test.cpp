// One step of each conversion kernel on chosen lanes, through their
// one-step entries, which run the kernels' own step macros.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "step_shims.h"

namespace {

constexpr std::uint32_t invalid_flag = 0x01, all_flags = 0x3F;

// Runs one step with the MXCSR flags cleared and returns the flags it set.
std::uint32_t flags_of_step(step_once_fn step, const Lanes& x, VectorStep* after) {
    const std::uint32_t saved = _mm_getcsr();
    _mm_setcsr(saved & ~all_flags);
    *after = run_step(step, x);
    const std::uint32_t flags = _mm_getcsr() & all_flags;
    _mm_setcsr(saved);
    return flags;
}

TEST(ConversionSteps, IntegerLanesConvertedRoundTrippedAndWidened) {
    struct Case {
        std::uint32_t x, single_bits, round_trip, double_low, double_high;
    };
    const Case cases[] = {
        {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
        {0x00000001, 0x3F800000, 0x00000001, 0x00000000, 0x3FF00000},
        {0x00000002, 0x40000000, 0x00000002, 0x00000000, 0x40000000},
        {0x00FFFFFF, 0x4B7FFFFF, 0x00FFFFFF, 0xE0000000, 0x416FFFFF},
        {0x01000001, 0x4B800000, 0x01000000, 0x10000000, 0x41700000},  // a tie, to even
        {0x01FFFFFF, 0x4C000000, 0x02000000, 0xF0000000, 0x417FFFFF},
        {0x7FFFFF80, 0x4EFFFFFF, 0x7FFFFF80, 0xE0000000, 0x41DFFFFF},
        {0x7FFFFFC0, 0x4F000000, 0x80000000, 0xF0000000, 0x41DFFFFF},  // 2^31: out of range
        {0x7FFFFFFF, 0x4F000000, 0x80000000, 0xFFC00000, 0x41DFFFFF},
        {0x80000000, 0xCF000000, 0x80000000, 0x00000000, 0xC1E00000},  // -2^31: in range
        {0xFFFFFFFF, 0xBF800000, 0xFFFFFFFF, 0x00000000, 0xBFF00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_EQ(run_step(step_once_sse_cvtdq2ps_only, splat(c.x)).t, splat(c.single_bits));
        EXPECT_EQ(run_step(step_once_sse_cvtdq2ps_cvtps2dq, splat(c.x)).t, splat(c.round_trip));
        // Lane 0 widens into lanes 0 and 1, lane 1 into lanes 2 and 3.
        EXPECT_EQ(run_step(step_once_sse_cvtdq2pd_only, {c.x, c.x, 7, 7}).t,
                  (Lanes{c.double_low, c.double_high, c.double_low, c.double_high}));
    }
}

TEST(ConversionSteps, RoundTripFlagsOnlyTheOutOfRangeLane) {
    VectorStep after{};
    EXPECT_EQ(flags_of_step(step_once_sse_cvtdq2ps_cvtps2dq, splat(0x7FFFFFFF), &after) & invalid_flag,
              invalid_flag);
    EXPECT_EQ(after.t, splat(0x80000000));
    EXPECT_EQ(flags_of_step(step_once_sse_cvtdq2ps_cvtps2dq, splat(0x80000000), &after), 0u);
    EXPECT_EQ(after.t, splat(0x80000000));
}

TEST(ConversionSteps, FloatLanesRoundToNearestEvenInteger) {
    struct Case {
        std::uint32_t bits, integer;
    };
    const Case cases[] = {
        {0x00000000, 0},          {0x80000000, 0},           // +0.0, -0.0
        {0x3F000000, 0},          {0x3FC00000, 2},           // 0.5, 1.5
        {0x40200000, 2},          {0x40600000, 4},           // 2.5, 3.5
        {0x00000002, 0},                                     // a denormal
        {0x4F000000, 0x80000000}, {0x7F800000, 0x80000000},  // 2^31, infinity
        {0x7FC00000, 0x80000000}, {0xFFFFFFFF, 0x80000000},  // NaNs
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_step(step_once_sse_cvtps2dq_only, splat(c.bits)).t, splat(c.integer))
            << "bits = " << c.bits;
    }
}

TEST(ConversionSteps, SingleConversionChainFromTheStart) {
    const Lanes after_step[] = {
        {0x40000002, 0x40A00005, 0x41100009, 0x4130000B},
        {0x8E800002, 0x8F214005, 0x8F922009, 0x8FB2600B},
        {0x5D630002, 0x5E02FD85, 0x5E72FBC9, 0x5E92FB4B},
        {0xAC1DC602, 0xACBF0380, 0xAD2FE1C1, 0xAD502142},
        {0x7AC58A76, 0x7B658579, 0x7BD581FD, 0x7BF580FF},
        {0xC9BB158B, 0xCA5C5084, 0xCACD2D01, 0xCAED6C01},
    };
    Lanes x{2, 5, 9, 11};
    for (const Lanes& expected : after_step) {
        x = run_step(step_once_sse_cvtdq2ps_only, x).x;
        EXPECT_EQ(x, expected);
    }
}

TEST(ConversionSteps, RoundTripDoublesTheChainUntilItWrapsToZero) {
    Lanes x{2, 5, 9, 11};
    for (int step = 1; step <= 32; ++step) {
        x = run_step(step_once_sse_cvtdq2ps_cvtps2dq, x).x;
        if (step == 30) {
            EXPECT_EQ(x[0], 0x80000000u);
        }
        if (step == 31) {
            EXPECT_EQ(x[0], 0u);
            EXPECT_EQ(x[1], 0x80000000u);
        }
    }
    EXPECT_EQ(x, (Lanes{0, 0, 0, 0}));
}

TEST(ConversionSteps, SingleConversionChainEntersAPeriodOf517) {
    Lanes x{2, 5, 9, 11}, at_6399{};
    for (int step = 1; step <= 6916; ++step) {
        x = run_step(step_once_sse_cvtdq2ps_only, x).x;
        for (std::uint32_t lane : x) {
            ASSERT_NE(lane, 0u) << "step " << step;
        }
        if (step == 6399) at_6399 = x;
    }
    EXPECT_EQ(x, at_6399);
}

}  // namespace
