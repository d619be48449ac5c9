// The tools built with a user's own methods (BSR_EXTRA_METHODS, the
// fixtures mine.cpp and faulty.cpp): bsr_exactness finds exactly the
// inputs the wrong one gets wrong and none for the right one, and
// bsr_latency_stats times both; a method that crashes is that row's
// result, one that never returns cannot hold Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "driver/platform/cpu.h"
#include "lines.h"

namespace {

#define SKIP_WITHOUT_AVX2()                                                         \
    if (!can_run(detect_cpu_features(), feature::avx2)) {                          \
        GTEST_SKIP() << "this processor lacks AVX2, which the fixture's rows need"; \
    }

TEST(ExtraMethods, ListedAsTheUsersOwn) {
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--list"}, {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::size_t found = 0;
    for (const std::string& line : split_lines(run.out)) {
        if (line.rfind("avx2_mine_nocare_", 0) != 0 && line.rfind("avx2_mine_exact_", 0) != 0) continue;
        EXPECT_NE(line.find(" AVX2 "), std::string::npos) << line;
        EXPECT_NE(line.find(" your file "), std::string::npos) << line;
        EXPECT_NE(line.find("compiled for avx2"), std::string::npos) << line;
        ++found;
    }
    EXPECT_EQ(found, 2U);
}

TEST(ExtraMethods, ExactnessFindsExactlyTheWrongInputsOverAll2To32) {
    SKIP_WITHOUT_AVX2();
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--format", "csv",
                                        "avx2_mine_nocare_pbsrd", "avx2_mine_exact_pbsrd"},
                                       {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out,
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "avx2_mine_nocare_pbsrd,127,2147483648,0x01FFFFFF,25,-127,,,32,all,4294967295,,no,,\n"
              "avx2_mine_exact_pbsrd,0,0,,,-127,,,32,all,4294967295,,no,,\n");
}

// A 64-bit method of one's own is checked below 2^32 and on the sweep,
// and found wrong where its double rounds up.
TEST(ExtraMethods, ASixtyFourBitMethodIsFoundWrongOnTheSweep) {
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--format", "csv", "gpr64_mine_double"}, {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    ASSERT_EQ(split_lines(run.out).size(), 2U) << run.out;
    EXPECT_EQ(split_lines(run.out)[1],
              "gpr64_mine_double,55,11,0x003FFFFFFFFFFFFF,54,-1023,,,64,sweep,4556062719,,yes,,");
}

// A method of one's own wrong in lane 3 at one input (lane_fault.cpp), as
// a user checks it, one cache folder throughout: side by side it passes;
// in every lane it is found, with its lane; from then on every check of its
// code reports it (one of the same inputs takes the check in every lane,
// one of other inputs adds the fault to its own), until --recheck replaces
// every check kept of it.
TEST(ExtraMethods, AFaultOfOneLaneIsNamedAndNeverForgottenByTheCache) {
    SKIP_WITHOUT_AVX2();
    const std::string cache = testing::TempDir() + "lane_fault_cache";
    std::filesystem::remove_all(cache);
    const std::vector<std::string> around{"--range", "0x0BADE000", "0x0BAE0000"};
    const std::vector<std::string> nearer{"--range", "0x0BADF000", "0x0BAE0000"};
    const std::string row = "avx2_wrong_in_lane_3_pbsrd";
    struct Step {
        std::vector<std::string> args;
        std::string line;  // the row's line of the CSV
    };
    const auto with = [&](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::vector<Step> steps{
        {around, row + ",0,0,,,,,,32,all,8192,,no,,"},
        {with(around, {"--every-lane"}), row + ",1,0,0x0BADF00D,28,,,,32,all,8192,,yes,3,"},
        {around, row + ",1,0,0x0BADF00D,28,,,,32,all,8192,,yes,3,"},
        {nearer, row + ",1,0,0x0BADF00D,28,,,,32,all,4096,,no,3,0x0BADF00D"},
        {with(around, {"--recheck"}), row + ",0,0,,,,,,32,all,8192,,no,,"},
        {nearer, row + ",0,0,,,,,,32,all,4096,,no,,"},
    };
    for (const Step& step : steps) {
        std::vector<std::string> argv{EXTRA_EXACTNESS_PATH, "--format", "csv"};
        argv = with(with(argv, step.args), {row});
        const ChildResult run = run_child({argv, {"XDG_CACHE_HOME=" + cache}, ""});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        ASSERT_EQ(split_lines(run.out).size(), 2U) << run.out;
        EXPECT_EQ(split_lines(run.out)[1], step.line) << step.args.back();
    }
    const ChildResult listed = run_child(
        {{EXTRA_EXACTNESS_PATH, "--wrong", row.c_str(), "--every-lane", "--range", "0x0BADE000", "0x0BAE0000"}, {}, ""});
    EXPECT_EQ(listed.out, "0x0BADF00D 28 in lane 3\n");
}

// Bytes in the EVEX encoding at 128 and 256 bits, shapes a user can
// declare: checked, not refused, and a copy wrong at one input found wrong
// there alone.
TEST(ExtraMethods, BytesInTheEvexEncodingAreCheckedAndAWrongOneFoundAtItsInput) {
    if (!can_run(detect_cpu_features(), feature::avx512cd | feature::avx512bw | feature::avx512vl)) {
        GTEST_SKIP() << "this processor lacks the AVX-512 extensions of the fixture's rows";
    }
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--format", "csv", "sse_mine_widen_pbsrb",
                                        "sse_mine_widen_wrong_at_5a_pbsrb", "avx2_mine_widen_pbsrb"},
                                       {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 4U) << run.out;
    EXPECT_EQ(lines[1], "sse_mine_widen_pbsrb,0,0,,,-1,,,8,all,255,,yes,,");
    // Wrong in every lane of its register: each lane named.
    EXPECT_EQ(lines[2], "sse_mine_widen_wrong_at_5a_pbsrb,1,0,0x5A,7,-1,,,8,all,255,,yes,"
                        "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15,");
    EXPECT_EQ(lines[3], "avx2_mine_widen_pbsrb,0,0,,,-1,,,8,all,255,,yes,,");
}

