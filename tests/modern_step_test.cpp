// One step of each bit scan in use today, through shims that run the
// kernels' own step macros (and, for the SIMD library row, the kernel's own
// step function): the bit scan of every nonzero lane, and what 0 gives.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "kernels.h"
#include "processor_support.h"
#include "step_shims.h"
#if BSR_HAVE_SIMDE
#include "simde_kernel.h"
#include "simde_step.h"
#endif

namespace {

// Inputs where the methods of this family have been seen to go wrong:
// zero, the edges of the 24-bit significand, rounding up to the next
// power of two, bit 31.
std::vector<std::uint32_t> telling_inputs() {
    std::vector<std::uint32_t> x{0,          1,          2,          3,          0x007FFFFF,
                                 0x00FFFFFF, 0x01000000, 0x01000001, 0x01FFFFFE, 0x01FFFFFF,
                                 0x3FFFFFFF, 0x40000000, 0x7FFFFFBF, 0x7FFFFFC0, 0x7FFFFFFF,
                                 0x80000000, 0x80000001, 0xA0000000, 0xC0000000, 0xFFFFFF7F,
                                 0xFFFFFFFE, 0xFFFFFFFF};
    for (std::uint32_t k = 0; k < 32; ++k) {
        x.push_back(1U << k);
        x.push_back((1U << k) | ((1U << k) - 1));  // k + 1 set bits
        x.push_back((1U << k) + 1);
    }
    return x;
}

std::uint32_t bit_scan(std::uint32_t x) { return static_cast<std::uint32_t>(std::bit_width(x)) - 1; }

// One step on each input, in the lanes of as few steps as the method's
// width allows, neighbours differing; returns T before the addition and
// checks the addition on the way.
using Scan = std::function<std::vector<std::uint32_t>(const std::vector<std::uint32_t>&)>;

Scan scalar(scalar_step_fn step) {
    return [step](const std::vector<std::uint32_t>& xs) {
        std::vector<std::uint32_t> t;
        for (std::uint32_t x : xs) {
            ScalarStep state{x, 0xDEADBEEF};
            step(&state);
            EXPECT_EQ(state.a, x + state.s) << "feedback addition of " << x;
            t.push_back(state.s);
        }
        return t;
    };
}

template <typename State, std::size_t width, typename Step>
Scan lanes(Step step) {
    return [step](const std::vector<std::uint32_t>& xs) {
        std::vector<std::uint32_t> t;
        for (std::size_t first = 0; first < xs.size(); first += width) {
            State state{};
            for (std::size_t lane = 0; lane < width; ++lane) {
                state.x[lane] = xs[(first + lane) % xs.size()];
                state.t[lane] = 0xDEADBEEF;
            }
            const auto x_before = state.x;
            step(&state);
            for (std::size_t lane = 0; lane < width && first + lane < xs.size(); ++lane) {
                EXPECT_EQ(state.x[lane], x_before[lane] + state.t[lane]) << "feedback addition";
                t.push_back(state.t[lane]);
            }
        }
        return t;
    };
}

struct Method {
    const char* name;
    Isa needs;
    Scan scan;
    std::uint32_t zero_gives;
};

std::vector<Method> methods() {
    return {
        {"gpr_lzcnt", Isa::lzcnt, scalar(step_gpr_lzcnt), 63},
        {"sse_cvtdq2ps_pbsrd_clampcare", Isa::sse2,
         lanes<VectorStep, 4>(step_sse_cvtdq2ps_pbsrd_clampcare), 0xFFFFFF81},
        {"sse_pshufb_pbsrd", Isa::ssse3, lanes<VectorStep, 4>(step_sse_pshufb_pbsrd), 0},
#if BSR_HAVE_SIMDE
        {"sse_simde_pbsrd", Isa::sse2, lanes<VectorStep, 4>([](VectorStep* s) {
             simde__m128i x = simde_mm_loadu_si128(s->x.data());
             simde_mm_storeu_si128(s->t.data(), simde_pbsrd_result(x));
             simde_mm_storeu_si128(s->x.data(), simde_pbsrd_step(x));
         }),
         0xFFFFFFFF},
#endif
        {"avx512_vplzcntd_pbsrd", Isa::avx512cd,
         lanes<WideStep, 16>(step_avx512_vplzcntd_pbsrd), 0xFFFFFFFF},
        {"avx512_vcvtudq2ps_pbsrd_rz", Isa::avx512f,
         lanes<WideStep, 16>(step_avx512_vcvtudq2ps_pbsrd_rz), 0xFFFFFF81},
    };
}

class ExactBitScan : public testing::TestWithParam<Method> {};

TEST_P(ExactBitScan, EveryNonzeroLaneGivesItsBitScanAndZeroItsOwnValue) {
    SKIP_UNLESS_PROCESSOR_RUNS(GetParam().needs);
    const std::vector<std::uint32_t> xs = telling_inputs();
    const std::vector<std::uint32_t> t = GetParam().scan(xs);
    ASSERT_EQ(t.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::uint32_t expected = xs[i] == 0 ? GetParam().zero_gives : bit_scan(xs[i]);
        EXPECT_EQ(t[i], expected) << "x = 0x" << std::hex << xs[i];
    }
}

TEST_P(ExactBitScan, FirstStepFromTheChainStart) {
    SKIP_UNLESS_PROCESSOR_RUNS(GetParam().needs);
    EXPECT_EQ(GetParam().scan({2, 5, 9, 11}), (std::vector<std::uint32_t>{1, 2, 3, 3}));
}

INSTANTIATE_TEST_SUITE_P(ModernSteps, ExactBitScan, testing::ValuesIn(methods()),
                         [](const testing::TestParamInfo<Method>& param_info) {
                             return std::string(param_info.param.name);
                         });

#if BSR_HAVE_SIMDE
// The library row is compiled code: its results are checked, not its
// instruction stream.
TEST(SimdLibraryKernel, EndsWhereTheExactScansEndAndCountsItsSteps) {
    EXPECT_EQ(sse_simde_pbsrd_chain_end(1), (std::array<std::uint32_t, 4>{1670, 1695, 1715, 1720}));
    EXPECT_EQ(sse_simde_pbsrd_chain_end(1000),
              (std::array<std::uint32_t, 4>{3963145, 3963198, 3963240, 3963250}));
    EXPECT_EQ(sse_simde_pbsrd(), 200000u);
}
#endif

}  // namespace
