// The real bsr_latency binary, run as a user would run it. Each run waits
// about a second per row, so each case is its own test and CTest runs
// them side by side.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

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

// Standard output that fails must not end the run or be reported.
class FailingOutput : public testing::TestWithParam<Output> {};

TEST_P(FailingOutput, RunsToTheEndSilentlyAndExitsZero) {
    const ChildResult run = run_child({{BSR_LATENCY_PATH}, {}, "", GetParam()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FailingOutput,
                         testing::Values(Output::closed, Output::full_device, Output::gone_reader),
                         [](const testing::TestParamInfo<Output>& param_info) {
                             switch (param_info.param) {
                                 case Output::closed: return "Closed";
                                 case Output::full_device: return "DevFull";
                                 case Output::gone_reader: return "PipeWithoutReader";
                                 default: return "Captured";
                             }
                         });

// Without the right to raise its priority the run is the same.
TEST(EndToEnd, RunsWithoutPrivileges) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to the nobody user";
    // A copy that the nobody user can reach, wherever the build tree lies.
    char dir_template[] = "/tmp/bsr_latency_unprivileged_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path binary = dir / "bsr_latency";
    std::filesystem::copy_file(BSR_LATENCY_PATH, binary);
    chmod(dir.c_str(), 0755);
    chmod(binary.c_str(), 0755);

    const ChildResult run = run_child({{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", binary.string()},
                                       {}, ""});
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out)), std::vector<std::string>{});
}

// A processor without SSE4.1, emulated: the four rows that need it are
// marked, the others measured. Any instruction past what that processor
// has, in the driver or the C library it uses, would end the run with
// SIGILL.
TEST(EndToEnd, ProcessorWithoutSse41) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    const ChildResult run = run_child({{QEMU_X86_64_PATH, "-cpu", "core2duo", BSR_LATENCY_PATH},
                                       {}, ""});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_shape_problems(split_lines(run.out),
                                   {{"sse_insext_pbsrd", "SSE4.1"},
                                    {"sse_insext_pbsrd_half", "SSE4.1"},
                                    {"sse_cvtdq2ps_pbsrd_msbcare_sse41", "SSE4.1"},
                                    {"sse_cvtdq2ps_pbsrd_bothcare_sse41", "SSE4.1"}}),
              std::vector<std::string>{});
}

TEST(EndToEndStats, ShortRealRun) {
    const ChildResult run = run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "5"}, {}, ""});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");  // no progress line: standard error is not a terminal
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_GT(lines.size(), 1 + expected_row_names().size());  // header, rows, legend
    const std::regex row(R"([a-z0-9_]+ +[0-9]+\.[0-9]{3} +[0-9]+\.[0-9]{3} +[0-9]+\.[0-9]{3} +[0-9]+\.[0-9]{2})");
    for (std::size_t i = 0; i < expected_row_names().size(); ++i) {
        EXPECT_EQ(lines[1 + i].rfind(expected_row_names()[i] + " ", 0), 0u) << lines[1 + i];
        EXPECT_TRUE(std::regex_match(lines[1 + i], row)) << lines[1 + i];
    }
}

TEST(EndToEndStats, ProgressOnlyWhenStandardErrorIsATerminal) {
    ChildSpec spec{{BSR_LATENCY_STATS_PATH, "--repeat", "3", "gpr_bsr"}, {}, ""};
    spec.stderr_on_terminal = true;
    ChildResult run = run_child(spec);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.err.find("round 3 of 3"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("round 1 of 3"), std::string::npos);

    spec.argv = {BSR_LATENCY_STATS_PATH, "--repeat", "3", "--format", "csv", "gpr_bsr"};
    run = run_child(spec);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");  // only the table format reports progress
}

TEST(EndToEndStats, BadArgumentIsReportedWithStatusTwo) {
    const ChildResult run = run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "0"}, {}, ""});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--repeat 0"), std::string::npos) << run.err;
}

}  // namespace
