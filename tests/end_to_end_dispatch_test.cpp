// A library user's program (dispatch_probe.cpp) linked against
// bsr::bitscan: here, under each cap BSR_MAX_LEVEL sets, and under qemu as
// older processors, it takes the table's method of that level at every
// width, says so, and gives the bit scan of its inputs, 0 giving -1,
// without an instruction the processor lacks; a cap that names no level
// ends it, saying which it takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <string>
#include <vector>

#include "child_process.h"
#include "driver/platform/cpu.h"
#include "library/dispatch_choice.h"
#include "lines.h"

namespace {

using namespace bsr::dispatch_detail;

// What the probe must print at `level`: the level, each width's row,
// then "exact".
std::vector<std::string> expected_lines(std::size_t level) {
    std::vector<std::string> lines{std::string("level ") + dispatch_levels()[level].name};
    for (unsigned bits : {8U, 16U, 32U, 64U}) {
        lines.push_back(std::to_string(bits) + " " + entry_for(bits, level).row);
    }
    lines.push_back("exact");
    return lines;
}

std::size_t level_named(const std::string& name) {
    for (std::size_t i = 0; i < dispatch_levels().size(); ++i) {
        if (dispatch_levels()[i].name == name) return i;
    }
    return dispatch_levels().size();
}

TEST(EndToEndDispatch, TakesThisProcessorsLevel) {
    const ChildResult run = run_child({{DISPATCH_PROBE_PATH}, {}, ""});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_EQ(split_lines(run.out), expected_lines(highest_level(this_processor())));
}

// Each level the library carries, by its name and in another case, and
// by the psABI's names: the probe takes that level's methods where this
// machine runs it, and its own level where the cap lies above it.
TEST(EndToEndDispatch, BsrMaxLevelCapsTheLevelAtEachLevel) {
    const std::size_t own = highest_level(this_processor());
    struct Cap {
        std::string value;
        std::size_t level;
    };
    std::vector<Cap> caps;
    for (std::size_t i = 0; i < dispatch_levels().size(); ++i) {
        std::string lower = dispatch_levels()[i].name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        caps.push_back({dispatch_levels()[i].name, i});
        caps.push_back({lower, i});
    }
    caps.push_back({"x86-64-v3", level_named("AVX2")});
    caps.push_back({"", own});  // empty: no cap
    for (const Cap& cap : caps) {
        SCOPED_TRACE("BSR_MAX_LEVEL=" + cap.value);
        const ChildResult run = run_child({{DISPATCH_PROBE_PATH}, {"BSR_MAX_LEVEL=" + cap.value}, ""});
        EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
        EXPECT_EQ(split_lines(run.out), expected_lines(std::min(cap.level, own)));
        EXPECT_EQ(run.err, "");
    }
}

// A name of no level: the first call says what it takes, to standard
// error, and ends the program, before any result.
TEST(EndToEndDispatch, BsrMaxLevelOfNoLevelEndsTheProgramSayingWhatItTakes) {
    for (const char* value : {"AVX-2", "LZCNT", "avx512f"}) {
        SCOPED_TRACE(value);
        const ChildResult run = run_child({{DISPATCH_PROBE_PATH}, {std::string("BSR_MAX_LEVEL=") + value}, ""});
        EXPECT_EQ(run.signal, SIGABRT);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("bsr::highest_bits: BSR_MAX_LEVEL=") + value +
                               " names no level of this build, which carries x86-64 (or x86-64-v1), SSSE3, "
                               "SSE4.1 (or x86-64-v2), AVX2 (or x86-64-v3), AVX-512 (or x86-64-v4, avx512); "
                               "unset, it takes the machine's own\n");
    }
}

// qemu's models: a Core 2 (SSSE3, no SSE4.1), a Nehalem (SSE4.2, no AVX)
// and a Haswell (AVX2 and LZCNT, no AVX-512).
TEST(EndToEndDispatch, TakesTheLevelOfEachOlderProcessorUnderQemu) {
    ASSERT_STRNE(QEMU_X86_64_PATH, "") << "qemu-x86_64 (Debian's qemu-user) is not installed";
    for (const auto& [cpu, level] : {std::pair{"core2duo", "SSSE3"}, std::pair{"Nehalem", "SSE4.1"},
                                     std::pair{"Haswell", "AVX2"}}) {
        SCOPED_TRACE(cpu);
        const ChildResult run = run_child({{QEMU_X86_64_PATH, "-cpu", cpu, DISPATCH_PROBE_PATH}, {}, ""});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 0) << run.out;
        EXPECT_EQ(split_lines(run.out), expected_lines(level_named(level)));
    }
}

