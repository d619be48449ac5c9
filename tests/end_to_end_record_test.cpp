// The companion tools run as users run them: the processor and nice value
// they start with, output that fails, Ctrl-C, and what they record of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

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

// And, started at the normal priority, it raises it for every block of
// rounds (the rounds of the rest search a second), and says so, unless
// it was refused.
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
    if (stat_field(getpid(), 19) == 0) {
        const bool refused = run.err.find("cannot raise the priority") != std::string::npos;
        EXPECT_EQ(record["run"]["priority_raised"], !refused) << run.err;
    }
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
    // A few rows: a round of every row may outlast the quarter second.
    ChildLaunch launch{{"/usr/bin/nice", "-n", "10", BSR_LATENCY_STATS_PATH, "--repeat", "100000",
                    "--format", "json", "gpr_bsr", "sse_nothing", "sse_pshufb_pbsrb", "gpr64_bsr"},
                   {},
                   ""};
    launch.after_ms = 100;
    launch.while_running = [&](pid_t child) {
        wait_until_it_has_run(child, sysconf(_SC_CLK_TCK) / 4);
        nice_while_running = static_cast<int>(stat_field(child, 19));
        kill(child, SIGINT);
    };
    const ChildResult run = run_child(launch);
    // nice adds 10 to the test's own nice value (0 but where the suite
    // itself runs under nice), up to 19.
    EXPECT_EQ(nice_while_running, std::min(19, static_cast<int>(stat_field(getpid(), 19)) + 10));
    EXPECT_EQ(run.exit_status, 130);
    const nlohmann::json record = record_of(run);
    // Whatever the format, standard error tells that the run was cut short.
    EXPECT_EQ(without_machine_warnings(run.err, "bsr_latency_stats"),
              "bsr_latency_stats: interrupted: " + record["run"]["rounds"].dump() +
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
    const std::vector<std::string> lines =
        split_lines(without_machine_warnings(run.err, "bsr_latency_stats"));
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

// Files that are not records: named with the reason, exit 2, nothing on
// standard output; a device, a FIFO and a huge file refused unread, so
// that neither hangs the tool nor fills its memory.
TEST(EndToEndRecord, CompareRefusesWhatIsNotARecord) {
    const std::string dir = testing::TempDir();
    const std::string fifo = dir + "/bsr_record_fifo", huge = dir + "/bsr_record_17mb.json",
                      empty = dir + "/bsr_record_empty.json";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    { std::ofstream(huge) << ""; }
    ASSERT_EQ(::truncate(huge.c_str(), 17 << 20), 0);  // sparse: only its size counts
    { std::ofstream(empty) << ""; }
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {fifo, "not a regular file"},
        {huge, "larger than 16 MB, which no record is"},
        {empty, "not JSON (at byte 1)"},
        {FIXTURES_DIR "/methods/mine.cpp", "not JSON (at byte 1)"},
    };
    for (const char* tool : {BSR_LATENCY_STATS_PATH, BSR_EXACTNESS_PATH}) {
        const std::string name = std::string(tool).substr(std::string(tool).rfind('/') + 1);
        for (const Case& c : cases) {
            const auto started = std::chrono::steady_clock::now();
            const ChildResult run = run_child({{tool, "--compare", c.path, c.path}, {}, ""});
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.path;
            EXPECT_EQ(run.exit_status, 2) << c.path;
            EXPECT_EQ(run.out, "") << c.path;
            EXPECT_EQ(run.err, name + ": " + c.path + ": " + c.reason + "\n");
        }
    }
    ::unlink(fifo.c_str());
    ::unlink(huge.c_str());
    ::unlink(empty.c_str());
}

// A record of the other tool, and options that a comparison does not use.
TEST(EndToEndRecord, CompareTakesTwoRecordsOfItsOwnToolAndNoRunOptions) {
    const ChildResult other =
        run_child({{BSR_EXACTNESS_PATH, "--compare", FIXTURES_DIR "/zen4.json", FIXTURES_DIR "/zen5.json"}, {}, ""});
    EXPECT_EQ(other.exit_status, 2);
    EXPECT_EQ(other.err, "bsr_exactness: " FIXTURES_DIR "/zen4.json: a record of bsr_latency_stats, not of bsr_exactness\n");
    const std::vector<std::vector<std::string>> refused = {
        {BSR_LATENCY_STATS_PATH, "--repeat", "5"},
        {BSR_LATENCY_STATS_PATH, "--cpu", "0"},
        {BSR_LATENCY_STATS_PATH, "--measure", "latency"},
        {BSR_LATENCY_STATS_PATH, "gpr_bsr"},
        {BSR_EXACTNESS_PATH, "--threads", "2"},
        {BSR_EXACTNESS_PATH, "--range", "0", "16"},
        {BSR_EXACTNESS_PATH, "gpr_bsr"},
    };
    for (std::vector<std::string> args : refused) {
        args.insert(args.begin() + 1, {"--compare", FIXTURES_DIR "/zen4.json", FIXTURES_DIR "/zen5.json"});
        const ChildResult run = run_child({args, {}, ""});
        EXPECT_EQ(run.exit_status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
    // Honoured: the format.
    const ChildResult json = run_child({{BSR_LATENCY_STATS_PATH, "--compare", FIXTURES_DIR "/zen4.json",
                                         FIXTURES_DIR "/zen5.json", "--format", "json"}, {}, ""});
    EXPECT_EQ(json.exit_status, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out)["rows"].size(), 5u);
}

}  // namespace
