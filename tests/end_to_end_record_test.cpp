// The companion tools run as users run them: the processor and nice value
// they start with, output that fails, Ctrl-C, and what they record of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "lines.h"

namespace {

nlohmann::json record_of(const ChildResult& run) {
    const nlohmann::json record = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(record.is_discarded()) << run.out << run.err;
    return record;
}

// Field `n` of /proc/<pid>/stat (3 and on follow the parenthesised name).
long stat_field(pid_t pid, int n) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= n && fields >> field; ++i) {
    }
    return std::stol(field);
}

// Waits until the child has run for `ticks` clock ticks of processor time
// (its rounds under way even on a loaded machine), at most ten seconds.
void wait_until_it_has_run(pid_t child, long ticks) {
    for (int i = 0; i < 1000 && stat_field(child, 14) + stat_field(child, 15) < ticks; ++i) {
        usleep(10000);
    }
}

TEST(EndToEndRecord, KeepsTheProcessorItWasStartedOn) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two processors";
    const ChildResult run = run_child(
        {{"/usr/bin/taskset", "-c", "1", BSR_LATENCY_STATS_PATH, "--repeat", "2", "--format",
          "json", "gpr_bsr"},
         {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const nlohmann::json record = record_of(run);
    EXPECT_EQ(record["run"]["cpu"], 1);
    EXPECT_EQ(record["run"]["pinned"], true);
    EXPECT_EQ(record["machine"]["logical_processors"], 1);
}

TEST(EndToEndRecord, ProcessorOutsideItsSetIsAnError) {
    const ChildResult run = run_child(
        {{"/usr/bin/taskset", "-c", "0", BSR_LATENCY_STATS_PATH, "--cpu", "1", "gpr_bsr"}, {}, ""});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "bsr_latency_stats: --cpu 1: this process may run only on processor 0 (see --help)\n");
}

// Started with nice 10, it stays at 10 and says it did not raise it;
// Ctrl-C then ends it with the rounds completed.
TEST(EndToEndRecord, KeepsTheNiceValueAndReportsTheRoundsBeforeAnInterrupt) {
    int nice_while_running = 0;
    ChildSpec spec{{"/usr/bin/nice", "-n", "10", BSR_LATENCY_STATS_PATH, "--repeat", "100000",
                    "--format", "json"},
                   {},
                   ""};
    spec.after_ms = 100;
    spec.while_running = [&](pid_t child) {
        wait_until_it_has_run(child, sysconf(_SC_CLK_TCK) / 4);
        nice_while_running = static_cast<int>(stat_field(child, 19));
        kill(child, SIGINT);
    };
    const ChildResult run = run_child(spec);
    EXPECT_EQ(nice_while_running, 10);
    EXPECT_EQ(run.exit_status, 130);
    const nlohmann::json record = record_of(run);
    // Whatever the format, standard error tells that the run was cut short.
    EXPECT_EQ(run.err, "bsr_latency_stats: interrupted: " + record["run"]["rounds"].dump() +
                           " of 100000 rounds completed\n");
    EXPECT_EQ(record["run"]["priority_raised"], false);
    EXPECT_EQ(record["run"]["interrupted"], true);
    EXPECT_GT(record["run"]["rounds"], 0);
    EXPECT_LT(record["run"]["rounds"], 100000);
    EXPECT_TRUE(record["rows"][1]["cycles"].is_number());
}

class FailingRecordOutput : public testing::TestWithParam<Output> {};

// The stats tool's record must not pass for written when it was not.
TEST_P(FailingRecordOutput, ExitsOneWithOneLineOnStandardError) {
    const ChildResult run = run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "21", "--format",
                                        "json", "gpr_bsr"},
                                       {},
                                       "",
                                       GetParam()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<std::string> lines = split_lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("bsr_latency_stats: cannot write standard output: ", 0), 0u)
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(EndToEndRecord, FailingRecordOutput,
                         testing::Values(Output::closed, Output::full_device, Output::gone_reader),
                         [](const testing::TestParamInfo<Output>& param_info) {
                             return std::string(output_name(param_info.param));
                         });

TEST(EndToEndRecord, VersionAndShortHelp) {
    const ChildResult version = run_child({{BSR_LATENCY_STATS_PATH, "--version"}, {}, ""});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "bsr_latency_stats " BSR_VERSION "\n");
    const ChildResult help = run_child({{BSR_LATENCY_STATS_PATH, "-h"}, {}, ""});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("Usage: bsr_latency_stats [OPTIONS] [ROW...]"), std::string::npos)
        << help.out;
}

TEST(EndToEndRecord, CompareNamesAFileThatIsNotARecord) {
    const ChildResult run = run_child(
        {{BSR_LATENCY_STATS_PATH, "--compare", FIXTURES_DIR "/zen4.json", "/dev/null"}, {}, ""});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "bsr_latency_stats: /dev/null: not JSON\n");
}

}  // namespace
