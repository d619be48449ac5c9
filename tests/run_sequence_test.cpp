// The whole run against the fake platform: set-up, table layout, and the
// order in which rows are printed and measured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "fake_rows.h"
#include "lines.h"
#include "programs/bsr_latency/run_benchmark.h"
#include "stdout_capture.h"

namespace {

std::uint32_t scalar_a() { fake_platform::state().log.push_back("call gpr_a"); return 200000; }
std::uint32_t scalar_b() { fake_platform::state().log.push_back("call gpr_b"); return 200000; }
std::uint32_t vector_c() { fake_platform::state().log.push_back("call sse_c"); return 200000; }
std::uint32_t vector_d() { fake_platform::state().log.push_back("call sse_d"); return 200000; }

const Row fake_table[] = {fake_row("gpr_a", scalar_a, 0), fake_row("gpr_b", scalar_b, 0),
                          fake_row("sse_c", vector_c, feature::sse2)};
const CpuFeatures every_feature{feature::sse2 | feature::ssse3 | feature::sse41};

std::string row(const std::string& name, const char* result) {
    return name + std::string(33 - name.size(), ' ') + " " + result;
}

TEST(RunSequence, HeaderSeparatorsAndRowsInTheirPlaces) {
    // Each row reads the counter twice: 200000, 400000 and 600000 ticks.
    fake_platform::reset({0, 200000, 0, 400000, 0, 600000});
    StdoutCapture capture;
    run_benchmark(fake_table, every_feature);
    EXPECT_EQ(split_lines(capture.text()),
              (std::vector<std::string>{
                  "algorithm                         cycles",
                  "----------------------------------------",
                  row("gpr_a", " 1.000"),
                  row("gpr_b", " 2.000"),
                  "----------------------------------------",
                  row("sse_c", " 3.000"),
              }));
}

TEST(RunSequence, SetUpFirstThenEachRowMeasuredAfterThePreviousIsPrinted) {
    auto& fake = fake_platform::reset();
    StdoutCapture capture;
    fake.on_wait = [&] {
        fake.log.push_back(std::to_string(split_lines(capture.text()).size()) + " lines out");
    };
    run_benchmark(fake_table, every_feature);
    EXPECT_EQ(fake.log, (std::vector<std::string>{
                            "keep_running_if_output_fails", "raise_priority",
                            "pin_to_first_processor",
                            "wait 1000", "2 lines out", "call gpr_a", "read", "call gpr_a", "read",
                            "wait 1000", "3 lines out", "call gpr_b", "read", "call gpr_b", "read",
                            "wait 1000", "5 lines out", "call sse_c", "read", "call sse_c", "read",
                        }));
    EXPECT_EQ(split_lines(capture.text()).size(), 6u);
}

// A processor without an extension: its rows are printed in place, marked,
// and neither waited for nor called.
TEST(RunSequence, RowsThatTheProcessorCannotRunAreMarkedNotCalled) {
    const Row table[] = {fake_row("gpr_a", scalar_a, 0), fake_row("sse_c", vector_c, feature::sse2),
                         fake_row("sse_d", vector_d, feature::sse41)};
    struct Case {
        const char* what;
        CpuFeatures features;
        std::vector<std::string> rows;  // the lines after the second separator
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no SSE4.1", CpuFeatures{feature::sse2},
         {row("sse_c", " 1.000"), row("sse_d", "   n/a  (needs SSE4.1)")},
         {"call gpr_a", "call sse_c"}},
        {"no SSE2", {},
         {row("sse_c", "   n/a  (needs SSE2)"), row("sse_d", "   n/a  (needs SSE4.1)")},
         {"call gpr_a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& fake = fake_platform::reset({0, 200000, 0, 200000, 0, 200000});
        StdoutCapture capture;
        run_benchmark(table, c.features);
        const std::vector<std::string> lines = split_lines(capture.text());
        ASSERT_EQ(lines.size(), 4 + c.rows.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), c.rows);
        std::vector<std::string> calls;
        std::size_t waits = 0;
        for (const std::string& event : fake.log) {
            if (event.rfind("call ", 0) == 0 && (calls.empty() || calls.back() != event)) {
                calls.push_back(event);
            }
            waits += event == "wait 1000";
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(waits, c.calls.size());
    }
}

}  // namespace
