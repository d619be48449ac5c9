// One step of each bit-scan kernel on chosen lanes, through the step shims
// that run the kernels' own step macros.
#include <gtest/gtest.h>

#include <string>

#include "step_shims.h"

namespace {

constexpr std::uint32_t minus_127 = 0xFFFFFF81;

// Single-precision variants, in the order of the columns below.
struct F32Variant {
    const char* name;
    step_once_fn step;
};
const F32Variant f32_variants[] = {
    {"nocare", step_once_sse_cvtdq2ps_pbsrd_nocare},
    {"msbcare_sse2", step_once_sse_cvtdq2ps_pbsrd_msbcare_sse2},
    {"msbcare_sse41", step_once_sse_cvtdq2ps_pbsrd_msbcare_sse41},
    {"roundcare", step_once_sse_cvtdq2ps_pbsrd_roundcare},
    {"bothcare_sse41", step_once_sse_cvtdq2ps_pbsrd_bothcare_sse41},
};

struct F32Case {
    std::uint32_t x;
    std::array<std::uint32_t, 5> result;  // per variant, the lane of T before the addition
};
// Zero, rounding up to the next power of two, and lanes with bit 31 set are
// where the variants part.
const F32Case f32_cases[] = {
    {0x00000000, {minus_127, 1, minus_127, minus_127, minus_127}},
    {0x00000001, {0, 0, 0, 0, 0}},
    {0x00000002, {1, 1, 1, 1, 1}},
    {0x00000003, {1, 1, 1, 1, 1}},
    {0x007FFFFF, {22, 22, 22, 22, 22}},
    {0x00FFFFFF, {23, 23, 23, 23, 23}},
    {0x01000001, {24, 24, 24, 24, 24}},
    {0x01FFFFFE, {24, 24, 24, 24, 24}},
    {0x01FFFFFF, {25, 25, 25, 24, 24}},
    {0x3FFFFFFF, {30, 30, 30, 29, 29}},
    {0x40000000, {30, 30, 30, 30, 30}},
    {0x7FFFFFBF, {30, 30, 30, 30, 30}},
    {0x7FFFFFC0, {31, 31, 31, 30, 30}},
    {0x7FFFFFFF, {31, 31, 31, 30, 30}},
    {0x80000000, {287, 31, 31, 287, 31}},
    {0x80000001, {287, 31, 31, 287, 31}},
    {0xA0000000, {286, 31, 31, 286, 31}},
    {0xC0000000, {286, 31, 31, 287, 31}},
    {0xFFFFFF7F, {263, 31, 31, 287, 31}},
    {0xFFFFFFFF, {256, 31, 31, 287, 31}},
};

TEST(SinglePrecisionBitScan, LaneResultOfEveryVariant) {
    for (const F32Case& c : f32_cases) {
        for (std::size_t v = 0; v < std::size(f32_variants); ++v) {
            SCOPED_TRACE(std::string(f32_variants[v].name) + " of " + std::to_string(c.x));
            const VectorStep after = run_step(f32_variants[v].step, splat(c.x), splat(0xDEADBEEF));
            EXPECT_EQ(after.t, splat(c.result[v]));
            EXPECT_EQ(after.x, splat(c.x + c.result[v]));
        }
    }
}

TEST(SinglePrecisionBitScan, LanesOfOneVectorStayApart) {
    const Lanes x{0, 0x01FFFFFF, 0x80000000, 0xFFFFFFFF};
    const Lanes expected[] = {
        {minus_127, 25, 287, 256}, {1, 25, 31, 31},           {minus_127, 25, 31, 31},
        {minus_127, 24, 287, 287}, {minus_127, 24, 31, 31},
    };
    for (std::size_t v = 0; v < std::size(f32_variants); ++v) {
        EXPECT_EQ(run_step(f32_variants[v].step, x).t, expected[v]) << f32_variants[v].name;
    }
}

TEST(DoublePrecisionBitScan, LaneResults) {
    struct Case {
        std::uint32_t x, result;
    };
    std::vector<Case> cases{
        {0, 0xFFFFFC01},          {1, 0},          {2, 1},          {3, 1},
        {0x00FFFFFF, 23},         {0x01000001, 24}, {0x01FFFFFF, 24}, {0x7FFFFFFF, 30},
        {0x80000000, 0x81F},      {0x80000001, 0x81E}, {0xC0000000, 0x81E},
        {0xFFFFFFFE, 0x801},      {0xFFFFFFFF, 0x800},
    };
    for (std::uint32_t k = 0; k <= 30; ++k) cases.push_back({1u << k, k});
    for (const Case& c : cases) {
        EXPECT_EQ(run_step(step_once_sse_cvtdq2pd_pbsrd_nocare, splat(c.x)).t, splat(c.result))
            << "x = " << c.x;
    }
}

TEST(DoublePrecisionBitScan, NegativeEvenLaneDoesNotBorrowFromTheOddLane) {
    const VectorStep after =
        run_step(step_once_sse_cvtdq2pd_pbsrd_nocare, {0, 0xFFFFFFFF, 1, 0x80000000});
    EXPECT_EQ(after.t, (Lanes{0xFFFFFC01, 0x800, 0, 0x81F}));
}

TEST(BitScanInstruction, ScalarBsrAddsTheIndexOfTheHighestSetBit) {
    struct Case {
        std::uint32_t a, scan;
    };
    std::vector<Case> cases{{3, 1}, {0x01FFFFFF, 24}, {0x7FFFFFFF, 30}, {0x80000000, 31},
                            {0xFFFFFFFF, 31}};
    for (std::uint32_t k = 0; k <= 31; ++k) cases.push_back({1u << k, k});
    for (const Case& c : cases) {
        const ScalarStep state = run_scalar_step(step_once_gpr_bsr, c.a, 0xDEADBEEF);
        EXPECT_EQ(state.s, c.scan) << "a = " << c.a;
        EXPECT_EQ(state.a, c.a + c.scan) << "a = " << c.a;
    }
}

TEST(BitScanInstruction, InsextScansEachLaneIntoItsOwnLane) {
    const Lanes x{1, 0x01FFFFFF, 0x80000000, 0x7FFFFFFF};
    EXPECT_EQ(run_step(step_once_sse_insext_pbsrd, x, splat(0xDEADBEEF)).t, (Lanes{0, 24, 31, 30}));
    // The half kernel writes lanes 0 and 1 only; lanes 2 and 3 of T pass
    // through and are added as they are.
    const VectorStep half = run_step(step_once_sse_insext_pbsrd_half, x, {0xDEADBEEF, 0xDEADBEEF, 7, 9});
    EXPECT_EQ(half.t, (Lanes{0, 24, 7, 9}));
    EXPECT_EQ(half.x, (Lanes{1, 0x01FFFFFF + 24, 0x80000007, 0x80000008}));
}

}  // namespace
