// The real bsr_exactness, run as users run it: a small range, its threads,
// its progress, and its errors.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"
#include "lines.h"

namespace {

const std::vector<std::string> near_2_31{"--range", "0x7FFFFC00", "0x80000400", "--format", "csv"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.begin(), BSR_EXACTNESS_PATH);
    return args;
}

TEST(EndToEndExactness, ASmallRangeAsCsv) {
    const ChildResult run = run_child({with(near_2_31, {"sse_cvtdq2ps_pbsrd_nocare",
                                                        "sse_cvtdq2ps_pbsrd_roundcare", "gpr_bsr"}),
                                       {}, ""});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "gpr_bsr,0,0,,,,,,32,all,2048,,yes,,\n"
              "sse_cvtdq2ps_pbsrd_nocare,64,1024,0x7FFFFFC0,31,,,,32,all,2048,,no,,\n"
              "sse_cvtdq2ps_pbsrd_roundcare,0,1024,0x80000000,287,,,,32,all,2048,,no,,\n");
}

TEST(EndToEndExactness, OneThreadAndTwoGiveTheSameReport) {
    const ChildResult one = run_child({with(near_2_31, {"--threads", "1"}), {}, ""});
    const ChildResult two = run_child({with(near_2_31, {"--threads", "2"}), {}, ""});
    EXPECT_EQ(one.exit_status, 0);
    EXPECT_EQ(two.exit_status, 0);
    std::size_t whole_scans = 0;
    for (const Row& row : every_row()) whole_scans += row.whole_scan();
    EXPECT_EQ(split_lines(one.out).size(), 1 + whole_scans);
    EXPECT_EQ(one.out, two.out);
}

TEST(EndToEndExactness, ProgressOnATerminalOnly) {
    ChildLaunch launch{with({"--range", "0", "0x4000000"}, {"gpr_bsr"}), {}, ""};
    launch.stderr_on_terminal = true;
    const ChildResult run = run_child(launch);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.err.find("checking 1 of 1 rows: gpr_bsr "), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find('%'), std::string::npos);
}

// Two checks started together with one cache folder, each of other rows:
// whichever saves last adds to what the first wrote, and a run of both
// rows afterwards finds each in the cache.
TEST(EndToEndExactness, TwoChecksAtOnceKeepBothResultsInTheCache) {
    const std::string cache = testing::TempDir() + "two_checks_cache";
    std::filesystem::remove_all(cache);
    const std::vector<std::string> env{"XDG_CACHE_HOME=" + cache};
    const std::vector<std::string> range{"--range", "0", "0x4000000", "--threads", "1"};
    std::vector<ChildResult> runs(2);
    std::vector<std::thread> together;
    const std::vector<std::string> rows{"gpr_bsr", "sse_cvtdq2ps_pbsrd_clampcare"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        together.emplace_back([&, i] { runs[i] = run_child({with(range, {rows[i]}), env, ""}); });
    }
    for (std::thread& run : together) run.join();
    for (const ChildResult& run : runs) EXPECT_EQ(run.exit_status, 0) << run.err;
    const ChildResult both = run_child({with(range, {"--format", "json", rows[0], rows[1]}), env, ""});
    const nlohmann::json record = nlohmann::json::parse(both.out, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << both.out;
    for (const nlohmann::json& row : record["rows"]) EXPECT_EQ(row["from_cache"], true) << row["row"];
}

// Ctrl-C ends the check after the chunks under way: the rows checked are
// reported, the record says it was cut short, the status is 130.
TEST(EndToEndExactness, AnInterruptKeepsTheRowsChecked) {
    ChildLaunch launch{with({"--format", "json", "--threads", "1"}, {}), {}, ""};
    launch.after_ms = 1500;  // gpr_nothing is not scanned; gpr_bsr alone takes about a second
    launch.while_running = [](pid_t child) { kill(child, SIGINT); };
    const ChildResult run = run_child(launch);
    EXPECT_EQ(run.exit_status, 130);
    const nlohmann::json record = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << run.out;
    EXPECT_EQ(record["run"]["interrupted"], true);
    std::size_t whole_scans = 0;
    for (const Row& row : every_row()) whole_scans += row.whole_scan();
    EXPECT_LT(record["rows"].size(), whole_scans);
    EXPECT_EQ(run.err, "bsr_exactness: interrupted: " + std::to_string(record["rows"].size()) + " of " +
                           std::to_string(whole_scans) + " rows checked\n");
}

TEST(EndToEndExactness, BadArgumentsAreNamedWithStatusTwoAndNoOutput) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--range", "9", "3"}, {"--format", "xml"}, {"sse_nothing"}, {"--threads", "0"},
             {"--format=csv2"}, {"--bogus"}}) {
        const ChildResult run = run_child({with(args, {}), {}, ""});
        EXPECT_EQ(run.exit_status, 2) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(args[0].substr(0, args[0].find('='))), std::string::npos) << run.err;
    }
}

TEST(EndToEndExactness, FailingOutputIsAnError) {
    const ChildResult run =
        run_child({with({"--range", "1", "100", "gpr_bsr"}, {}), {}, "", Output::full_device});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "bsr_exactness: cannot write standard output: No space left on device\n");
}