TEST(ExtraMethods, StatsTimesBoth) {
    SKIP_WITHOUT_AVX2();
    const ChildResult run = run_child({{EXTRA_STATS_PATH, "--repeat", "21", "--format", "csv",
                                        "avx2_mine_nocare_pbsrd", "avx2_mine_exact_pbsrd"},
                                       {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 3U) << run.out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // row, min, median, max, cycles, net and tput each with its interval,
        // lanes_per_cycle, needs, lane_bits, array with its interval, the
        // calls at rest and shared, the figures not seen at rest: every
        // figure there, no needs
        std::size_t fields = 0, empty = 0;
        std::size_t start = 0;
        for (std::size_t comma; (comma = lines[i].find(',', start)) != std::string::npos;) {
            ++fields;
            empty += comma == start;
            start = comma + 1;
        }
        EXPECT_EQ(fields, 21U) << lines[i];
        // A busy machine may leave the baseline off a whole number of
        // cycles: then net and its interval are not given.
        const bool net_withheld = lines[i].find(",,,,") != std::string::npos;
        EXPECT_EQ(empty, net_withheld ? 4U : 1U) << lines[i];
    }
}

// A crash in a user's row is its row's result: the signal and the chunk
// it was checking; the other rows are checked and reported as usual, and
// the exit status says a row failed.
TEST(ExtraMethods, ACrashIsItsRowsResultAndTheOtherRowsAreReported) {
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--range", "0x12300000", "0x12400000",
                                        "--format", "csv", "gpr_crashes_at_12345678", "gpr_lzcnt"},
                                       {}, ""});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out,
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "gpr_lzcnt,0,0,,,,,,32,all,1048576,,yes,,\n"
              "gpr_crashes_at_12345678,,,,,,,SIGSEGV in [0x12300000, 0x12400000),32,,,,,,\n");
}

// A step that never returns holds only its own row: after --row-timeout
// without progress it is reported as not checked, with why; the other
// rows are checked and reported, and the exit status says a row failed.
TEST(ExtraMethods, AHungCheckIsItsRowsResultAndTheOtherRowsAreReported) {
    const ChildResult run = run_child({{EXTRA_EXACTNESS_PATH, "--range", "0", "16", "--row-timeout", "1",
                                        "--format", "csv", "gpr_hangs_at_2", "gpr_lzcnt"},
                                       {}, ""});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.out,
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "gpr_lzcnt,0,0,,,63,,,32,all,15,,yes,,\n"
              "gpr_hangs_at_2,,,,,,,,32,,,\"its check made no progress for 1 s, a step that never returns? "
              "(--row-timeout sets how long to wait)\",,,\n");
}

// The time from Ctrl-C to the end of a tool whose step never returns.
double seconds_after_interrupt(const std::vector<std::string>& argv, ChildResult* run) {
    constexpr int after_ms = 300;
    ChildLaunch launch{argv, {}, ""};
    launch.after_ms = after_ms;
    launch.while_running = [](pid_t child) { kill(child, SIGINT); };
    const auto start = std::chrono::steady_clock::now();
    *run = run_child(launch);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds - after_ms / 1000.0;
}

TEST(ExtraMethods, CtrlCEndsAHungCheck) {
    ChildResult run;
    const double seconds =
        seconds_after_interrupt({EXTRA_EXACTNESS_PATH, "--range", "0", "16", "gpr_hangs_at_2"}, &run);
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(run.exit_status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
}

TEST(ExtraMethods, CtrlCEndsAHungTiming) {
    ChildResult run;
    const double seconds =
        seconds_after_interrupt({EXTRA_STATS_PATH, "--repeat", "5", "gpr_hangs_at_2"}, &run);
    // Promptly, where a hang would never end; a shared machine may take its time.
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(run.exit_status, 130) << run.err;
    EXPECT_NE(run.err.find("a step did not return"), std::string::npos) << run.err;
}

}  // namespace

