// The linked kernels of this test binary, decoded instruction by
// instruction: the fifteen exactly as specified, and every hand-written
// row's code by the properties the registry implies.
#include <gtest/gtest.h>

#include "driver/registry/run_table.h"
#include "kernel_properties.h"
#include "kernel_shapes.h"
#include "registry_rows.h"
#include "this_image.h"

namespace {

// These are decoded, never run, here: this test needs no AVX processor.
TEST(KernelStream, TheFifteenAreExactlyTheirInstructionStreams) {
    for (const KernelShape& shape : kernel_shapes()) {
        std::uint64_t end = 0;
        for (const std::string& problem : check_kernel(this_image(), shape, &end)) {
            ADD_FAILURE() << problem;
        }
    }
}

TEST(KernelStream, ConstantBlockThenTheFifteenBackToBackInRunOrder) {
    EXPECT_EQ(check_layout(this_image(), kernel_shapes()), std::vector<std::string>{});
}

TEST(KernelStream, EveryLatencyKernelIsItsStepTwoHundredTimesAndItsEntryRunsThatStep) {
    for (const Row* row : hand_written_rows()) {
        EXPECT_EQ(latency_kernel_problems(this_image(), *row), std::vector<std::string>{});
    }
}

TEST(KernelStream, EveryThroughputKernelRunsTheStepOnIndependentChains) {
    for (const Row* row : hand_written_rows()) {
        EXPECT_EQ(throughput_kernel_problems(this_image(), *row), std::vector<std::string>{});
    }
}

// Two chains that both carry xmm0 are one chain, whatever the count says.
extern "C" std::uint32_t chains_share_x_throughput();

TEST(KernelStream, TheChainCheckCatchesChainsThatShareTheirValue) {
    CodeImage image = this_image();
    image.symbols["sse_cvtdq2ps_pbsrd_nocare_throughput"] =
        reinterpret_cast<std::uintptr_t>(reinterpret_cast<const void*>(chains_share_x_throughput));
    Row row = *find_row(every_row(), "sse_cvtdq2ps_pbsrd_nocare");
    row.chains = 2;
    const std::vector<std::string> problems = throughput_kernel_problems(image, row);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("carries zmm0"), std::string::npos) << problems[0];
}

TEST(KernelStream, EveryRowsInstructionsNeedExactlyWhatTheRowSays) {
    for (const Row* row : hand_written_rows()) {
        EXPECT_EQ(needs_problems(this_image(), *row), std::vector<std::string>{});
    }
}

// A PSHUFB row labelled SSE2, an SSE4.1 row labelled SSE4.1 and AVX2, and
// an AVX-512 row without its CD: each found out.
TEST(KernelStream, TheNeedsCheckCatchesMislabelledRows) {
    struct Mislabel {
        const char* row;
        Features says;
        const char* problem;
    };
    const Mislabel mislabels[] = {
        {"sse_pshufb_pbsrd", feature::sse2, "need SSSE3, the row says SSE2"},
        {"sse_insext_pbsrd", feature::sse41 | feature::avx2, "need SSE4.1, the row says AVX2"},
        {"avx512_vplzcntd_pbsrd", feature::avx512f, "need AVX-512CD, the row says AVX-512F"},
    };
    for (const Mislabel& m : mislabels) {
        Row row = *find_row(every_row(), m.row);
        row.needs = m.says;
        const std::vector<std::string> problems = needs_problems(this_image(), row);
        ASSERT_EQ(problems.size(), 1U) << m.row;
        EXPECT_NE(problems[0].find(m.problem), std::string::npos) << problems[0];
    }
}

}  // namespace
