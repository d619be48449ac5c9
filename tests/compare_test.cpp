// --compare: two records side by side, and the files that are not records,
// which are refused before anything of them is trusted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "programs/bsr_exactness/exactness_compare.h"
#include "programs/bsr_latency_stats/stats_compare.h"

namespace {

StatsRecord fixture(const char* name) {
    std::string problem;
    const auto record = load_record(std::string(FIXTURES_DIR "/") + name, parse_stats_record, &problem);
    EXPECT_TRUE(record) << problem;
    return record.value_or(StatsRecord{});
}

// Records of schema 1, without intervals: the ratio, but no call of a change.
// Records of two machines: said first, each figure a ratio of the
// machines, nothing called faster or slower by a test meant for one
// machine's runs.
TEST(Compare, RowsOfBothSidesWithTheirRatioAndRowsOfOneSideAlone) {
    EXPECT_EQ(format_comparison(fixture("zen4.json"), fixture("zen5.json"), OutputFormat::table),
              "two machines: new/old compares the machines' cycles, not a change; no rank test tells them apart\n"
              "old: AMD Ryzen 7 7700X 8-Core Processor, 2026-11-02T09:15:00Z\n"
              "new: AMD EPYC 9555 64-Core Processor, 2026-12-13T20:30:44Z\n"
              "  processor differs: AMD Ryzen 7 7700X 8-Core Processor (AuthenticAMD, family 25, model 97, stepping 2, "
              "microcode\n"
              "    0xa601203) | AMD EPYC 9555 64-Core Processor (AuthenticAMD, family 26, model 2, stepping 1, microcode "
              "unknown)\n"
              "  logical processors differs: 16 | 2\n"
              "  system differs: Linux 6.1.0-28-amd64 | Linux 6.18.44\n"
              "                                                 cycles~    net~   tput~\n"
              "row                                  old    new new/old new/old new/old\n"
              "gpr_nothing                         1.00   1.00    1.00       -       -\n"
              "gpr_bsr                             2.00   2.00    1.00    1.00       -\n"
              "sse_pshufb_pbsrd                   10.00  20.21    2.02    2.03       -\n"
              "sse_cvtdq2ps_pbsrd_nocare           5.00      -       -       -       - only in old\n"
              "avx512_vplzcntd_pbsrd                  -   6.00       -       -       - n/a in old (needs AVX-512CD)\n"
              "new/old: the ratio of the two machines' figures (array~: of their lanes per cycle)\n");
    const nlohmann::json j =
        nlohmann::json::parse(format_comparison(fixture("zen4.json"), fixture("zen5.json"), OutputFormat::json));
    EXPECT_EQ(j["across_machines"], true);
    EXPECT_TRUE(j["rows"][2]["cycles"]["change"].is_null());
    EXPECT_NEAR(j["rows"][2]["cycles"]["ratio"].get<double>(), 2.021, 1e-3);
}

StatsRecord with_rows(std::vector<RowStats> rows) {
    StatsRecord r;
    r.rows = std::move(rows);
    return r;
}

RowStats timed(const char* name, double cycles, Interval ci, double tput, Interval tput_ci) {
    RowStats s;
    s.name = name;
    s.measured = s.throughput_measured = true;
    s.cycles = cycles;
    s.cycles_ci = ci;
    s.net = cycles - 1;
    s.net_ci = Interval{ci.lo - 1, ci.hi - 1};
    s.tput = tput;
    s.tput_ci = tput_ci;
    s.lanes_per_cycle = 4 / tput;
    return s;
}

// A change is one only where the intervals part; tput is compared too; a
// row measured on one side and n/a on the other, or measured there but
// without figures, says so.
TEST(Compare, AChangeOnlyBeyondTheIntervals) {
    RowStats not_run;
    not_run.name = "avx2_pshufb_pbsrd";
    not_run.missing = "AVX2";
    RowStats throughput_only = timed("sse_pshufb_pbsrd", 20, {19.9, 20.1}, 5, {4.9, 5.1});
    throughput_only.measured = false;
    // array~ is lanes per cycle: more is faster.
    const auto with_array = [](RowStats row, double lanes, Interval ci) {
        row.array_measured = true;
        row.array = lanes;
        row.array_ci = ci;
        return row;
    };
    const StatsRecord a = with_rows({with_array(timed("gpr_bsr", 2.0, {1.98, 2.02}, 0.43, {0.42, 0.44}), 1.5,
                                                {1.45, 1.55}),
                                     timed("sse_cvtdq2ps_pbsrd_clampcare", 15.3, {15.2, 15.4}, 4.1, {4.0, 4.2}),
                                     timed("avx2_pshufb_pbsrd", 20.4, {20.3, 20.5}, 5.4, {5.3, 5.5}),
                                     timed("sse_pshufb_pbsrd", 20.4, {20.3, 20.5}, 5.4, {5.3, 5.5})});
    const StatsRecord b = with_rows({with_array(timed("gpr_bsr", 2.01, {1.99, 2.03}, 0.60, {0.55, 0.65}), 2.0,
                                                {1.9, 2.1}),
                                     timed("sse_cvtdq2ps_pbsrd_clampcare", 13.0, {12.9, 13.1}, 4.1, {4.0, 4.2}),
                                     not_run, throughput_only});
    const std::string csv = format_comparison(a, b, OutputFormat::csv);
    EXPECT_EQ(csv,
              "row,old_cycles,new_cycles,cycles_ratio,cycles_p,cycles_change,old_net,new_net,net_ratio,"
              "net_p,net_change,old_tput,new_tput,tput_ratio,tput_p,tput_change,old_array,new_array,"
              "array_ratio,array_p,array_change,note\n"
              "gpr_bsr,2.000,2.010,1.005,,noise,1.000,1.010,1.010,,noise,0.430,0.600,1.395,,slower,"
              "1.500,2.000,1.333,,faster,\n"
              "sse_cvtdq2ps_pbsrd_clampcare,15.300,13.000,0.850,,faster,14.300,12.000,0.839,,faster,"
              "4.100,4.100,1.000,,noise,,,,,,\n"
              "avx2_pshufb_pbsrd,20.400,,,,,19.400,,,,,5.400,,,,,,,,,,n/a in new (needs AVX2)\n"
              "sse_pshufb_pbsrd,20.400,,,,,19.400,,,,,5.400,5.000,0.926,,faster,,,,,,\n");
    const nlohmann::json j = nlohmann::json::parse(format_comparison(a, b, OutputFormat::json));
    EXPECT_EQ(j["rows"][1]["cycles"]["change"], "faster");
    EXPECT_EQ(j["rows"][0]["tput"]["change"], "slower");
    EXPECT_EQ(j["rows"][0]["array"]["change"], "faster");
    EXPECT_EQ(j["rows"][2]["note"], "n/a in new (needs AVX2)");
    EXPECT_EQ(j["rows"][3]["cycles"]["new"], nullptr);
}

// Where both records kept their rounds, the rank test calls the change,
// not the intervals: rounds apart are a change though the intervals
// overlap, and a record against itself is noise (p = 1).
TEST(Compare, TheRankTestOfTheRoundsWhereBothKeptThem) {
    RowStats old_row = timed("gpr_bsr", 2.0, {1.0, 3.0}, 0.5, {0.4, 0.6});
    RowStats new_row = timed("gpr_bsr", 1.9, {1.0, 3.0}, 0.5, {0.4, 0.6});
    old_row.cycles_rounds = {2.00, 2.01, 2.02, 2.03, 2.04};
    new_row.cycles_rounds = {1.90, 1.91, 1.92, 1.93, 1.94};
    const StatsRecord a = with_rows({old_row}), b = with_rows({new_row});
    const nlohmann::json j = nlohmann::json::parse(format_comparison(a, b, OutputFormat::json));
    EXPECT_EQ(j["rows"][0]["cycles"]["change"], "faster");
    EXPECT_NEAR(j["rows"][0]["cycles"]["p"].get<double>(), 0.0122, 1e-4);
    EXPECT_EQ(j["rows"][0]["net"]["change"], "noise");  // no rounds: the intervals overlap
    EXPECT_TRUE(j["rows"][0]["net"]["p"].is_null());
    const std::string table = format_comparison(a, b, OutputFormat::table);
    EXPECT_NE(table.find("   2.00   1.90    0.95 faster"), std::string::npos) << table;
    const nlohmann::json same = nlohmann::json::parse(format_comparison(a, a, OutputFormat::json));
    EXPECT_EQ(same["rows"][0]["cycles"]["change"], "noise");
    EXPECT_EQ(same["rows"][0]["cycles"]["p"], 1.0);
}

// Figures of one state against the same state: each side's rounds at rest
// ranked (a change the shared rounds would hide is found); a figure of the
// core at rest against one of the shared state is no change at all, and
// a record without states beside one with them is said to be of a mix.
TEST(Compare, FiguresOfTheSameStateAndRecordsWithoutStatesSaidSo) {
    RowStats old_row = timed("gpr_bsr", 2.0, {1.99, 2.01}, 0.5, {0.49, 0.51});
    RowStats new_row = timed("gpr_bsr", 1.9, {1.89, 1.91}, 0.5, {0.49, 0.51});
    // Both at rest in their first five rounds, shared in the last five,
    // where the old run read what the new one did.
    old_row.cycles_rounds = {2.00, 2.01, 2.00, 2.01, 2.00, 1.90, 1.91, 1.90, 1.91, 1.90};
    new_row.cycles_rounds = {1.90, 1.91, 1.90, 1.91, 1.90, 1.90, 1.91, 1.90, 1.91, 1.90};
    for (RowStats* row : {&old_row, &new_row}) {
        row->cycles_shared = {false, false, false, false, false, true, true, true, true, true};
        row->by_state["cycles"] = StateSplit{};
    }
    StatsRecord a = with_rows({old_row}), b = with_rows({new_row});
    a.run.calls = b.run.calls = CallsByState{5, 5};
    nlohmann::json j = nlohmann::json::parse(format_comparison(a, b, OutputFormat::json));
    EXPECT_EQ(j["rows"][0]["cycles"]["change"], "faster");
    EXPECT_EQ(j["states_kept"]["old"], true);
    b.rows[0].by_state["cycles"].seen_at_rest = false;
    j = nlohmann::json::parse(format_comparison(a, b, OutputFormat::json));
    EXPECT_EQ(j["rows"][0]["cycles"]["change"], "unknown");
    EXPECT_EQ(j["rows"][0]["note"], "not seen at rest in new: cycles~");
    a.run.calls.reset();
    const std::string table = format_comparison(a, b, OutputFormat::table);
    EXPECT_NE(table.find("  states: not kept | at rest; a record without states was made before each timed call was"),
              std::string::npos)
        << table;
}

// A run whose clock chains disagreed (a shared processor) may be off by
// that much: no change within it is called one, and the header shows how
// far each side's chains were apart.
TEST(Compare, NoChangeWithinTheDisagreementOfEitherClock) {
    RowStats old_row = timed("gpr_bsr", 2.0, {1.99, 2.01}, 0.5, {0.49, 0.51});
    RowStats new_row = timed("gpr_bsr", 2.04, {2.03, 2.05}, 0.6, {0.59, 0.61});
    StatsRecord a = with_rows({old_row}), b = with_rows({new_row});
    a.run.clock_disagreement = 0.0003;
    b.run.clock_disagreement = 0.025;
    const nlohmann::json j = nlohmann::json::parse(format_comparison(a, b, OutputFormat::json));
    EXPECT_EQ(j["rows"][0]["cycles"]["change"], "noise");  // 2% apart, within 2.5%
    EXPECT_EQ(j["rows"][0]["tput"]["change"], "slower");   // 20%
    EXPECT_EQ(j["noise_floor"], 0.025);
    EXPECT_EQ(j["clock_disagreement"]["new"], 0.025);
    const std::string table = format_comparison(a, b, OutputFormat::table);
    EXPECT_NE(table.find("  clock chains apart: 0.03% | 2.50%; changes within 2.50% are noise\n"),
              std::string::npos)
        << table;
    b.run.clock_disagreement.reset();
    a.run.clock_disagreement.reset();
    EXPECT_EQ(nlohmann::json::parse(format_comparison(a, b, OutputFormat::json))["rows"][0]["cycles"]["change"],
              "slower");
}

// The runs' and machines' fields that differ are listed under the header,
// every text from a file printed with its control characters escaped.
TEST(Compare, DifferencesOfTheRecordsAndEscapedTexts) {
    StatsRecord a = fixture("zen5.json"), b = fixture("zen5.json");
    b.machine.brand = "\x1b[31mEvil\x1b[0m CPU";
    b.machine.compiler = "clang 14";
    b.version = "9.9.9";
    b.run.repeat = 21;
    b.run.measure = {true, false};
    b.run.date = "2026\r\n-12";
    const std::string table = format_comparison(a, b, OutputFormat::table);
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
    EXPECT_EQ(table.find('\r'), std::string::npos);
    EXPECT_NE(table.find("new: \\x1B[31mEvil\\x1B[0m CPU, 2026\\x0D\\x0A-12\n"), std::string::npos) << table;
    for (const char* line : {"  compiler differs: GCC 12.2.0 | clang 14\n", "  version differs: 1.0.0 | 9.9.9\n",
                             "  repeat differs: 201 | 21\n", "  measure differs: both | latency\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line << table;
    }
}

// A machine of every extension against one of none: the list breaks
// between names, every line within the columns.
TEST(Compare, ALongListOfExtensionsFitsTheColumns) {
    StatsRecord a = fixture("zen5.json"), b = fixture("zen5.json");
    a.machine.runs = feature::sse2;
    b.machine.runs = ~Features{0} & ~feature::unknown;
    const std::string table = format_comparison(a, b, OutputFormat::table);
    EXPECT_NE(table.find("  extensions differs: sse2 | sse2, sse3, ssse3"), std::string::npos) << table;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), output_columns) << line;
}