// The dispatcher as a row: proved over every input with 0 giving -1, and
// timed as a compiler's loop is, its array~ and its cost per call on each
// short array, beside the row it calls here.
TEST(EndToEndDispatch, TheDispatcherIsProvedWithZeroGivingMinusOne) {
    const ChildResult run =
        run_child({{BSR_EXACTNESS_PATH, "--format", "json", "dispatch_pbsrb", "dispatch_pbsrd"}, {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const nlohmann::json record = nlohmann::json::parse(run.out);
    ASSERT_EQ(record["rows"].size(), 2u);
    for (const nlohmann::json& row : record["rows"]) {
        EXPECT_EQ(row["origin"], "dispatch.h") << row;
        for (const auto& [key, value] : row.items()) {
            if (key.starts_with("wrong_")) {
                EXPECT_EQ(value, 0) << key;
            }
        }
        EXPECT_EQ(row["first_wrong"], nullptr);
        EXPECT_EQ(row["zero_gives"], -1) << row;
    }
}

TEST(EndToEndDispatch, TheDispatcherIsTimedBesideTheRowItCalls) {
    const std::string calls = entry_for(32, highest_level(this_processor())).row;
    const ChildResult run = run_child(
        {{BSR_LATENCY_STATS_PATH, "--repeat", "21", "--format", "json", "dispatch_pbsrd", calls}, {}, ""});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const nlohmann::json record = nlohmann::json::parse(run.out);
    ASSERT_EQ(record["rows"].size(), 2u);
    const nlohmann::json& called = record["rows"][0]["row"] == calls ? record["rows"][0] : record["rows"][1];
    const nlohmann::json& dispatcher = record["rows"][0]["row"] == calls ? record["rows"][1] : record["rows"][0];
    EXPECT_EQ(dispatcher["calls"], calls);
    EXPECT_TRUE(dispatcher["cycles"].is_null());
    EXPECT_TRUE(dispatcher["array"].is_number());
    EXPECT_TRUE(called["array"].is_number());
    ASSERT_EQ(dispatcher["per_call"].size(), 3u);
    const int elements[] = {16, 256, 4096};
    // Each round's cost, and those of the rounds a shared core added (up
    // to twice --repeat) for a row short of calls at rest.
    const std::size_t rounds = record["run"]["rounds"].get<std::size_t>();
    EXPECT_GE(rounds, 21u);
    EXPECT_LE(rounds, 42u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dispatcher["per_call"][i]["elements"], elements[i]);
        EXPECT_GT(dispatcher["per_call"][i]["cycles"].get<double>(), 0);
        EXPECT_GE(dispatcher["per_call"][i]["rounds"].size(), 21u);
        EXPECT_LE(dispatcher["per_call"][i]["rounds"].size(), rounds);
    }
    EXPECT_FALSE(called.contains("per_call"));
    EXPECT_FALSE(dispatcher.contains("capped_at"));
}

// Under BSR_MAX_LEVEL the tools time and prove the capped code, and say
// so: the row it calls there, the level in the record, the line over the
// dispatchers' table.
TEST(EndToEndDispatch, UnderACapTheToolsSayTheLevelTheyTimed) {
    const std::size_t sse41 = level_named("SSE4.1");
    if (highest_level(this_processor()) < sse41) GTEST_SKIP() << "this processor has no SSE4.1";
    const std::string calls = entry_for(32, sse41).row;
    const ChildResult json_run = run_child(
        {{BSR_LATENCY_STATS_PATH, "--repeat", "3", "--format", "json", "dispatch_pbsrd"}, {"BSR_MAX_LEVEL=SSE4.1"}, ""});
    ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
    const nlohmann::json record = nlohmann::json::parse(json_run.out);
    const nlohmann::json& row = record["rows"][0];
    EXPECT_EQ(row["calls"], calls);
    EXPECT_EQ(row["capped_at"], "SSE4.1");
    const ChildResult table_run =
        run_child({{BSR_LATENCY_STATS_PATH, "--repeat", "3", "dispatch_pbsrd"}, {"BSR_MAX_LEVEL=SSE4.1"}, ""});
    ASSERT_EQ(table_run.exit_status, 0) << table_run.err;
    EXPECT_NE(table_run.out.find("the row it calls on this machine, with BSR_MAX_LEVEL set (at SSE4.1):"),
              std::string::npos)
        << table_run.out;
}

}  // namespace
