// The real bsr_latency binary, run as a user would run it. Each run waits
// about a second per row, so each case is its own test and CTest runs
// them side by side.
#include <gtest/gtest.h>

#include "child_process.h"
#include "lines.h"
#include "table_shape.h"

namespace {

TEST(EndToEnd, IgnoresArgumentsEnvironmentAndInput) {
    const ChildResult run = run_child({
        {BSR_LATENCY_PATH, "--help", "-n", "5", "junk argument", ""},
        {"LC_ALL=de_DE.UTF-8", "BSR_LATENCY_ROWS=gpr_bsr", "POSIXLY_CORRECT=1"},
        "sse_nothing\n--help\n\x01\x02\x03",
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out)), std::vector<std::string>{});
}

}  // namespace