// Files that are not records of this tool, or not to be trusted.
TEST(Compare, RecordsThatCannotBeTrustedAreRefusedWithTheReason) {
    const std::string head =
        R"({"schema": 2, "tool": {"name": "bsr_latency_stats", "version": "1"},)"
        R"( "machine": {"vendor": "V", "brand": "B", "family": 1, "model": 1, "stepping": 1,)"
        R"( "logical_processors": 2, "os": "O", "compiler": "C"}, "run": {"date": "D", "rounds": 5}, )";
    const auto row = [&](const std::string& fields) {
        return head + R"("rows": [{"row": "gpr_bsr", )" + fields + "}]}";
    };
    struct Case {
        std::string text, problem;
    };
    const Case cases[] = {
        {"", "not JSON (at byte 1)"},
        {"{\"schema\": 1,", "not JSON (at byte 14)"},
        {R"([{"row": "gpr_bsr", "cycles": 2.0}])", "not a record: the top level is not an object"},
        {R"({"rows": []})", "not a record: no schema number"},
        {R"({"schema": 6, "rows": []})", "schema 6, this tool reads schemas 1 to 5"},
        {R"({"schema": 2, "tool": {"name": "bsr_exactness", "version": "1"}, "rows": []})",
         "a record of bsr_exactness, not of bsr_latency_stats"},
        {R"({"schema": 2, "tool": {"name": "bsr_latency_stats", "version": "1"}, "rows": []})",
         "no machine"},
        {head + R"("rows": {}})", "no rows"},
        {row(R"("cycles": -2.0)"), "row 1 cycles is not positive"},
        {row(R"("cycles": 0)"), "row 1 cycles is not positive"},
        {row(R"("cycles": 1e400)"), "a number beyond the range of a double"},
        {row(R"("cycles": "NaN")"), "row 1 cycles is not a number"},
        {row(R"("tput": 0.0)"), "row 1 tput is not positive"},
        {row(R"("cycles": 2.0, "cycles_ci": [2.1, 1.9])"), "row 1 cycles_ci is not an interval"},
        {row(R"("net": -1e400)"), "a number beyond the range of a double"},
        {head + R"("rows": [{"row": "gpr bsr; rm -rf"}]})",
         "row 1 is named \"gpr bsr; rm -rf\", no row's name"},
        {head + R"("rows": [{"row": "gpr_\u001b[31m"}]})", "row 1 is named \"gpr_\\x1B[31m\", no row's name"},
        {head + R"("rows": [{"cycles": 2.0}]})", "row 1 has no name"},
        {row(R"("cycles": 1e308)"), "row 1 cycles is beyond a million, which no step's cycles or ticks are"},
        {row(R"("net": 0.99, "net_ci": [5, 6])"), "row 1 net lies outside its own interval"},
        {row(R"("tput": 2.0, "tput_ci": [0.5, 1.5])"), "row 1 tput lies outside its own interval"},
        {head + R"("rows": [{"row": "gpr_bsr"}, {"row": "gpr_lzcnt"}, {"row": "gpr_bsr"}]})",
         "has the row gpr_bsr twice"},
        {head + R"("rows": [{"row": "sse_made_up_pbsrd"}]})",
         "row 1 sse_made_up_pbsrd is no row of any version of the tools, nor from a user's file"},
        {head + R"("rows": [{"row": "gpr_bsr", "origin": "elsewhere"}]})",
         "row 1 gpr_bsr: origin \"elsewhere\" is no row's"},
        {row(R"("needs": ")" + std::string(300, 'X') + "\""),
         "row 1 needs is longer than 256 characters, which no record's texts are"},
        {row(R"("rounds": {"cycles": [2.0, "x"]})"), "row 1 rounds.cycles is not a number"},
        {row(R"("rounds": {"tput": [0.5, -1]})"), "row 1 rounds.tput is not positive"},
        {row(R"("rounds": {"net": 1})"), "row 1 rounds.net is not a list of the 5 rounds"},
        {row(R"("rounds": {"net": [1, 2, 3, 4, 5, 6]})"), "row 1 rounds.net is not a list of the 5 rounds"},
        {R"({"schema": 3, "tool": {"name": "bsr_latency_stats", "version": "1"},)"
         R"( "machine": {"vendor": "V", "brand": ")" + std::string(2 << 20, 'B') +
             R"(", "family": 1, "model": 1, "stepping": 1, "logical_processors": 2, "os": "O",)"
             R"( "compiler": "C"}, "run": {"date": "D"}, "rows": []})",
         "machine: brand is longer than 256 characters, which no record's texts are"},
        {head.substr(0, head.find(R"("rounds": 5})")) + R"("rounds": 5, "clock_disagreement": 1.5}, "rows": []})",
         "run clock_disagreement is beyond 100%, which no two clocks of one run are"},
        {head.substr(0, head.find(R"("rounds": 5})")) + R"("rounds": 5, "clock_disagreement": "x"}, "rows": []})",
         "run clock_disagreement is not a number"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parse_stats_record(c.text, &problem)) << c.text.substr(0, 300);
        EXPECT_EQ(problem, c.problem) << c.text.substr(0, 300);
    }
    // A user's row of any name, where the record says it is one.
    {
        std::string problem;
        EXPECT_TRUE(parse_stats_record(head + R"("rows": [{"row": "sse_made_up_pbsrd", "origin": "your file"}]})",
                                       &problem))
            << problem;
    }
    // A figure against null is fine: a row that one run did not measure.
    std::string problem;
    EXPECT_TRUE(parse_stats_record(row(R"("cycles": null, "net": null, "tput": 2.5)"), &problem)) << problem;
}

