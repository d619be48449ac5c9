// One measurement: the arithmetic on the counter readings and the row text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/measuring/measure.h"
#include "fake_platform.h"
#include "stdout_capture.h"

namespace {

// A kernel whose untimed and timed calls report different step counts, so a
// row built from the wrong one shows.
std::uint32_t untimed_steps, timed_steps, kernel_calls;
std::uint32_t two_faced_kernel() {
    fake_platform::state().log.push_back("call");
    return kernel_calls++ == 0 ? untimed_steps : timed_steps;
}

struct RowCase {
    const char* what;
    const char* name;
    std::uint64_t start, end;
    std::uint32_t untimed, timed;
    std::string row;
};

const std::string gpr_nothing_padded = "gpr_nothing" + std::string(33 - 11, ' ');

const RowCase row_cases[] = {
    {"one tick per step", "gpr_nothing", 1000, 201000, 7, 200000,
     gpr_nothing_padded + "  1.000\n"},
    {"no ticks at all", "gpr_nothing", 5, 5, 200000, 200000, gpr_nothing_padded + "  0.000\n"},
    {"a result of 100 widens the row to 41", "gpr_nothing", 0, 20000000, 200000, 200000,
     gpr_nothing_padded + " 100.000\n"},
    {"the counter wrapped between the readings", "gpr_nothing", UINT64_MAX - 99, 99900, 200000,
     200000, gpr_nothing_padded + "  0.500\n"},
    {"an end below the start is a huge unsigned difference", "gpr_nothing", 1, 0, 200000,
     200000, gpr_nothing_padded + " 92233720368547.766\n"},
    {"a 33-character name keeps exactly one space", "sse_cvtdq2ps_pbsrd_bothcare_sse41", 0,
     600000, 200000, 200000, "sse_cvtdq2ps_pbsrd_bothcare_sse41  3.000\n"},
    {"only the timed call's count divides", "gpr_nothing", 0, 400000, 1, 200000,
     gpr_nothing_padded + "  2.000\n"},
};

TEST(MeasureKernel, RowTextFromTheReadingsAndTheTimedCount) {
    for (const RowCase& c : row_cases) {
        SCOPED_TRACE(c.what);
        fake_platform::reset({c.start, c.end});
        untimed_steps = c.untimed;
        timed_steps = c.timed;
        kernel_calls = 0;
        std::string printed;
        {
            StdoutCapture capture;
            measure_kernel(c.name, two_faced_kernel);
            printed = capture.text();
        }
        EXPECT_EQ(printed, c.row);
    }
}

TEST(MeasureKernel, WaitsThenCallsUntimedThenTimesOneCall) {
    fake_platform::reset({0, 200000});
    kernel_calls = 0;
    untimed_steps = timed_steps = 200000;
    StdoutCapture capture;
    measure_kernel("gpr_nothing", two_faced_kernel);
    EXPECT_EQ(fake_platform::state().log,
              (std::vector<std::string>{"wait 1000", "call", "read", "call", "read"}));
}

TEST(MeasureKernel, TicksPerStepConvertsTheDifferenceAsUnsigned) {
    EXPECT_EQ(ticks_per_step(0, 200000, 200000), 1.0);
    EXPECT_EQ(ticks_per_step(UINT64_MAX - 99, 99900, 200000), 0.5);
    // 2^64 - 1 rounds to 2^64 as a double, then one division.
    EXPECT_EQ(ticks_per_step(1, 0, 200000), 18446744073709551616.0 / 200000.0);
    EXPECT_GT(ticks_per_step(1, 0, 1), 0.0);
}

}  // namespace