// Older processors, emulated: a Core 2 (SSSE3; no SSE4.1, LZCNT, AVX or
// OSXSAVE) and a Haswell (AVX2 and LZCNT with the AVX state; no AVX-512).
// The rows each cannot run are marked with what they need, as the gating
// says for that processor, never run; the others are checked.
struct Emulated {
    const char* cpu;
    CpuFeatures features;
};

class EmulatedProcessor : public testing::TestWithParam<Emulated> {};

TEST_P(EmulatedProcessor, RunsWhatItCanAndMarksTheRest) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    const ChildResult run = run_child(
        {{QEMU_X86_64_PATH, "-cpu", GetParam().cpu, BSR_EXACTNESS_PATH, "--range", "0x1FFFF00",
          "0x2000100", "--format", "csv"},
         {}, ""});
    EXPECT_EQ(run.signal, 0);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::map<std::string, std::string> needs;
    for (const std::string& line : split_lines(run.out)) {
        // row, the counts, first wrong, what it gives, what 0 gives, needs, crashed
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == ',') {
                fields.emplace_back();
            } else {
                fields.back().push_back(c);
            }
        }
        if (fields.size() > 6) needs[fields[0]] = fields[6];
    }
    for (const Row& row : every_row()) {
        if (!row.whole_scan()) continue;
        const Features missing = missing_for(row, GetParam().features);
        EXPECT_EQ(needs[row.name], missing == 0 ? "" : features_text(missing)) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEndExactness, EmulatedProcessor,
    testing::Values(Emulated{"core2duo", {feature::sse2 | feature::sse3 | feature::ssse3}},
                    Emulated{"Haswell",
                             {with_implied(feature::avx2) | feature::fma | feature::f16c |
                                  feature::popcnt | feature::bmi1 | feature::bmi2 | feature::lzcnt,
                              true, false}}),
    [](const testing::TestParamInfo<Emulated>& param_info) {
        return std::string(param_info.param.cpu);
    });

// On the Haswell the 256-bit rows run and the AVX-512VL ones do not.
TEST(EndToEndExactness, TheHaswellRunsTheAvx2RowsAndNotTheVlOnes) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    const ChildResult run = run_child(
        {{QEMU_X86_64_PATH, "-cpu", "Haswell", BSR_EXACTNESS_PATH, "--range", "0x1FFFF00",
          "0x2000100", "--format", "csv", "avx2_cvtdq2ps_pbsrd_clampcare", "avx2_vplzcntd_pbsrd",
          "sse_vplzcntd_pbsrd"},
         {}, ""});
    EXPECT_EQ(run.out,
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "avx2_cvtdq2ps_pbsrd_clampcare,0,0,,,,,,32,all,512,,no,,\n"
              "avx2_vplzcntd_pbsrd,,,,,,AVX-512CD+VL,,32,,,,,,\n"
              "sse_vplzcntd_pbsrd,,,,,,AVX-512CD+VL,,32,,,,,,\n");
}

// Every wrong input of the SSE2 sign correction, which only rounding
// breaks: the 127 inputs whose 25 bits from the top are all set, smallest
// first, in hex with what each gives; with a limit, how many more; the
// range honoured.
TEST(EndToEndExactness, WrongListsEveryWrongInput) {
    const ChildResult all = run_child({{BSR_EXACTNESS_PATH, "--wrong", "sse_cvtdq2ps_pbsrd_msbcare_sse2"}, {}, ""});
    EXPECT_EQ(all.exit_status, 0) << all.err;
    const std::vector<std::string> lines = split_lines(all.out);
    ASSERT_EQ(lines.size(), 127U);
    EXPECT_EQ(lines.front(), "0x01FFFFFF 25");
    EXPECT_EQ(lines[1], "0x03FFFFFE 26");
    EXPECT_EQ(lines.back(), "0x7FFFFFFF 31");
    const ChildResult limited = run_child(
        {{BSR_EXACTNESS_PATH, "--wrong", "sse_cvtdq2ps_pbsrd_msbcare_sse2", "--limit", "2"}, {}, ""});
    EXPECT_EQ(limited.out, "0x01FFFFFF 25\n0x03FFFFFE 26\n... and 125 more\n");
    const ChildResult ranged = run_child({{BSR_EXACTNESS_PATH, "--wrong", "sse_cvtdq2ps_pbsrd_nocare",
                                           "--range", "0x7FFFFFFE", "0x80000002"},
                                          {}, ""});
    EXPECT_EQ(ranged.out, "0x7FFFFFFE 31\n0x7FFFFFFF 31\n0x80000000 287\n0x80000001 287\n");
    const ChildResult exact = run_child({{BSR_EXACTNESS_PATH, "--wrong", "gpr_lzcnt", "--range", "0", "0x1000000"}, {}, ""});
    EXPECT_EQ(exact.exit_status, 0);
    EXPECT_EQ(exact.out, "");
}

TEST(EndToEndExactness, Version) {
    const ChildResult run = run_child({{BSR_EXACTNESS_PATH, "--version"}, {}, ""});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "bsr_exactness " BSR_VERSION "\n");
}

}  // namespace