// Exactness records that say what cannot be: refused, with the reason.
TEST(Compare, ExactnessRecordsThatCannotBeTrustedAreRefusedWithTheReason) {
    const auto record = [](const std::string& range, const std::string& rows) {
        return R"({"schema": 3, "tool": {"name": "bsr_exactness", "version": "1"},)"
               R"( "machine": {"vendor": "V", "brand": "B", "family": 1, "model": 1, "stepping": 1,)"
               R"( "logical_processors": 2, "os": "O", "compiler": "C"},)"
               R"( "run": {"date": "D", "range": )" + range + R"(}, "rows": [)" + rows + "]}";
    };
    const std::string all = R"({"lo": 0, "hi": 4294967296})";
    const std::string counts = R"("row": "sse_cvtdq2ps_pbsrd_nocare", "wrong_below_2^31": )";
    struct Case {
        std::string text, problem;
    };
    const Case cases[] = {
        {record(all, "{" + counts + R"(2147483648, "wrong_from_2^31": 0})"),
         "row 1 counts more wrong inputs than its range holds"},
        {record(R"({"lo": 16, "hi": 32})", "{" + counts + R"(17, "wrong_from_2^31": 0})"),
         "row 1 counts more wrong inputs than its range holds"},
        {record(all, "{" + counts + R"(0, "wrong_from_2^31": 0, "first_wrong": 33554431, "first_wrong_gives": 25})"),
         "row 1 has a first_wrong where it counts none wrong"},
        {record(R"({"lo": 16, "hi": 32})", "{" + counts + R"(1, "wrong_from_2^31": 0, "first_wrong": 33554431, "first_wrong_gives": 25})"),
         "row 1 has a first_wrong outside its range"},
        {record(all, "{" + counts + R"(127, "wrong_from_2^31": 0})"),
         "row 1 counts wrong inputs but names no first_wrong"},
        {record(R"({"lo": 16, "hi": 32})", "{" + counts + R"(0, "wrong_from_2^31": 0, "zero_gives": -127})"),
         "row 1 says what 0 gives, which its range lacks"},
        {record(all, R"({"row": "gpr_bsr", "wrong_below_2^31": 0, "wrong_from_2^31": 0},)"
                     R"( {"row": "gpr_bsr", "wrong_below_2^31": 0, "wrong_from_2^31": 0})"),
         "has the row gpr_bsr twice"},
        {record(all, R"({"row": "gpr_made_up", "wrong_below_2^31": 0, "wrong_from_2^31": 0})"),
         "row 1 gpr_made_up is no row of any version of the tools, nor from a user's file"},
        {record(all, R"({"row": "gpr_mine", "origin": "your file", "crashed": {"signal": "SIGSEGV", "inputs": [5, 4294967297]}})"),
         "row 1 crashed outside its range"},
        // Rows of 64-bit lanes: their counts by 2^63, a sweep with its inputs.
        {record(all, R"({"row": "gpr64_bsr", "lane_bits": 48, "wrong_below_2^63": 0, "wrong_from_2^63": 0})"),
         "row 1 lane_bits is not 8, 16, 32 or 64"},
        {record(all, R"({"row": "gpr64_bsr", "lane_bits": 64, "wrong_below_2^31": 0, "wrong_from_2^31": 0})"),
         "row 1 has no counts, no crash, no needs and no reason it was not checked"},
        {record(all, R"({"row": "gpr64_bsr", "lane_bits": 64, "wrong_below_2^63": 0, "wrong_from_2^63": 0,)"
                     R"( "coverage": "sweep", "inputs_checked": 4294967295})"),
         "row 1 says it swept, without the inputs_checked of a sweep of 64-bit lanes"},
        {record(all, R"({"row": "avx512_vcvtuqq2pd_pbsrq_nocare", "lane_bits": 64, "wrong_below_2^63": 55,)"
                     R"( "wrong_from_2^63": 0, "first_wrong": 18014398509481983, "first_wrong_gives": 54})"),
         "row 1 has a first_wrong outside its range"},
        {record(all, R"({"row": "avx512_vcvtuqq2pd_pbsrq_nocare", "lane_bits": 64, "wrong_below_2^63": 55,)"
                     R"( "wrong_from_2^63": 11, "first_wrong": 18014398509481983, "first_wrong_gives": 54})"),
         "row 1 counts more wrong inputs than its range holds"},
        {record(R"({"lo": 16, "hi": 32})", R"({"row": "avx512_vcvtuqq2pd_pbsrq_nocare", "lane_bits": 64,)"
                     R"( "wrong_below_2^63": 55, "wrong_from_2^63": 11, "coverage": "sweep", "inputs_checked": 26,)"
                     R"( "first_wrong": 18014398509481983, "first_wrong_gives": 54})"),
         "row 1 counts more wrong inputs than its range holds"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parse_exactness_record(c.text, &problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
    std::string problem;
    EXPECT_TRUE(parse_exactness_record(
        record(all, R"({"row": "gpr_mine", "origin": "your file", "crashed": {"signal": "SIGSEGV", "inputs": [5, 9]}})"),
        &problem))
        << problem;
    // A swept row of 64-bit lanes reads back with its sweep and its first
    // wrong input beyond 2^32.
    const auto swept = parse_exactness_record(
        record(all, R"({"row": "avx512_vcvtuqq2pd_pbsrq_nocare", "lane_bits": 64, "wrong_below_2^63": 55,)"
                    R"( "wrong_from_2^63": 11, "coverage": "sweep", "inputs_checked": 4556062719,)"
                    R"( "first_wrong": 18014398509481983, "first_wrong_gives": 54, "zero_gives": -1023})"),
        &problem);
    ASSERT_TRUE(swept) << problem;
    const RowReport& row = swept->rows[0];
    EXPECT_EQ(row.lane_bits, 64U);
    EXPECT_EQ(row.check.swept, 261095424U);
    EXPECT_EQ(row.check.wrong.from_top_bit, 11U);
    ASSERT_TRUE(row.check.first);
    EXPECT_EQ(row.check.first->x, 0x003FFFFFFFFFFFFFULL);
    EXPECT_EQ(row.check.zero, -1023);
    EXPECT_EQ(parse_exactness_record(exactness_json_text(*swept), &problem)->rows[0].check.swept, 261095424U)
        << problem;
}

// Every field of a record, each in turn of every JSON type: the readers
// answer with a record or a reason, never with an exception.
TEST(Compare, NoFieldOfAnyTypeThrows) {
    std::ifstream file(FIXTURES_DIR "/zen5.json");
    nlohmann::json stats = nlohmann::json::parse(file);
    nlohmann::json exactness = stats;
    exactness["tool"]["name"] = "bsr_exactness";
    exactness["run"] = {{"date", "D"}, {"range", {{"lo", 0}, {"hi", 16}}}, {"threads", 2}, {"interrupted", false}};
    exactness["rows"] = {{{"row", "gpr_bsr"}, {"requires", nlohmann::json::array()}, {"lane_bits", 32},
                          {"wrong_below_2^31", 0}, {"wrong_from_2^31", 0}, {"coverage", "all"},
                          {"inputs_checked", 15}, {"first_wrong", nullptr}, {"first_wrong_gives", nullptr},
                          {"zero_gives", nullptr}, {"zero_varies", true}, {"needs", nullptr}}};
    const nlohmann::json kinds[] = {"x", -1, 1.5, nlohmann::json::array(), nlohmann::json::object(),
                                    nullptr, true, 1e300};
    for (const nlohmann::json* record : std::initializer_list<const nlohmann::json*>{&stats, &exactness}) {
        const nlohmann::json fields = record->flatten();
        for (const auto& [path, value] : fields.items()) {
            for (const nlohmann::json& kind : kinds) {
                nlohmann::json broken = *record;
                broken[nlohmann::json::json_pointer(path)] = kind;
                std::string problem;
                EXPECT_NO_THROW(parse_stats_record(broken.dump(), &problem)) << path << " " << kind;
                EXPECT_NO_THROW(parse_exactness_record(broken.dump(), &problem)) << path << " " << kind;
            }
        }
    }
}

// A path where there is no file is named as missing. Files that are not
// records at all: refused before they are read, so a
// device, a FIFO or a huge file can neither hang the tool nor fill its
// memory.
TEST(Compare, OnlyRegularFilesUpTo16MbAreRead) {
    std::string problem;
    EXPECT_FALSE(read_record_file("/dev/zero", &problem));
    EXPECT_EQ(problem, "not a regular file");
    EXPECT_FALSE(read_record_file(FIXTURES_DIR "/no_such_file.json", &problem));
    EXPECT_EQ(problem, "does not exist");
    const std::string big = testing::TempDir() + "/bsr_17mb.json";
    {
        std::ofstream file(big, std::ios::binary);
        file << std::string(17U << 20, ' ');
    }
    EXPECT_FALSE(read_record_file(big, &problem));
    EXPECT_EQ(problem, "larger than 16 MB, which no record is");
    std::remove(big.c_str());
}

TEST(CompareExactness, WhetherTheTwoRecordsSayTheSameOfEachRow) {
    ExactnessRecord a, b;
    const auto report = [](const char* name, std::string missing, RowCheck check) {
        RowReport r;
        r.name = name;
        r.method = name;
        r.missing = std::move(missing);
        r.check = check;
        return r;
    };
    const RowReport exact = report("sse_pshufb_pbsrd", "", {.wrong = {0, 0}, .zero_checked = true, .zero = 0});
    const RowReport wrong =
        report("avx2_mine_pbsrd", "",
               {.wrong = {127, 2147483648}, .first = WrongInput{0x01FFFFFF, 25}, .zero_checked = true, .zero = -127});
    RowReport fixed = wrong;
    fixed.check = {false, {0, 0}, std::nullopt, true, -127, std::nullopt};
    a.rows = {exact, wrong};
    b.rows = {exact, fixed, report("gpr_lzcnt", "LZCNT", {})};
    EXPECT_EQ(format_exactness_comparison(a, b, OutputFormat::csv),
              "row,old_wrong_below_2^31,old_wrong_from_2^31,old_first_wrong,old_zero_gives,"
              "new_wrong_below_2^31,new_wrong_from_2^31,new_first_wrong,new_zero_gives,change\n"
              "sse_pshufb_pbsrd,0,0,-,0,0,0,-,0,same\n"
              "avx2_mine_pbsrd,127,2147483648,0x01FFFFFF->25,-127,0,0,-,-127,differs\n"
              "gpr_lzcnt,,,,,n/a,n/a,n/a,n/a,only in new\n");
    std::string problem;
    EXPECT_FALSE(load_record(FIXTURES_DIR "/zen4.json", parse_exactness_record, &problem));
    EXPECT_EQ(problem, "a record of bsr_latency_stats, not of bsr_exactness");
}

}  // namespace
