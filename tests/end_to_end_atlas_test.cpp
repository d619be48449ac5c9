// The real bsr_atlas: from saved records in each format, its errors, output
// that fails, and one run that checks and times this processor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "lines.h"

namespace {

const std::string stats_fixture = FIXTURES_DIR "/atlas/haswell_stats.json";
const std::string exactness_fixture = FIXTURES_DIR "/atlas/haswell_exactness.json";

std::vector<std::string> atlas(std::vector<std::string> args) {
    args.insert(args.begin(), BSR_ATLAS_PATH);
    return args;
}

std::vector<std::string> from_fixtures(std::vector<std::string> more = {}) {
    std::vector<std::string> args = atlas({"--from", stats_fixture, exactness_fixture});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(EndToEndAtlas, FromRecordsInEachFormat) {
    struct Case {
        const char* format;
        const char* begins;  // how the output begins
        const char* holds;   // a line of the verdict, in that format
    };
    const Case cases[] = {
        // The fixture's rows were tried in one lane only, and say so.
        {"table", "32-bit values and lanes:\nmethod ",
         "  lowest latency:   avx2_cvtdq2ps_pbsrd_clampcare (one lane), 9.05 ±0.10; 0 gives -127"},
        {"markdown", "**Intel(R) Core(TM) i7-4770", "| vectors, SSSE3 | `sse_pshufb_pbsrd` (one lane) (0 gives 0)"},
        {"json", "{", "\"method\": \"sse_cvtdq2ps_pbsrd_bothcare_sse41\""},
        {"svg", "<?xml version=\"1.0\"", "<title>Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz, 2026-12-10</title>"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_child({from_fixtures({"--format", c.format}), {}, ""});
        EXPECT_EQ(run.exit_status, 0) << c.format << run.err;
        EXPECT_EQ(run.err, "") << c.format;
        EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << c.format << "\n" << run.out;
        EXPECT_NE(run.out.find(c.holds), std::string::npos) << c.format << "\n" << run.out;
    }
}

// Bad arguments and records: named on standard error, status 2, nothing
// on standard output.
TEST(EndToEndAtlas, BadArgumentsAndRecordsExitTwo) {
    const std::string partial = testing::TempDir() + "/bsr_atlas_partial.json";
    {
        // Of the inputs below 2^24, of which every row's method gets all right.
        nlohmann::json record = nlohmann::json::parse(std::ifstream(exactness_fixture));
        record["run"]["range"]["hi"] = 1 << 24;
        for (auto& row : record["rows"]) {
            if (row["wrong_below_2^31"].is_null()) continue;
            row["wrong_below_2^31"] = 0;
            row["wrong_from_2^31"] = 0;
            row["first_wrong"] = nullptr;
            row["first_wrong_gives"] = nullptr;
        }
        std::ofstream(partial) << record.dump();
    }
    const std::string narrowed = testing::TempDir() + "/bsr_atlas_narrowed.json";
    {
        nlohmann::json record = nlohmann::json::parse(std::ifstream(exactness_fixture));
        record["rows"].erase(record["rows"].begin() + 2, record["rows"].end());  // gpr_bsr, gpr_lzcnt
        std::ofstream(narrowed) << record.dump();
    }
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {atlas({"--format", "csv"}), "--format"},
        {atlas({"--from", stats_fixture}), "no exactness record among them"},
        {atlas({"--from", stats_fixture, FIXTURES_DIR "/atlas/no_such.json"}), "no_such.json: does not exist"},
        {atlas({"--lanes", "12"}), "--lanes: 12 is not a lane width"},
        {atlas({"--level", "avx3"}), "--level: avx3 is not a level"},
        {atlas({"--fleet", stats_fixture, exactness_fixture}), "two machines or more"},
        {atlas({"--fleet", stats_fixture, exactness_fixture, "--save", "x"}), "--fleet does not take --save"},
        {atlas({"--bogus"}), "--bogus"},
        {atlas({"--repeat", "0"}), "--repeat"},
        {atlas({"gpr_nothing"}), "gpr_nothing: its step does not compute a whole bit scan"},
        {from_fixtures({"gpr_bsr"}), "--from: At Most 2"},
        {from_fixtures({"--repeat", "5"}), "--from does not take --repeat"},
        {from_fixtures({"--threads", "2"}), "--from does not take --threads"},
        {atlas({"--from", exactness_fixture, exactness_fixture}),
         exactness_fixture + ": a second record of the same kind"},
        {atlas({"--from", stats_fixture, "/dev/zero"}), "/dev/zero: not a regular file"},
        {atlas({"--from", stats_fixture, partial}),
         partial + ": the record covers only part of the inputs; the verdict needs all 2^32"},
        {atlas({"--from", stats_fixture, narrowed}),
         "the two records are not of the same rows: only the stats record has "
         "sse_cvtdq2ps_pbsrd_nocare, sse_pshufb_pbsrd, sse_insext_pbsrd, "
         "sse_cvtdq2ps_pbsrd_bothcare_sse41, avx2_cvtdq2ps_pbsrd_clampcare, avx2_pshufb_pbsrd, "
         "avx512_vplzcntd_pbsrd; record both"},
    };
    for (const Case& c : cases) {
        const ChildResult run = run_child({c.args, {}, ""});
        EXPECT_EQ(run.exit_status, 2) << c.error;
        EXPECT_EQ(run.out, "") << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(split_lines(run.err).size(), 1u) << run.err;
    }
}

// Records of two processors: an atlas, and a warning that says so.
TEST(EndToEndAtlas, RecordsOfTwoProcessorsAreSaidToBe) {
    const std::string other = testing::TempDir() + "/bsr_atlas_other.json";
    {
        nlohmann::json record = nlohmann::json::parse(std::ifstream(exactness_fixture));
        record["machine"]["brand"] = "AMD EPYC 9555 64-Core Processor";
        std::ofstream(other) << record.dump();
    }
    const ChildResult run = run_child({atlas({"--from", stats_fixture, other}), {}, ""});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err.rfind("bsr_atlas: warning: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("the records are of two processors: Intel(R) Core(TM) i7-4770"), std::string::npos)
        << run.err;
}

// --save keeps the records, and --from takes them back as a folder or as
// the atlas record alone, to the same report; --lanes and --level narrow
// it.
TEST(EndToEndAtlas, SavedRecordsGiveTheSameReportAndNarrowToWhatIsAsked) {
    const std::string folder = testing::TempDir() + "/bsr_atlas_saved";
    std::filesystem::remove_all(folder);
    const ChildResult first = run_child({from_fixtures({"--save", folder}), {}, ""});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    for (const char* file : {"stats.json", "exactness.json", "atlas.json"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + file)) << file;
    }
    for (const std::vector<std::string>& from : {std::vector<std::string>{folder},
                                                  std::vector<std::string>{folder + "/atlas.json"}}) {
        std::vector<std::string> args = atlas({"--from"});
        args.insert(args.end(), from.begin(), from.end());
        const ChildResult again = run_child({args, {}, ""});
        EXPECT_EQ(again.exit_status, 0) << again.err;
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(again.out, first.out) << from.front();
    }
    const ChildResult narrowed = run_child({atlas({"--from", folder, "--level", "avx2", "--lanes", "32"}), {}, ""});
    EXPECT_EQ(narrowed.exit_status, 0) << narrowed.err;
    EXPECT_NE(narrowed.out.find("vectors, AVX2:\n"), std::string::npos) << narrowed.out;
    for (const char* other : {"vectors, SSSE3:", "vectors, AVX-512:", "avx512_vplzcntd_pbsrd "}) {
        EXPECT_EQ(narrowed.out.find(other), std::string::npos) << other << "\n" << narrowed.out;
    }
    std::filesystem::remove_all(folder);
}

// --save keeps what a run found or says why before anything is measured:
// a folder it cannot write in fails at once, naming the folder and the
// system's reason; one holding records is left alone unless --force; a
// record that cannot be written after the report was printed names itself
// and why, the report printed all the same; caveats given are kept in the
// records and shown by every later report of them.
TEST(EndToEndAtlas, SaveIsSafeAndKeepsItsCaveats) {
    const std::string folder = testing::TempDir() + "/bsr_atlas_save";
    std::filesystem::remove_all(folder);
    const ChildResult nowhere = run_child({from_fixtures({"--save", "/dev/null/records"}), {}, ""});
    EXPECT_EQ(nowhere.exit_status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_NE(nowhere.err.find("--save: cannot make /dev/null/records: Not a directory"), std::string::npos) << nowhere.err;

    const ChildResult first =
        run_child({from_fixtures({"--save", folder, "--caveat", "xmm: net~ reads 0.67 low", "--caveat", "older build"}),
                   {}, ""});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    const ChildResult again = run_child({from_fixtures({"--save", folder}), {}, ""});
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_NE(again.err.find("holds the records of an earlier run (stats.json, exactness.json, atlas.json): give "
                             "another folder, or --force"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(again.out, "") << "refused before anything is measured or printed";
    for (const std::vector<std::string>& from : {std::vector<std::string>{"--from", folder},
                                                  std::vector<std::string>{"--from", folder + "/atlas.json"}}) {
        const ChildResult shown = run_child({atlas(from), {}, ""});
        EXPECT_EQ(shown.exit_status, 0) << shown.err;
        EXPECT_NE(shown.out.find("caveat: xmm rows: net~ reads 0.67 low"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("caveat: record: older build"), std::string::npos);
        EXPECT_NE(shown.out.find("sse_pshufb_pbsrd!"), std::string::npos) << "an xmm row is marked";
    }
    // atlas.json cannot be written where a folder of that name stands: the
    // other two records are left as they were, not replaced alone.
    std::filesystem::remove(folder + "/atlas.json");
    std::filesystem::create_directories(folder + "/atlas.json/in-the-way");
    const std::uintmax_t stats_size = std::filesystem::file_size(folder + "/stats.json");
    const auto stats_time = std::filesystem::last_write_time(folder + "/stats.json");
    const ChildResult blocked = run_child({from_fixtures({"--save", folder, "--force"}), {}, ""});
    EXPECT_EQ(blocked.exit_status, 1);
    EXPECT_NE(blocked.out.find("lowest latency:"), std::string::npos) << "the report first, whatever the files";
    EXPECT_NE(blocked.err.find(folder + "/atlas.json is not a file: the records there are as they were"),
              std::string::npos)
        << blocked.err;
    EXPECT_EQ(std::filesystem::file_size(folder + "/stats.json"), stats_size);
    EXPECT_EQ(std::filesystem::last_write_time(folder + "/stats.json"), stats_time);
    std::filesystem::remove_all(folder);
}

// Two machines' records, named: a fleet verdict, and a disagreement on
// what a row gets wrong is said loudly and that row never picked.
TEST(EndToEndAtlas, AFleetOfTwoMachines) {
    const std::string other = testing::TempDir() + "/bsr_atlas_fleet_other.json";
    {
        nlohmann::json record = nlohmann::json::parse(std::ifstream(exactness_fixture));
        for (auto& row : record["rows"]) {
            if (row["row"] != "sse_pshufb_pbsrd") continue;
            row["wrong_below_2^31"] = 3;
            row["first_wrong"] = 0x12345;
            row["first_wrong_gives"] = 15;
        }
        record.erase("digest");
        std::ofstream(other) << record.dump();
    }
    const ChildResult run = run_child(
        {atlas({"--fleet", "one=" + stats_fixture, "one=" + exactness_fixture, "two=" + stats_fixture, "two=" + other}),
         {},
         ""});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("!! sse_pshufb_pbsrd: one | two: wrong 0 | 3"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("lowest latency:   sse_pshufb_pbsrd"), std::string::npos) << run.out;
    // Their records hold rows of 32-bit lanes alone: a dispatch table of
    // them would be one of guesses elsewhere, and is refused, naming why.
    std::vector<std::string> dispatch =
        atlas({"--fleet", "one=" + stats_fixture, "one=" + exactness_fixture, "two=" + stats_fixture, "two=" + other,
               "--format", "dispatch"});
    const ChildResult table = run_child({dispatch, {}, ""});
    EXPECT_EQ(table.exit_status, 2);
    EXPECT_EQ(table.out, "");
    EXPECT_NE(table.err.find("lines are not decided by these records"), std::string::npos) << table.err;
    EXPECT_NE(table.err.find("8-bit elements at x86_64: no machine's records hold a row of 8-bit lanes"),
              std::string::npos)
        << table.err;
    std::filesystem::remove(other);
}

class FailingAtlasOutput : public testing::TestWithParam<Output> {};

// The atlas must not pass for written when it was not.
TEST_P(FailingAtlasOutput, ExitsOneWithOneLineOnStandardError) {
    const ChildResult run = run_child({from_fixtures(), {}, "", GetParam()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(split_lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("bsr_atlas: ", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(EndToEndAtlas, FailingAtlasOutput,
                         testing::Values(Output::closed, Output::full_device, Output::gone_reader),
                         [](const testing::TestParamInfo<Output>& param_info) {
                             return std::string(output_name(param_info.param));
                         });

// Timed and checked here, the quick way: every row for a first block of
// rounds, the rows the verdict needs checked over all 2^32 inputs (64-bit
// ones: and the sweep) in the order of their figures, the rows near a pick
// timed on up to --repeat rounds; then the table and the verdict for this
// processor's levels; on a terminal, each phase's progress meanwhile. And
// the full way, every row checked, then every row timed for every round.
TEST(EndToEndAtlas, ChecksAndTimesThisProcessor) {
    // A few rows of each width: checking them all is a benchmark. The
    // second run finds the first's checks in their cache.
    const std::string cache = testing::TempDir() + "/bsr_atlas_check_cache";
    std::filesystem::remove_all(cache);
    const std::vector<std::string> env{"XDG_CACHE_HOME=" + cache};
    ChildLaunch launch{atlas({"--repeat", "21", "--format", "json", "gpr_bsr", "gpr_bsr_cpp", "sse_cvtdq2ps_pbsrd_nocare",
                          "gpr64_bsr", "gpr64_lzcnt"}),
                   env, ""};
    launch.stderr_on_terminal = true;
    const ChildResult run = run_child(launch);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (const char* phase : {"timing round 1 of at most 21 (1 of a block of 11)", "checking 1 of "}) {
        EXPECT_NE(run.err.find(phase), std::string::npos) << phase << "\n" << run.err;
    }
    ChildLaunch in_full{atlas({"--all", "--repeat", "3", "--format", "json", "gpr_bsr", "gpr64_lzcnt"}), env, ""};
    in_full.stderr_on_terminal = true;
    const ChildResult full = run_child(in_full);
    ASSERT_EQ(full.exit_status, 0) << full.err;
    for (const char* phase : {"looking for 2 rows in the check cache", "timing round 1 of 3", "timing round 3 of 3"}) {
        EXPECT_NE(full.err.find(phase), std::string::npos) << phase << "\n" << full.err;
    }
    const nlohmann::json all = nlohmann::json::parse(full.out);
    // 3, and up to 3 more where a shared core left a row short of calls at rest.
    EXPECT_GE(all["run"]["timed"]["rounds"], 3);
    EXPECT_LE(all["run"]["timed"]["rounds"], 6);
    EXPECT_EQ(all["coverage"]["method"], "full");
    for (const nlohmann::json& row : all["records"]["exactness"]["rows"]) EXPECT_EQ(row["from_cache"], true) << row["row"];
    std::filesystem::remove_all(cache);
    const nlohmann::json record = nlohmann::json::parse(run.out);
    EXPECT_EQ(record["tool"]["name"], "bsr_atlas");
    EXPECT_GE(record["run"]["timed"]["rounds"], 11);
    EXPECT_LE(record["run"]["timed"]["rounds"], 21);
    EXPECT_EQ(record["coverage"]["method"], "quick");
    bool bsr_exact = false;
    for (const nlohmann::json& m : record["methods"]) {
        // A busy machine may leave the baseline off a whole number of
        // cycles: then net~ is withheld, with the reason.
        if (m["row"] == "gpr_bsr") {
            bsr_exact = m["exact"] == true && (m["net"].is_number() || m.value("net_withheld", "") != "");
        }
        if (m["row"] == "sse_cvtdq2ps_pbsrd_nocare") {
            EXPECT_EQ(m["wrong_below_2^31"], 127);
        }
    }
    EXPECT_TRUE(bsr_exact);
    ASSERT_EQ(record["methods"].size(), 5u);
    for (const nlohmann::json& m : record["methods"]) {
        if (m["row"] == "gpr64_bsr") {
            EXPECT_EQ(m["coverage"], "sweep");
        }
    }
    bool wide_verdict = false;
    for (const nlohmann::json& v : record["verdict"]) {
        if (v["lane_bits"] == 64 && v["for"] == "one value" && v["level"] == "x86-64") {
            EXPECT_EQ(v["lowest_latency"]["method"], "gpr64_bsr");
            EXPECT_EQ(v["lowest_latency"]["swept"], true);
            wide_verdict = true;
        }
    }
    EXPECT_TRUE(wide_verdict);
    // Every x86-64 runs the baseline: BSR for one value, written by hand or
    // compiled from bitscan.h.
    ASSERT_GE(record["verdict"].size(), 2u);
    EXPECT_EQ(record["verdict"][0]["level"], "x86-64");
    const std::string bsr = record["verdict"][0]["lowest_latency"]["method"];
    EXPECT_TRUE(bsr == "gpr_bsr" || bsr == "gpr_bsr_cpp") << bsr;
}

}  // namespace
