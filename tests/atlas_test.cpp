// bsr_atlas: the verdict drawn from records, and the chart as a browser
// reads it. The fixture records are of a Haswell: AVX2 and LZCNT, no
// AVX-512; its fastest vector method with the most lanes per cycle is wrong
// from 2^24 + 1 on, and none of its exact vector methods runs on baseline
// x86-64.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atlas_fixtures.h"
#include "driver/records/record.h"
#include "driver/records/record_set.h"
#include "driver/registry/run_table.h"
#include "programs/bsr_atlas/atlas.h"
#include "programs/bsr_atlas/atlas_chart.h"
#include "programs/bsr_atlas/atlas_options.h"
#include "programs/bsr_atlas/atlas_report.h"
#include "programs/bsr_atlas/atlas_sources.h"
#include "programs/bsr_atlas/named_rows.h"

namespace {

template <typename Record>
Record load_fixture(const char* name, std::optional<Record> (*parse)(const std::string&, std::string*)) {
    std::string problem;
    const std::optional<Record> record = load_record(std::string(FIXTURES_DIR "/atlas/") + name, parse, &problem);
    EXPECT_TRUE(record) << name << ": " << problem;
    return record.value_or(Record{});
}

StatsRecord haswell_stats() { return load_fixture("haswell_stats.json", parse_stats_record); }
ExactnessRecord haswell_exactness() { return load_fixture("haswell_exactness.json", parse_exactness_record); }

std::unique_ptr<const Atlas> haswell() {
    std::string problem;
    auto atlas = make_atlas(haswell_stats(), haswell_exactness(), &problem);
    EXPECT_TRUE(atlas) << problem;
    return atlas;
}

std::string name_of(const Pick& p) { return p.method == nullptr ? "none" : p.method->name; }

std::string names_of(const std::vector<const Method*>& methods) {
    std::string text;
    for (const Method* m : methods) text += (text.empty() ? "" : ", ") + m->name;
    return text;
}

TEST(AtlasVerdict, TheMethodToUseAtEachLevelTheMachineRuns) {
    struct Expected {
        std::string level, latency, latency_ties, throughput, throughput_ties;
    };
    // The scalar levels, then the vector levels; no AVX-512, which the
    // record's machine does not run, though one of its rows needs it.
    const Expected expected[] = {
        {"one value, x86-64", "gpr_bsr", "", "gpr_bsr", ""},
        {"one value, LZCNT", "gpr_lzcnt", "gpr_bsr", "gpr_bsr", "gpr_lzcnt"},
        {"vectors, x86-64", "none", "", "none", ""},  // only sse_cvtdq2ps_pbsrd_nocare, wrong
        {"vectors, SSSE3", "sse_pshufb_pbsrd", "", "sse_pshufb_pbsrd", ""},
        {"vectors, SSE4.1", "sse_cvtdq2ps_pbsrd_bothcare_sse41", "",
         "sse_cvtdq2ps_pbsrd_bothcare_sse41", ""},
        {"vectors, AVX2", "avx2_cvtdq2ps_pbsrd_clampcare", "sse_cvtdq2ps_pbsrd_bothcare_sse41",
         "avx2_cvtdq2ps_pbsrd_clampcare", "avx2_pshufb_pbsrd"},
    };
    const auto atlas = haswell();
    ASSERT_EQ(atlas->verdict.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const LevelVerdict& v = atlas->verdict[i];
        const Expected& e = expected[i];
        EXPECT_EQ(std::string(v.level->scalar ? "one value, " : "vectors, ") + v.level->name, e.level);
        EXPECT_EQ(name_of(v.latency), e.latency) << e.level;
        EXPECT_EQ(names_of(v.latency.ties), e.latency_ties) << e.level;
        EXPECT_EQ(name_of(v.throughput), e.throughput) << e.level;
        EXPECT_EQ(names_of(v.throughput.ties), e.throughput_ties) << e.level;
    }
}

// The machine of the record counts, not the one the tool runs on: the same
// rows with AVX-512 among the extensions add that level.
TEST(AtlasVerdict, TheLevelsAreThoseOfTheRecordsMachine) {
    StatsRecord stats = haswell_stats();
    stats.machine.runs |= with_implied(feature::avx512f | feature::avx512cd | feature::avx512vl |
                                       feature::avx512bw | feature::avx512dq);
    std::string problem;
    const auto atlas = make_atlas(stats, haswell_exactness(), &problem);
    ASSERT_TRUE(atlas) << problem;
    ASSERT_EQ(atlas->verdict.size(), 7u);
    EXPECT_STREQ(atlas->verdict.back().level->name, "AVX-512");
    // avx512_vplzcntd_pbsrd was not run there: the AVX2 winner stays.
    EXPECT_EQ(name_of(atlas->verdict.back().latency), "avx2_cvtdq2ps_pbsrd_clampcare");
}

// A wrong method is never picked, however fast; a method that only one
// record has is listed but never picked.
TEST(AtlasVerdict, OnlyMethodsTimedAndRightForEveryNonzeroInput) {
    const auto atlas = haswell();
    std::set<std::string> picked;
    for (const LevelVerdict& v : atlas->verdict) {
        for (const Pick* p : {&v.latency, &v.throughput}) {
            if (p->method != nullptr) picked.insert(p->method->name);
            for (const Method* t : p->ties) picked.insert(t->name);
        }
    }
    for (const Method& m : atlas->methods) {
        if (picked.count(m.name) != 0) {
            EXPECT_TRUE(m.exact() && m.timed()) << m.name;
        }
    }
    EXPECT_EQ(picked.count("sse_cvtdq2ps_pbsrd_nocare"), 0u);
    // gpr_nothing is timed but no whole bit scan: no method of the atlas.
    EXPECT_EQ(std::count_if(atlas->methods.begin(), atlas->methods.end(),
                            [](const Method& m) { return m.name == "gpr_nothing"; }),
              0);
}

std::unique_ptr<const Atlas> atlas_of(std::initializer_list<Timed> rows) {
    auto [stats, exactness] = records_of(rows);
    std::string problem;
    auto atlas = make_atlas(stats, exactness, &problem);
    EXPECT_TRUE(atlas) << problem;
    return atlas;
}

const LevelVerdict& verdict_at(const Atlas& atlas, bool scalar, const char* level, unsigned lane_bits = 32) {
    for (const LevelVerdict& v : atlas.verdict) {
        if (v.level->scalar == scalar && std::string(v.level->name) == level && v.lane_bits == lane_bits) return v;
    }
    ADD_FAILURE() << level;
    return atlas.verdict.front();
}

constexpr std::uint64_t half = 1ULL << 31;
constexpr std::optional<std::int64_t> varies = std::nullopt;

// A method wrong in one half of the inputs only is never picked, however
// fast: below 2^31 (the float exponent rounding up) or from it (the sign
// of a signed conversion); nor one whose check crashed.
TEST(AtlasVerdict, AMethodWrongInEitherHalfIsNeverPicked) {
    const auto atlas = atlas_of({
        {"sse_pshufb_pbsrd_cpp", 1.0, 10.0, 0, 0, 0, true},
        {"sse_cvtdq2ps_pbsrd_roundcare", 2.0, 8.0, 0, half, -127},      // wrong from 2^31 only
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", 3.0, 9.0, 127, 0, 1},              // wrong below 2^31 only
        {"sse_cvtdq2ps_pbsrd_clampcare", 13.0, 1.0, 0, 0, -127},
    });
    for (const char* level : {"x86-64", "SSSE3", "SSE4.1", "AVX2", "AVX-512"}) {
        const LevelVerdict& v = verdict_at(*atlas, false, level);
        EXPECT_EQ(name_of(v.latency), "sse_cvtdq2ps_pbsrd_clampcare") << level;
        EXPECT_EQ(name_of(v.throughput), "sse_cvtdq2ps_pbsrd_clampcare") << level;
        EXPECT_EQ(names_of(v.latency.ties), "") << level;
    }
}

// The batch pick ranks by array~ where it was timed: a method slower in
// registers but faster over an array wins. The compiler's loops stand
// beside the picks and are never picked, however fast: at each level, the
// loop of the highest -march that the level runs, with how many times
// faster the pick is (tied where their intervals overlap).
TEST(AtlasVerdict, TheBatchPickRanksByTheArrayAndTheCompilersLoopsStandBeside) {
    const auto atlas = atlas_of({
        {"sse_cvtdq2ps_pbsrd_clampcare", 13.5, 2.0, 0, 0, -127, false, 0.5},
        {"avx2_cvtdq2ps_pbsrd_clampcare", 13.0, 8.0, 0, 0, -127, false, 2.0},
        {"avx2_pshufb_pbsrd", 18.0, 1.5, 0, 0, 0, false, 3.0},
        {"loop_gcc_v1_pbsrd", 0, 0, 0, 0, -1, false, 0.5},
        {"loop_gcc_v2_pbsrd", 0, 0, 0, 0, -1, false, 3.0},
        {"loop_gcc_v3_pbsrd", 0, 0, 0, 0, -1, false, 1.0},
        {"loop_gcc_v4_pbsrd", 0, 0, 0, 0, -1, false, 50.0},
    });
    const auto loop_at = [&](const char* level) {
        const LevelVerdict& v = verdict_at(*atlas, false, level);
        EXPECT_EQ(v.loops.size(), 1u) << level;
        return v.loops.empty() ? LoopBeside{} : v.loops.front();
    };
    const LevelVerdict& avx2 = verdict_at(*atlas, false, "AVX2");
    EXPECT_EQ(name_of(avx2.throughput), "avx2_pshufb_pbsrd");
    EXPECT_EQ(name_of(avx2.latency), "avx2_cvtdq2ps_pbsrd_clampcare");
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX-512").throughput), "avx2_pshufb_pbsrd");

    EXPECT_EQ(loop_at("x86-64").loop->name, "loop_gcc_v1_pbsrd");
    EXPECT_TRUE(loop_at("x86-64").tied);
    EXPECT_EQ(loop_at("SSSE3").loop->name, "loop_gcc_v1_pbsrd");
    EXPECT_EQ(loop_at("SSE4.1").loop->name, "loop_gcc_v2_pbsrd");
    EXPECT_NEAR(*loop_at("SSE4.1").pick_faster_by, 0.5 / 3.0, 1e-9);  // the loop is faster
    EXPECT_EQ(loop_at("AVX2").loop->name, "loop_gcc_v3_pbsrd");
    EXPECT_NEAR(*loop_at("AVX2").pick_faster_by, 3.0, 1e-9);
    EXPECT_FALSE(loop_at("AVX2").tied);
    EXPECT_EQ(loop_at("AVX-512").loop->name, "loop_gcc_v4_pbsrd");

    const std::string table = atlas_table(*atlas);
    EXPECT_NE(table.find("gcc's loop:       loop_gcc_v3_pbsrd 1.00 ±0.01, pick 3.0x faster\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("loop_gcc_v1_pbsrd 0.50 ±0.01, as fast as the pick (intervals overlap)"), std::string::npos);
    EXPECT_NE(table.find("loop_gcc_v2_pbsrd 3.00 ±0.03, pick 0.17x (the loop is faster)"), std::string::npos);
    const nlohmann::json j = nlohmann::json::parse(atlas_json_text(*atlas));
    for (const nlohmann::json& v : j["verdict"]) {
        if (v["level"] == "AVX2" && v["lane_bits"] == 32 && v["for"] == "vectors") {
            EXPECT_EQ(v["compilers_loops"][0]["row"], "loop_gcc_v3_pbsrd");
            EXPECT_DOUBLE_EQ(v["compilers_loops"][0]["pick_faster_by"].get<double>(), 3.0);
        }
    }
}

// A hand-written row, its bitscan.h twin and the same scan at other
// widths are one method: named once, by its first row in the record's
// order, whichever of them was fastest in this run, with the functions to
// copy; ties list other methods only, each once. What 0 gives tells two
// methods apart: a twin that gave another value would be another method.
TEST(AtlasVerdict, TwinsAreOneMethodAndTiesOtherMethods) {
    const auto atlas = atlas_of({
        {"avx512_vplzcntd_pbsrd", 4.02, 18.0, 0, 0, -1},
        {"avx512_vcvtudq2ps_pbsrd_rz", 4.06, 13.0, 0, 0, -127},          // tied: another method
        {"avx2_vplzcntd_pbsrd", 4.00, 9.0, 0, 0, -1},
        {"sse_vplzcntd_pbsrd", 3.99, 4.5, 0, 0, -1},
        {"avx512_vplzcntd_pbsrd_cpp", 3.98, 15.5, 0, 0, -1},          // the fastest chain
        {"avx512_vcvtudq2ps_pbsrd_rz_cpp", 4.05, 11.0, 0, 0, -127},      // the same other method
        {"avx2_cvtdq2ps_pbsrd_clampcare", 13.0, 2.0, 0, 0, -127},
    });
    const LevelVerdict& v = verdict_at(*atlas, false, "AVX-512");
    EXPECT_EQ(name_of(v.latency), "avx512_vplzcntd_pbsrd");
    EXPECT_EQ(v.latency.fastest->name, "avx512_vplzcntd_pbsrd_cpp");
    EXPECT_EQ(names_of(v.latency.twins), "avx2_vplzcntd_pbsrd, sse_vplzcntd_pbsrd, avx512_vplzcntd_pbsrd_cpp");
    EXPECT_EQ(names_of(v.latency.ties), "avx512_vcvtudq2ps_pbsrd_rz");
    ASSERT_EQ(v.latency.copy.size(), 1u);
    EXPECT_EQ(v.latency.copy[0].function, "bsr::highest_bits_vplzcntd_512");
    // For a batch the width counts: the 512-bit rows alone, and the
    // compiled function, slower here, is to copy all the same, its figure
    // beside it.
    EXPECT_EQ(name_of(v.throughput), "avx512_vplzcntd_pbsrd");
    EXPECT_EQ(names_of(v.throughput.twins), "");
    EXPECT_EQ(names_of(v.throughput.ties), "");
    ASSERT_EQ(v.throughput.copy.size(), 1u);
    EXPECT_FALSE(v.throughput.copy[0].stands_for_it);
    EXPECT_NE(atlas_table(*atlas).find("  most lanes/cycle: avx512_vplzcntd_pbsrd, 18.00 ±0.18; 0 gives -1\n"
                                       "                    copy bsr::highest_bits_vplzcntd_512 (15.50 ±0.16 as "
                                       "avx512_vplzcntd_pbsrd_cpp) from bsr/bitscan.h\n"),
              std::string::npos)
        << atlas_table(*atlas);
    // AVX2 alone: clampcare, and no ties with the AVX-512 rows it cannot run.
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX2").latency), "avx2_cvtdq2ps_pbsrd_clampcare");
}

// BSR's result for 0 varies: beside it, the fastest method whose result
// for 0 is one value, where a level has one; and where what 0 gives
// changes from one level's pick to the next, the verdict says so.
TEST(AtlasVerdict, WhatZeroGivesBesideTheFastestAndAcrossLevels) {
    const auto atlas = atlas_of({
        {"gpr_bsr", 1.0, 2.0, 0, 0, varies},
        {"gpr_lzcnt", 2.0, 1.4, 0, 0, 63},
        {"gpr_bsr_cpp", 1.01, 1.1, 0, 0, varies},
        {"gpr_lzcnt_cpp", 2.01, 1.2, 0, 0, 63},
        {"sse_cvtdq2ps_pbsrd_clampcare", 13.0, 1.0, 0, 0, -127},
        {"avx512_vplzcntd_pbsrd", 4.0, 18.0, 0, 0, -1},
    });
    const LevelVerdict& baseline = verdict_at(*atlas, true, "x86-64");
    EXPECT_EQ(name_of(baseline.latency), "gpr_bsr");
    EXPECT_EQ(names_of(baseline.latency.twins), "gpr_bsr_cpp");
    ASSERT_EQ(baseline.latency.copy.size(), 1u);
    EXPECT_EQ(baseline.latency.copy[0].function, "bsr::highest_bit_bsr");
    EXPECT_EQ(name_of(baseline.latency_zero_defined), "none");  // LZCNT is beyond it
    const LevelVerdict& lzcnt = verdict_at(*atlas, true, "LZCNT");
    EXPECT_EQ(name_of(lzcnt.latency), "gpr_bsr");
    EXPECT_EQ(name_of(lzcnt.latency_zero_defined), "gpr_lzcnt");
    EXPECT_EQ(names_of(lzcnt.latency_zero_defined.twins), "gpr_lzcnt_cpp");
    EXPECT_EQ(name_of(lzcnt.throughput_zero_defined), "gpr_lzcnt");
    EXPECT_FALSE(lzcnt.latency_zero_differs);  // BSR at both levels
    EXPECT_FALSE(verdict_at(*atlas, false, "AVX2").latency_zero_differs);
    const LevelVerdict& avx512 = verdict_at(*atlas, false, "AVX-512");
    ASSERT_TRUE(avx512.latency_zero_differs);
    EXPECT_STREQ(avx512.latency_zero_differs->level->name, "AVX2");
    EXPECT_EQ(avx512.latency_zero_differs->gives, "-127");
    EXPECT_EQ(name_of(avx512.latency_zero_defined), "none");  // -1: defined, none needed
    const std::string table = atlas_table(*atlas);
    for (const char* line :
         {"  0 defined:        gpr_lzcnt, 2.00 ±0.05; 0 gives 63\n"
          "                    copy bsr::highest_bit_lzcnt from bsr/bitscan.h\n"
          "                    the same method: gpr_lzcnt_cpp\n",
          "  note: for both, 0 gives -1 here and -127 at AVX2: code that tests for 0 must "
          "follow the level\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
}

// Each lane width has its own picks: a faster 64-bit scan is no answer for
// 32-bit values, a wrong one is never picked, and a pick checked on the
// sweep says so; the compact table sets the widths side by side.
TEST(AtlasVerdict, EachLaneWidthHasItsOwnPicksAndASweptPickSaysSo) {
    const auto atlas = atlas_of({
        {"gpr_bsr", 1.0, 2.0, 0, 0, varies},
        {"gpr64_bsr", 0.8, 2.2, 0, 0, varies},
        {"avx512_vplzcntd_pbsrd", 4.0, 18.0, 0, 0, -1},
        {"avx512_vplzcntq_pbsrq", 4.0, 9.0, 0, 0, -1},
        {"avx512_vcvtuqq2pd_pbsrq_nocare", 3.0, 12.0, 55, 11, -1023},  // fastest, and wrong
        {"avx512_vcvtuqq2pd_pbsrq_rz", 7.3, 6.2, 0, 0, -1023},
    });
    EXPECT_EQ(name_of(verdict_at(*atlas, true, "x86-64").latency), "gpr_bsr");
    EXPECT_EQ(name_of(verdict_at(*atlas, true, "x86-64", 64).latency), "gpr64_bsr");
    const LevelVerdict& wide = verdict_at(*atlas, false, "AVX-512", 64);
    EXPECT_EQ(name_of(wide.latency), "avx512_vplzcntq_pbsrq");
    EXPECT_EQ(name_of(wide.throughput), "avx512_vplzcntq_pbsrq");
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX-512").throughput), "avx512_vplzcntd_pbsrd");
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX2", 64).latency), "none");
    const std::string table = atlas_table(*atlas);
    for (const char* line :
         {"64-bit lanes, AVX-512:\n  lowest latency:   avx512_vplzcntq_pbsrq (swept), 4.00 ±0.05; 0 gives -1\n",
          // No vector method of 64-bit lanes runs at AVX2: one value at a
          // time does, as --format dispatch ships it, in its words.
          "64-bit lanes, AVX2:\n  lowest latency:   none: no exact method runs at this level\n"
          "  most lanes/cycle: none: no exact method runs at this level\n"
          "  one value:        gpr64_bsr (swept), 2.20 ±0.02; 0 gives varies; one 64-bit value at a time on each "
          "element: no exact\n                    vector method of 64-bit lanes runs at this level\n",
          "32-bit values and lanes, the method to use (details and ties above):\n"
          "  level              lowest latency              most lanes/cycle\n"
          "  one value, x86-64  gpr_bsr 1.00                gpr_bsr 2.00\n",
          "  vectors, AVX-512   avx512_vplzcntd_pbsrd 4.00  avx512_vplzcntd_pbsrd 18.00\n",
          "64-bit values and lanes, the method to use (details and ties above):\n",
          "  vectors, AVX-512   avx512_vplzcntq_pbsrq 4.00  avx512_vplzcntq_pbsrq 9.00\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
    const nlohmann::json j = nlohmann::json::parse(atlas_json_text(*atlas));
    bool found = false;
    for (const auto& v : j["verdict"]) {
        if (v["lane_bits"] == 64 && v["level"] == "AVX-512" && v["for"] == "vectors") {
            EXPECT_EQ(v["lowest_latency"]["method"], "avx512_vplzcntq_pbsrq");
            EXPECT_EQ(v["lowest_latency"]["swept"], true);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// --from takes two records of the same bit scans only: the rows of one
// record alone are named (the stats record's baselines are not bit scans,
// and a row that crashed in its check was never timed).
TEST(AtlasVerdict, TheRowsOfOneRecordAlone) {
    StatsRecord stats = haswell_stats();
    ExactnessRecord exactness = haswell_exactness();
    EXPECT_TRUE(rows_apart(stats, exactness).none());
    exactness.rows.erase(exactness.rows.begin() + 2, exactness.rows.end());  // gpr_bsr, gpr_lzcnt
    RowReport crashed{"gpr_bsr_cpp"};
    crashed.check.crashed = Crash{"SIGSEGV", {0, 1U << 22}};
    exactness.rows.push_back(crashed);
    RowReport unknown{"avx2_mine_pbsrd"};
    exactness.rows.push_back(unknown);
    const RecordsApart apart = rows_apart(stats, exactness);
    EXPECT_EQ(apart.only_timed,
              (std::vector<std::string>{"sse_cvtdq2ps_pbsrd_nocare", "sse_pshufb_pbsrd", "sse_insext_pbsrd",
                                        "sse_cvtdq2ps_pbsrd_bothcare_sse41", "avx2_cvtdq2ps_pbsrd_clampcare",
                                        "avx2_pshufb_pbsrd", "avx512_vplzcntd_pbsrd"}));
    EXPECT_EQ(apart.only_checked, std::vector<std::string>{"avx2_mine_pbsrd"});
}

// The first records said "varies" in zero_gives itself, where later ones
// have zero_varies: such a record still reads, its 0 varying.
TEST(AtlasVerdict, AnExactnessRecordOfTheFirstSchemaReads) {
    std::ifstream file(FIXTURES_DIR "/atlas/haswell_exactness.json");
    nlohmann::json first = nlohmann::json::parse(file);
    first["schema"] = 1;
    first["rows"][0].erase("zero_varies");
    first["rows"][0]["zero_gives"] = "varies";
    std::string problem;
    const std::optional<ExactnessRecord> record = parse_exactness_record(first.dump(), &problem);
    ASSERT_TRUE(record) << problem;
    EXPECT_TRUE(record->rows[0].check.zero_checked);
    EXPECT_FALSE(record->rows[0].check.zero);
}

TEST(AtlasVerdict, RecordsThatCannotGiveAVerdictAreRefused) {
    StatsRecord old_stats = haswell_stats();
    old_stats.machine.runs = 0;  // written before the extensions were recorded
    ExactnessRecord part = haswell_exactness();
    part.range = {0, 1ULL << 24};
    ExactnessRecord cut = haswell_exactness();
    cut.interrupted = true;
    std::string problem;
    EXPECT_FALSE(make_atlas(old_stats, haswell_exactness(), &problem));
    EXPECT_NE(problem.find("does not say which extensions"), std::string::npos) << problem;
    EXPECT_FALSE(make_atlas(haswell_stats(), part, &problem));
    EXPECT_NE(problem.find("only part of the inputs"), std::string::npos) << problem;
    EXPECT_FALSE(make_atlas(haswell_stats(), cut, &problem));
    EXPECT_NE(problem.find("cut short"), std::string::npos) << problem;
}

// The chart, parsed as a browser would: well-formed XML, one marker per
// timed method, filled exactly for the exact ones, its axes titled.
struct Chart {
    tinyxml2::XMLDocument doc;
    std::map<std::string, bool> markers;  // method, filled
    std::map<std::string, std::string> proof;  // method, its marker's class: exact, inexact, unchecked
    std::vector<std::string> loops;       // the compilers' loops' lines
    std::vector<double> loop_heights;     // where each line runs across
    std::vector<const tinyxml2::XMLElement*> labels, axes;
    std::set<std::string> ringed;         // the methods ringed as picks
    std::size_t intervals = 0;            // whiskers drawn
};

void walk(const tinyxml2::XMLElement* e, Chart* chart) {
    for (; e != nullptr; e = e->NextSiblingElement()) {
        const std::string cls = e->Attribute("class") != nullptr ? e->Attribute("class") : "";
        if (cls.rfind("method ", 0) == 0) {
            const std::string title = e->FirstChildElement("title")->GetText();
            const tinyxml2::XMLElement* shape = e->FirstChildElement("title")->NextSiblingElement();
            const bool filled = std::string(shape->Attribute("fill")) != "#ffffff";
            EXPECT_EQ(filled, cls == "method exact") << title;
            chart->markers[title.substr(0, title.find(':'))] = filled;
            chart->proof[title.substr(0, title.find(':'))] = cls.substr(7);
            EXPECT_EQ(shape->Attribute("stroke-dasharray") != nullptr, cls == "method unchecked") << title;
            for (const tinyxml2::XMLElement* part = shape; part != nullptr; part = part->NextSiblingElement()) {
                const std::string kind = part->Attribute("class") != nullptr ? part->Attribute("class") : "";
                if (kind == "pick") chart->ringed.insert(title.substr(0, title.find(':')));
                if (kind == "interval") ++chart->intervals;
            }
        }
        if (cls == "label" || cls == "loop-label") chart->labels.push_back(e);
        if (cls == "compiler-loop") {
            const std::string title = e->FirstChildElement("title")->GetText();
            chart->loops.push_back(title.substr(0, title.find(':')));
            chart->loop_heights.push_back(e->FirstChildElement("line")->DoubleAttribute("y1"));
        }
        if (cls == "axis") chart->axes.push_back(e);
        walk(e->FirstChildElement(), chart);
    }
}

std::unique_ptr<Chart> parse_chart(const std::string& svg) {
    auto chart = std::make_unique<Chart>();
    EXPECT_EQ(chart->doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << chart->doc.ErrorStr();
    walk(chart->doc.RootElement(), chart.get());
    return chart;
}

TEST(AtlasChart, OneMarkerPerTimedMethodFilledWhereExact) {
    const auto atlas = haswell();
    const auto chart = parse_chart(atlas_svg(*atlas));
    std::map<std::string, bool> expected;
    for (const Method& m : atlas->methods) {
        if (m.timed()) expected[m.name] = m.exact();
    }
    EXPECT_EQ(chart->markers, expected);
    EXPECT_EQ(chart->markers.count("avx512_vplzcntd_pbsrd"), 0u);  // not run there
    // Each level's picks ringed, and only they; every figure's interval drawn.
    std::set<std::string> picks;
    for (const LevelVerdict& v : atlas->verdict) {
        for (const Pick* p : {&v.latency, &v.throughput}) {
            if (p->method != nullptr) picks.insert(p->method->name);
        }
    }
    EXPECT_EQ(chart->ringed, picks);
    EXPECT_GE(chart->intervals, expected.size());
    ASSERT_EQ(chart->axes.size(), 2u);
    EXPECT_NE(std::string(chart->axes[0]->GetText()).find("net~"), std::string::npos);
    EXPECT_NE(std::string(chart->axes[1]->GetText()).find("lanes per cycle"), std::string::npos);
    const tinyxml2::XMLElement* title = chart->doc.RootElement()->FirstChildElement("title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetText(), "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz, 2026-12-10");
}

// Texts from a record stay text: markup in a brand is escaped, control
// characters dropped.
TEST(AtlasChart, TextsFromTheRecordsCannotBreakTheDocument) {
    StatsRecord stats = haswell_stats();
    stats.machine.brand = "<script>alert(\"x\")</script> & \x1b[31m'CPU'";
    std::string problem;
    const auto atlas = make_atlas(stats, haswell_exactness(), &problem);
    const auto chart = parse_chart(atlas_svg(*atlas));
    EXPECT_EQ(chart->doc.RootElement()->FirstChildElement("script"), nullptr);
    EXPECT_STREQ(chart->doc.RootElement()->FirstChildElement("title")->GetText(),
                 "<script>alert(\"x\")</script> & [31m'CPU', 2026-12-10");
    EXPECT_EQ(atlas_table(*atlas).find('\x1b'), std::string::npos);
}

// `count` methods of each lane width, twelve of each crowded together
// near net 9 and 4 lanes per cycle, the rest spread; every other one wrong.
std::unique_ptr<const Atlas> crowded_atlas(int count, std::initializer_list<unsigned> widths) {
    StatsRecord stats = haswell_stats();
    ExactnessRecord exactness = haswell_exactness();
    stats.rows.clear();
    exactness.rows.clear();
    for (unsigned lane_bits : widths) {
        const std::string bits = lane_bits == 64 ? "q" : "d";
        for (int i = 0; i < count; ++i) {
            RowStats s;
            s.name = (i % 3 == 0 ? "sse_method_number_" : i % 3 == 1 ? "avx2_method_" : "gpr_m") +
                     std::to_string(i) + (i % 3 == 2 ? "" : "_pbsr" + bits);
            if (i % 3 == 2 && lane_bits == 64) s.name = "gpr64_m" + std::to_string(i);
            s.measured = s.throughput_measured = true;
            const bool crowd = i < 12;
            s.net = crowd ? 9.0 + 0.05 * i : 0.5 * i;
            s.cycles = s.net + 1;
            s.tput = crowd ? 1.0 + 0.01 * i : 0.2 + 0.1 * i;
            s.lanes_per_cycle = 4 / s.tput;
            stats.rows.push_back(s);
            s.method = s.name;
            s.register_bits = i % 3 == 0 ? 128 : i % 3 == 1 ? 256 : lane_bits;
            RowReport r;
            static_cast<RowFacts&>(r) = s;
            r.lane_bits = lane_bits;
            r.check.zero_checked = true;
            r.check.wrong.below_top_bit = static_cast<std::uint64_t>(i % 2);
            exactness.rows.push_back(r);
        }
    }
    std::string problem;
    auto atlas = make_atlas(stats, exactness, &problem);
    EXPECT_TRUE(atlas) << problem;
    return atlas;
}

// No label overlaps another, none is struck through by a compiler's
// dashed line, and each stays on the page, read at the chart's font
// metrics.
void expect_labels_apart_and_on_the_page(const Chart& chart) {
    constexpr double char_width = 6.6, height = 11;  // 11-pixel type
    const double page_height = chart.doc.RootElement()->DoubleAttribute("height");
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const tinyxml2::XMLElement* label : chart.labels) {
        const double x = label->DoubleAttribute("x"), y = label->DoubleAttribute("y");
        const double w = char_width * static_cast<double>(std::string(label->GetText()).size());
        boxes.push_back({x, y - height + 2, x + w, y + 2});
        EXPECT_GE(x, 0) << label->GetText();
        EXPECT_LE(x + w, 1250) << label->GetText();
        EXPECT_LE(y, page_height) << label->GetText();
        for (const double line : chart.loop_heights) {
            const bool struck = x < 930 && y - height + 2 < line && line < y + 2;
            EXPECT_FALSE(struck) << label->GetText() << " crossed by the line at " << line;
        }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << chart.labels[i]->GetText() << " and " << chart.labels[j]->GetText();
        }
    }
}

TEST(AtlasChart, FortyMethodsStayReadable) {
    const auto chart = parse_chart(atlas_svg(*crowded_atlas(40, {32})));
    ASSERT_EQ(chart->markers.size(), 40u);
    ASSERT_EQ(chart->labels.size(), 40u);
    expect_labels_apart_and_on_the_page(*chart);
}

// Eighty methods of two lane widths: a plot for each, one above the
// other, every label apart.
TEST(AtlasChart, EachLaneWidthHasItsOwnPlot) {
    const auto chart = parse_chart(atlas_svg(*crowded_atlas(40, {32, 64})));
    ASSERT_EQ(chart->markers.size(), 80u);
    ASSERT_EQ(chart->labels.size(), 80u);
    EXPECT_EQ(chart->axes.size(), 4u);  // two titles a plot
    expect_labels_apart_and_on_the_page(*chart);
    // The 64-bit methods' labels lie below every 32-bit one's.
    double lowest_32 = 0, highest_64 = 1e9;
    for (const tinyxml2::XMLElement* label : chart->labels) {
        const std::string name = label->GetText();
        const bool wide = name.ends_with("_pbsrq") || name.starts_with("gpr64_");
        (wide ? highest_64 : lowest_32) = wide ? std::min(highest_64, label->DoubleAttribute("y"))
                                                : std::max(lowest_32, label->DoubleAttribute("y"));
    }
    EXPECT_LT(lowest_32, highest_64);
}

// The markdown: a table of the methods and a table of the verdict, every
// line of each with as many cells as its header.
TEST(AtlasReport, MarkdownTablesAreWhole) {
    const std::string md = atlas_markdown(*haswell());
    std::size_t header_cells = 0, tables = 0;
    std::size_t start = 0;
    while (start < md.size()) {
        const std::size_t end = md.find('\n', start);
        const std::string line = md.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] != '|') {
            header_cells = 0;
            continue;
        }
        const auto cells = static_cast<std::size_t>(std::count(line.begin(), line.end(), '|'));
        if (header_cells == 0) header_cells = cells, ++tables;
        EXPECT_EQ(cells, header_cells) << line;
    }
    EXPECT_EQ(tables, 2u);
    EXPECT_NE(md.find("| vectors, AVX2 | `avx2_cvtdq2ps_pbsrd_clampcare` (one lane) (0 gives -127) | 9.05 ±0.10 | "
                      "`sse_cvtdq2ps_pbsrd_bothcare_sse41` |"),
              std::string::npos)
        << md;
}

// The JSON: the head of the other tools' records, every method with its
// figures and exactness, and the verdict by level.
TEST(AtlasReport, JsonHasTheRecordHeadMethodsAndVerdict) {
    const auto j = nlohmann::json::parse(atlas_json_text(*haswell()));
    EXPECT_EQ(j["schema"], record_schema);
    EXPECT_EQ(j["tool"]["name"], "bsr_atlas");
    EXPECT_EQ(j["machine"]["brand"], "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    ASSERT_EQ(j["methods"].size(), 9u);
    const auto& nocare = j["methods"][2];
    EXPECT_EQ(nocare["row"], "sse_cvtdq2ps_pbsrd_nocare");
    EXPECT_EQ(nocare["exact"], false);
    EXPECT_EQ(nocare["first_wrong"], 0x01FFFFFF);
    EXPECT_EQ(nocare["net_ci"], (nlohmann::json{3.98, 4.02}));
    EXPECT_EQ(j["methods"][8]["needs"], "AVX-512CD");
    EXPECT_EQ(j["verdict"][2]["lowest_latency"], nullptr);  // vectors, x86-64
    const nlohmann::json& avx2 = j["verdict"][5]["most_lanes_per_cycle"];
    EXPECT_EQ(avx2["method"], "avx2_cvtdq2ps_pbsrd_clampcare");
    EXPECT_EQ(avx2["ties"], (nlohmann::json{"avx2_pshufb_pbsrd"}));
    EXPECT_EQ(avx2["zero_differs"], (nlohmann::json{{"level", "SSE4.1"}, {"gives", "-1"}}));
    EXPECT_EQ(j["verdict"][0]["lowest_latency"]["zero_defined"], nullptr);  // only BSR at x86-64
}

// The compilers' loops have no latency to place them by: each is a dashed
// line at its lanes per cycle, not a marker, and its name keeps clear of
// the methods' labels.
TEST(AtlasChart, TheCompilersLoopsAreLinesApartFromTheMethods) {
    const auto atlas = atlas_of({
        {"sse_cvtdq2ps_pbsrd_clampcare", 13.5, 2.0, 0, 0, -127, false, 0.5},
        {"avx2_pshufb_pbsrd", 18.0, 1.5, 0, 0, 0, false, 3.0},
        {"loop_gcc_v1_pbsrd", 0, 0, 0, 0, -1, false, 0.5},
        {"loop_gcc_v3_pbsrd", 0, 0, 0, 0, -1, false, 0.51},
        {"loop_gcc_v4_pbsrd", 0, 0, 0, 0, -1, false, 3.0},
    });
    const auto chart = parse_chart(atlas_svg(*atlas));
    EXPECT_EQ(chart->loops, (std::vector<std::string>{"loop_gcc_v4_pbsrd", "loop_gcc_v3_pbsrd", "loop_gcc_v1_pbsrd"}));
    EXPECT_EQ(chart->markers.count("loop_gcc_v1_pbsrd"), 0u);
    EXPECT_EQ(chart->markers.size(), 2u);
    std::vector<std::string> texts;
    for (const tinyxml2::XMLElement* label : chart->labels) texts.push_back(label->GetText());
    // Lines too close to part share one label.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "gcc v3, gcc v1"), texts.end());
    expect_labels_apart_and_on_the_page(*chart);
}

}  // namespace

namespace {

// Every row the verdict names is tried in every lane until they hold: the
// picks and their ties first; the fastest row, found wrong in one lane at
// one input, loses its picks to the next, which is tried in turn; then the
// report says every row named was so tried.
TEST(AtlasVerdict, NamedRowsAreTriedInEveryLaneUntilTheyHold) {
    auto [stats, exactness] = records_of({{"avx2_pshufb_pbsrd", 3.0, 8.0, 0, 0, 0},
                                          {"avx2_cvtdq2ps_pbsrd_bothcare", 3.02, 5.0, 0, 0, -1},
                                          {"avx2_cvtdq2ps_pbsrd_clampcare", 3.5, 6.0, 0, 0, -127}});
    for (RowReport& r : exactness.rows) r.check.every_lane = false;
    std::vector<std::vector<std::string>> asked;
    const bool moved = prove_named_rows_in_every_lane(exactness, stats, [&](const std::vector<std::string>& names) {
        asked.push_back(names);
        std::vector<RowReport> proved;
        for (const std::string& name : names) {
            RowReport r = *std::find_if(exactness.rows.begin(), exactness.rows.end(),
                                        [&](const RowReport& x) { return x.name == name; });
            r.check.every_lane = true;
            if (name == "avx2_pshufb_pbsrd") {
                r.check.wrong = {1, 0};
                r.check.first = WrongInput{0x00012345, 15};
            }
            proved.push_back(r);
        }
        return proved;
    });
    EXPECT_TRUE(moved);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::vector<std::string>{"avx2_pshufb_pbsrd", "avx2_cvtdq2ps_pbsrd_bothcare"}));
    EXPECT_EQ(asked[1], std::vector<std::string>{"avx2_cvtdq2ps_pbsrd_clampcare"});
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX2").latency), "avx2_cvtdq2ps_pbsrd_bothcare");
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX2").throughput), "avx2_cvtdq2ps_pbsrd_clampcare");
    EXPECT_NE(atlas_table(*atlas).find("every row named was tried with each input in every lane"), std::string::npos);
}

// Records whose named rows were tried in one lane only (made before every
// run proved them): each says so where it is named, on its line and in
// the grid, not in a footer alone.
TEST(AtlasVerdict, RowsTriedInOneLaneSaySoWhereTheyAreNamed) {
    auto [stats, exactness] = records_of({{"avx2_pshufb_pbsrd", 3.0, 8.0, 0, 0, 0}});
    exactness.rows[0].check.every_lane = false;
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    const std::string table = atlas_table(*atlas);
    EXPECT_NE(table.find("lowest latency:   avx2_pshufb_pbsrd (one lane), 3.00 ±0.05; 0 gives 0"), std::string::npos)
        << table;
    EXPECT_NE(table.find("vectors, AVX2      avx2_pshufb_pbsrd? 3.00"), std::string::npos) << table;
    EXPECT_NE(table.find("(one lane): named, but tried in one lane of its register only (these records were made so): "
                         "avx2_pshufb_pbsrd"),
              std::string::npos)
        << table;
}

}  // namespace

namespace {

// A list option takes one value each time it is given, commas between its
// values: a row named after it is a row, never a level or lane width it
// is not (which the error would then blame).
TEST(AtlasOptions, ARowAfterAListIsARow) {
    const ParsedAtlasOptions parsed =
        parse_atlas_options(std::vector<const char*>{"--level", "AVX-512", "avx512_vplzcntd_pbsrd", "--lanes", "32",
                                                     "sse_vplzcntd_pbsrd", "--level", "avx2,sse4.1"});
    ASSERT_TRUE(parsed.parsed.ok) << parsed.parsed.error;
    EXPECT_EQ(parsed.options.levels, (std::vector<std::string>{"AVX-512", "AVX2", "SSE4.1"}));
    EXPECT_EQ(parsed.options.lanes, std::vector<unsigned>{32});
    std::vector<std::string> rows;
    for (const Row* row : parsed.options.rows) rows.push_back(row->name);
    EXPECT_EQ(rows, (std::vector<std::string>{"avx512_vplzcntd_pbsrd", "sse_vplzcntd_pbsrd"}));
    const ParsedAtlasOptions bad = parse_atlas_options(std::vector<const char*>{"--level", "AVX-512", "no_such_row"});
    EXPECT_FALSE(bad.parsed.ok);
    EXPECT_EQ(bad.parsed.error.find("not a level"), std::string::npos) << bad.parsed.error;
    EXPECT_NE(bad.parsed.error.find("no_such_row"), std::string::npos) << bad.parsed.error;
}

}  // namespace

namespace {

std::map<std::string, std::string> files_in(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
    }
    return files;
}

// --save replaces a folder's record whole or not at all: a write that
// fails on its third file (a disk that fills up) leaves the earlier three
// files as they were, byte for byte, nothing of the new beside them, and
// --from reads the earlier record still; one that succeeds replaces all
// three.
TEST(AtlasSave, AFailureOnTheThirdFileLeavesTheEarlierRecordWhole) {
    const std::string folder = testing::TempDir() + "/bsr_atlas_whole";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto earlier = haswell();
    ASSERT_TRUE(save_records("bsr_atlas", folder, earlier->stats, earlier->exactness, atlas_json_text(*earlier)));
    const std::map<std::string, std::string> before = files_in(folder);
    ASSERT_EQ(before.size(), 3u);

    StatsRecord stats = haswell_stats();
    ExactnessRecord exactness = haswell_exactness();
    stats.run.date = exactness.date = "2026-12-31T23:59:59Z";
    std::string problem;
    const auto later = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(later) << problem;
    int writes = 0;
    const NewFileWriter full_on_the_third = [&](const std::string& path, const std::string& text, std::string* reason) {
        if (++writes == 3) {
            *reason = "No space left on device";
            return false;
        }
        return write_new_file(path, text, reason);
    };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_records("bsr_atlas", folder, later->stats, later->exactness, atlas_json_text(*later),
                              full_on_the_third));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("--save: cannot write " + folder + "/atlas.json: No space left on device; the records there "
                        "are as they were"),
              std::string::npos)
        << said;
    EXPECT_EQ(writes, 3);
    EXPECT_TRUE(files_in(folder) == before) << "the earlier three, byte for byte, and nothing beside them";
    const auto read = load_machine("bsr_atlas", {folder}, true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stats.run.date, earlier->stats.run.date);

    ASSERT_TRUE(save_records("bsr_atlas", folder, later->stats, later->exactness, atlas_json_text(*later)));
    const std::map<std::string, std::string> after = files_in(folder);
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [name, text] : after) EXPECT_TRUE(text != before.at(name)) << name;
    EXPECT_EQ(load_machine("bsr_atlas", {folder}, true)->stats.run.date, "2026-12-31T23:59:59Z");
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// Proved exact, proved wrong and not checked are three things, in every
// format and the chart: a row a quick run did not need is "not checked",
// never "wrong for some inputs", beside the picks as in the table.
TEST(AtlasReport, ProvedExactProvedWrongAndNotCheckedStayApart) {
    auto [stats, exactness] = records_of({
        {"avx2_cvtdq2ps_pbsrd_clampcare", 13.0, 8.0, 0, 0, -127, false, 4.0},
        {"avx2_pshufb_pbsrd", 18.0, 3.0, 0, 0, 0, false, 3.0},
        {"sse_cvtdq2ps_pbsrd_nocare", 7.0, 4.0, 127, 0, -127, false, 4.0},
        {"loop_gcc_v3_pbsrd", 0, 0, 0, 0, -1, false, 0.7},
        {"loop_clang_v3_pbsrd", 0, 0, 0, 0, -1, false, 1.5},
    });
    for (RowReport& r : exactness.rows) {
        if (r.name != "avx2_pshufb_pbsrd" && r.name != "loop_clang_v3_pbsrd") continue;
        r.check = RowCheck{};
        r.check.not_checked = "slower than the pick";
        r.skipped = true;
    }
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    const std::string table = atlas_table(*atlas);
    EXPECT_NE(table.find("loop_gcc_v3_pbsrd 0.70 ±0.01, pick 5.7x faster\n"), std::string::npos) << table;
    EXPECT_NE(table.find("loop_clang_v3_pbsrd 1.50 ±0.02, pick 2.7x faster; not checked\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("wrong for some inputs"), std::string::npos) << table;

    const auto chart = parse_chart(atlas_svg(*atlas));
    EXPECT_EQ(chart->proof, (std::map<std::string, std::string>{{"avx2_cvtdq2ps_pbsrd_clampcare", "exact"},
                                                                 {"avx2_pshufb_pbsrd", "unchecked"},
                                                                 {"sse_cvtdq2ps_pbsrd_nocare", "inexact"}}));
    const std::string svg = atlas_svg(*atlas);
    EXPECT_NE(svg.find("avx2_pshufb_pbsrd: net~ 18.00 ±0.05, 3.00 lanes/cycle, not checked"), std::string::npos);
    EXPECT_NE(svg.find("sse_cvtdq2ps_pbsrd_nocare: net~ 7.00 ±0.05, 4.00 lanes/cycle, wrong for some inputs"),
              std::string::npos);

    const nlohmann::json j = nlohmann::json::parse(atlas_json_text(*atlas));
    std::map<std::string, std::string> proof;
    for (const nlohmann::json& m : j["methods"]) proof[m["row"]] = m["proof"];
    EXPECT_EQ(proof, (std::map<std::string, std::string>{{"avx2_cvtdq2ps_pbsrd_clampcare", "exact"},
                                                         {"avx2_pshufb_pbsrd", "not checked"},
                                                         {"sse_cvtdq2ps_pbsrd_nocare", "wrong for some inputs"},
                                                         {"loop_gcc_v3_pbsrd", "exact"},
                                                         {"loop_clang_v3_pbsrd", "not checked"}}));
    const std::string markdown = atlas_markdown(*atlas);
    EXPECT_NE(markdown.find("| `avx2_pshufb_pbsrd` | 18.00 ±0.05 | 3.00 ±0.03 | not checked (slower than the pick)"),
              std::string::npos)
        << markdown;
}

}  // namespace

namespace {

// A verdict names the fastest exact method at each level from every row
// that runs there, and what it passes over says so:
// - a method at no level (GFNI's: no level adds GFNI) that beats a level's
//   pick is named beside it, with what it needs; the chart gives it a
//   marker of its own, never the lowest level's;
// - the method is named by its widest register's row, not by a narrower
//   row whose wide interval (a shared core) overlaps it;
// - where one value at a time on each element does more lanes per cycle
//   than the vectors' pick, or no vector method runs, the verdict says so;
//   a lane width of no rows of one value takes those of 32-bit values.
TEST(AtlasVerdict, TheFastestMethodAtEachLevelAndWhatStandsBesideIt) {
    auto [stats, exactness] = records_of(
        {
            {"gpr_bsr", 1.0, 1.6, 0, 0, varies, false, 1.6},
            {"gpr64_bsr", 1.0, 1.5, 0, 0, varies, false, 1.5},
            {"sse_cvtdq2ps_pbsrq_clampcare_sse2", 27.0, 0.44, 0, 0, -95, false, 0.44},
            {"avx2_pshufb_pbsrb", 8.0, 15.0, 0, 0, 0, false, 15.0},
            {"avx512_pshufb_pbsrb", 8.0, 22.5, 0, 0, 0, false, 22.5},
            {"avx512_gfni_pbsrb_cpp", 10.2, 26.0, 0, 0, 0, false, 26.0},
        },
        every_level() | feature::gfni);
    for (RowStats& s : stats.rows) {
        if (s.name == "avx2_pshufb_pbsrb") s.array_ci = Interval{6.2, 23.8};  // timed on a shared core
    }
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    const LevelVerdict& bytes = verdict_at(*atlas, false, "AVX-512", 8);
    EXPECT_EQ(name_of(bytes.throughput), "avx512_pshufb_pbsrb");
    EXPECT_EQ(names_of(bytes.throughput.twins), "avx2_pshufb_pbsrb");
    EXPECT_EQ(name_of(bytes.throughput_beyond.pick), "avx512_gfni_pbsrb_cpp");
    EXPECT_EQ(bytes.throughput_beyond.needs, feature::gfni);
    EXPECT_EQ(name_of(bytes.latency_beyond.pick), "none") << "slower than the level's pick";
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX2", 8).throughput_beyond.pick), "none") << "needs AVX-512 too";

    const LevelVerdict& wide = verdict_at(*atlas, false, "x86-64", 64);
    EXPECT_EQ(name_of(wide.throughput), "sse_cvtdq2ps_pbsrq_clampcare_sse2");
    EXPECT_EQ(name_of(wide.one_value.pick), "gpr64_bsr");
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "x86-64", 8).one_value.pick), "gpr_bsr") << "no vector method";
    EXPECT_EQ(name_of(verdict_at(*atlas, false, "AVX-512", 8).one_value.pick), "none");

    const std::string table = atlas_table(*atlas);
    for (const char* line :
         {"  most lanes/cycle: avx512_pshufb_pbsrb, 22.50 ±0.23; 0 gives 0\n",
          "  with GFNI:        avx512_gfni_pbsrb_cpp, 26.00 ±0.26; 0 gives 0; 1.16x the level's pick, for code that also "
          "tests for\n                    GFNI\n",
          "  one value:        gpr64_bsr (swept), 1.50 ±0.02; 0 gives varies; one 64-bit value at a time on each element: "
          "more\n                    lanes per cycle than the vectors' pick (sse_cvtdq2ps_pbsrq_clampcare_sse2, 0.44)\n",
          "one 8-bit value, x86-64: none of 8 bits: one 32-bit value at a time, each element widened (gpr_bsr, 1.60 "
          "±0.02\n",
          "  with GFNI, beyond the levels: most lanes/cycle avx512_gfni_pbsrb_cpp 26.00 (at AVX-512)\n",
          "  one value at a time, most lanes/cycle: gpr64_bsr 1.50 (at x86-64, SSSE3, SSE4.1, AVX2, AVX-512)\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
    const nlohmann::json j = nlohmann::json::parse(atlas_json_text(*atlas));
    for (const nlohmann::json& v : j["verdict"]) {
        if (v["lane_bits"] == 8 && v["level"] == "AVX-512" && v["for"] == "vectors") {
            EXPECT_EQ(v["most_lanes_per_cycle"]["beyond_the_level"]["method"], "avx512_gfni_pbsrb_cpp");
            EXPECT_EQ(v["most_lanes_per_cycle"]["beyond_the_level"]["needs"], nlohmann::json::array({"gfni"}));
        }
        if (v["lane_bits"] == 64 && v["level"] == "x86-64" && v["for"] == "vectors") {
            EXPECT_EQ(v["one_value"]["method"], "gpr64_bsr");
            EXPECT_EQ(v["one_value"]["why"], "one 64-bit value at a time on each element: more lanes per cycle than the "
                                             "vectors' pick (sse_cvtdq2ps_pbsrq_clampcare_sse2, 0.44)");
        }
    }
    const std::string svg = atlas_svg(*atlas);
    EXPECT_NE(svg.find("at no level: needs GFNI"), std::string::npos);
    const std::size_t gfni = svg.find("<title>avx512_gfni_pbsrb_cpp");
    ASSERT_NE(gfni, std::string::npos);
    EXPECT_EQ(svg.find("<polygon", gfni), svg.find("<", svg.find("</title>", gfni) + 1)) << "a cross, not a circle";
}

}  // namespace
