// bsr_latency_stats: its command line, its statistics and its reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "driver/registry/row_list.h"
#include "driver/registry/run_table.h"
#include "fake_platform.h"
#include "fake_processor.h"
#include "fake_rows.h"
#include "programs/bsr_latency_stats/stats_options.h"
#include "programs/bsr_latency_stats/stats_report.h"

namespace {

std::vector<std::string> names_of(const std::vector<const Row*>& rows) {
    std::vector<std::string> names;
    for (const Row* row : rows) names.push_back(row->name);
    return names;
}

ParsedStatsOptions parse(const std::vector<const char*>& args) {
    return parse_stats_options(args, run_table());
}

TEST(StatsOptions, GoodCommandLines) {
    struct Case {
        std::vector<const char*> args;
        unsigned repeat;
        OutputFormat format;
        std::vector<std::string> rows;  // empty: every row
        bool help;
    };
    const Case cases[] = {
        {{}, 101, OutputFormat::table, {}, false},
        {{"--repeat", "5"}, 5, OutputFormat::table, {}, false},
        {{"--repeat=1"}, 1, OutputFormat::table, {}, false},
        {{"--repeat", "100000"}, 100000, OutputFormat::table, {}, false},
        {{"--format", "csv"}, 101, OutputFormat::csv, {}, false},
        {{"--format=json", "--format", "table"}, 101, OutputFormat::table, {}, false},
        // Selected rows come in run-table order, each once.
        {{"sse_nothing", "gpr_bsr", "sse_nothing"}, 101, OutputFormat::table,
         {"gpr_bsr", "sse_nothing"}, false},
        {{"--help"}, 101, OutputFormat::table, {}, true},
        {{"-h"}, 101, OutputFormat::table, {}, true},
    };
    std::vector<std::string> every_row;
    for (const Row& row : run_table()) every_row.push_back(row.name);
    for (const Case& c : cases) {
        const ParsedStatsOptions parsed = parse(c.args);
        ASSERT_TRUE(parsed.parsed.ok) << parsed.parsed.error;
        EXPECT_EQ(parsed.parsed.help, c.help);
        if (c.help) continue;
        EXPECT_EQ(parsed.options.repeat, c.repeat);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(names_of(parsed.options.rows), c.rows.empty() ? every_row : c.rows);
    }
}

TEST(StatsOptions, BadCommandLinesNameTheArgument) {
    struct Case {
        std::vector<const char*> args;
        std::string named;  // must appear in the message
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-r", "5"}, "-r"},
        {{"--repeat"}, "--repeat"},
        {{"--repeat", "five"}, "five"},
        {{"--repeat", "0"}, "0"},
        {{"--repeat", "100001"}, "100001"},
        {{"--repeat", "-3"}, "-3"},
        {{"--repeat", "5x"}, "5x"},
        {{"--repeat", "99999999999999999999999"}, "99999999999999999999999"},
        {{"--repeat="}, "--repeat"},
        {{"--format", "xml"}, "xml"},
        {{"--format"}, "--format"},
        {{"gpr_nothing", "sse_bogus"}, "sse_bogus"},
        {{"--measure", "speed"}, "speed"},
        {{"--measure"}, "--measure"},
        {{"--cpu", "one"}, "one"},
        {{"--compare", "old.json"}, "--compare"},
    };
    for (const Case& c : cases) {
        const ParsedStatsOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.parsed.ok) << c.named;
        EXPECT_NE(parsed.parsed.error.find(c.named), std::string::npos) << parsed.parsed.error;
    }
}

TEST(StatsOptions, WhatToMeasure) {
    struct Case {
        const char* value;
        bool latency, throughput;
    };
    for (const Case& c : {Case{"latency", true, false}, Case{"throughput", false, true},
                          Case{"both", true, true}}) {
        const ParsedStatsOptions parsed = parse({"--measure", c.value});
        ASSERT_TRUE(parsed.parsed.ok) << parsed.parsed.error;
        EXPECT_EQ(parsed.options.measure.latency, c.latency) << c.value;
        EXPECT_EQ(parsed.options.measure.throughput, c.throughput) << c.value;
    }
    const ParsedStatsOptions plain = parse({});
    EXPECT_TRUE(plain.options.measure.latency && plain.options.measure.throughput);
}

// The warning names the rows whose cycles interval spans more than 2% of
// their cycles, and no others.
TEST(StatsReport, UnsteadyRowsAreThoseWithWideIntervals) {
    StatsRecord record;
    const auto timed = [](const char* name, double cycles, std::optional<Interval> ci) {
        RowStats row = timed_stats(name, {}, cycles, 0);
        row.cycles_ci = ci;
        return row;
    };
    record.rows = {timed("gpr_bsr", 2.0, Interval{1.99, 2.03}),        // 2%: steady
                   timed("sse_pshufb_pbsrd", 10.0, Interval{9.9, 10.3}),  // 4%
                   timed("sse_insext_pbsrd", 20.0, std::nullopt),
                   stats_of("avx2_nothing", 0, "AVX2")};
    EXPECT_EQ(unsteady_rows(record), std::vector<std::string>{"sse_pshufb_pbsrd"});
}

// Of a Zen 4 as it reports itself, what these rows need: SSE2 (1:EDX.26),
// SSSE3 (1:ECX.9), SSE4.1 (1:ECX.19), OSXSAVE (1:ECX.27), AVX-512F and CD
// (7:EBX.16, .28), LZCNT (80000001h:ECX.5), and an XCR0 that enables the
// zmm state.
FakeProcessor zen4_for_these_rows() {
    FakeProcessor p;
    p.leaves[1] = {0x00A60F12, 0, (1U << 9) | (1U << 19) | (1U << 27), 1U << 26};
    p.leaves[7] = {0, (1U << 16) | (1U << 28), 0, 0};
    p.leaves[0x80000001] = {0, 0, 1U << 5, 0};
    p.xcr0_value = 0xE7;
    return p;
}

std::vector<std::string> logged_calls;
template <int n>
std::uint32_t logged() {
    static const char* const names[] = {"gpr_nothing", "sse_nothing", "avx512_nothing",
                                        "gpr_lzcnt",   "sse_pshufb",  "sse_blend",
                                        "avx512_lzcnt"};
    logged_calls.push_back(names[n]);
    return 100;
}

TEST(StatsGating, RowsTheProcessorOrSystemCannotRunAreMarkedAndNeverCalled) {
    const Row table[] = {fake_baseline("gpr_nothing", logged<0>, 0),
                         fake_baseline("sse_nothing", logged<1>, feature::sse2),
                         fake_baseline("avx512_nothing", logged<2>, feature::avx512f),
                         fake_row("gpr_lzcnt", logged<3>, feature::lzcnt),
                         fake_row("sse_pshufb", logged<4>, feature::ssse3),
                         fake_row("sse_blend", logged<5>, feature::sse41),
                         fake_row("avx512_lzcnt", logged<6>, feature::avx512f | feature::avx512cd)};
    std::vector<const Row*> every;
    for (const Row& row : table) every.push_back(&row);

    struct Case {
        const char* what;
        FakeProcessor processor;
        std::vector<std::string> missing;  // per row, "" where it ran
        int xcr0_reads;
    };
    std::vector<Case> cases;
    cases.push_back({"everything", zen4_for_these_rows(), {"", "", "", "", "", "", ""}, 1});
    cases.push_back({"no LZCNT: its encoding would run as BSR", zen4_for_these_rows(),
                     {"", "", "", "LZCNT", "", "", ""}, 1});
    cases.back().processor.leaves[0x80000001].ecx = 0;
    cases.push_back({"AVX-512 listed, zmm state not enabled in XCR0", zen4_for_these_rows(),
                     {"", "", "AVX-512F", "", "", "", "AVX-512CD"}, 1});
    cases.back().processor.xcr0_value = 0x7;
    cases.push_back({"AVX-512 listed, no OSXSAVE: XCR0 may not be read", zen4_for_these_rows(),
                     {"", "", "AVX-512F", "", "", "", "AVX-512CD"}, 0});
    cases.back().processor.leaves[1].ecx &= ~(1U << 27);
    cases.push_back({"a Core 2: SSSE3, no SSE4.1, LZCNT or AVX-512", {},
                     {"", "", "AVX-512F", "LZCNT", "", "SSE4.1", "AVX-512CD"}, 0});
    cases.back().processor.leaves[1] = {0x000006FB, 0, 1U << 9, 1U << 26};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CpuFeatures features = detect_cpu_features(c.processor);
        EXPECT_EQ(c.processor.xcr0_reads, c.xcr0_reads);
        fake_platform::reset();
        logged_calls.clear();
        const std::vector<RowStats> stats = collect_stats(table, every, features, 1).rows;
        std::vector<std::string> missing;
        for (const RowStats& row : stats) missing.push_back(row.missing);
        EXPECT_EQ(missing, c.missing);
        for (std::size_t i = 0; i < stats.size(); ++i) {
            const bool called = std::find(logged_calls.begin(), logged_calls.end(), table[i].name) != logged_calls.end();
            EXPECT_EQ(called, c.missing[i].empty()) << table[i].name;
        }
    }
}

StatsRecord sample_record() {
    StatsRecord record;
    record.machine = {"AuthenticAMD", "AMD Ryzen 9 9950X 16-Core Processor", "Zen 5", 26, 68, 0,
                      std::string("0xb404023"), false, 32, "Linux 6.1.0-28-amd64", "GCC 12.2.0"};
    record.run = {"2026-12-13T20:30:44Z", 201, {}, 3, true, true, 4.3, false, 201};
    RowStats bsr = timed_stats("gpr_bsr", {0.5, 0.6, 1.25}, 2.0, 1.0);
    bsr.throughput_measured = true;
    bsr.tput = 0.4375;
    bsr.lanes_per_cycle = 2.2857;
    bsr.cycles_ci = Interval{1.98, 2.03};
    bsr.net_ci = Interval{0.99, 1.01};
    bsr.tput_ci = Interval{0.43, 0.4453};
    bsr.array_measured = true;
    bsr.array = 1.5;
    bsr.array_ci = Interval{1.46, 1.52};
    RowStats pshufb = stats_of("sse_pshufb_pbsrd");
    pshufb.throughput_measured = true;
    pshufb.tput = 5.0;
    pshufb.lanes_per_cycle = 0.8;
    record.rows = {bsr, stats_of("sse_insext_pbsrd", feature::sse41, "SSE4.1"),
                   stats_of("avx2_nothing", feature::avx2, "AVX2"), stats_of("sse_nothing"), pshufb};
    return record;
}

TEST(StatsReport, CsvIsOneHeaderLineAndTheRows) {
    EXPECT_EQ(format_stats(sample_record(), OutputFormat::csv),
              "row,min,median,max,cycles,cycles_lo,cycles_hi,net,net_lo,net_hi,tput,tput_lo,"
              "tput_hi,lanes_per_cycle,needs,lane_bits,array,array_lo,array_hi,calls_at_rest,calls_shared,not_at_rest\n"
              "gpr_bsr,0.500,0.600,1.250,2.000,1.980,2.030,1.000,0.990,1.010,0.438,0.430,0.445,2.286,,32,"
              "1.500,1.460,1.520,,,\n"
              "sse_insext_pbsrd,,,,,,,,,,,,,,SSE4.1,32,,,,,,\n"
              "avx2_nothing,,,,,,,,,,,,,,AVX2,32,,,,,,\n"
              "sse_nothing,,,,,,,,,,,,,,,32,,,,,,\n"
              "sse_pshufb_pbsrd,,,,,,,,,,5.000,,,0.800,,32,,,,,,\n");
}

TEST(StatsReport, TableMarksRowsItCouldNotRunAndEndsWithTheRecord) {
    const std::string table = format_stats(sample_record(), OutputFormat::table);
    const std::string version = tool_version();
    for (const std::string& line : std::vector<std::string>{
             "row                                   median       cycles~          net~         tput~ lanes/cycle"
             "        array~\n",
             // The larger half of each interval: [1.98, 2.03] is ±0.03.
             "gpr_bsr                                0.600   2.00 ±0.03   1.00 ±0.01   0.44 ±0.01        2.29"
             "   1.50 ±0.04\n",
             "sse_insext_pbsrd                         n/a  (needs SSE4.1)\n",
             "avx2_nothing                             n/a  (needs AVX2)\n",
             "sse_nothing                                -             -             -             -           -"
             "             -\n",
             "sse_pshufb_pbsrd                           -             -             -    5.00              0.80"
             "             -\n",
             "machine: AMD Ryzen 9 9950X 16-Core Processor (Zen 5; AuthenticAMD, family 26, model 68, "
             "stepping 0, microcode\n         0xb404023), 32 logical processors\n",
             "system:  Linux 6.1.0-28-amd64; bsr_latency_stats " + version +
                 ", built with GCC 12.2.0\n",
             "run:     2026-12-13T20:30:44Z, 201 of 201 rounds on processor 3 (pinned), priority "
             "raised, time-stamp counter at 4.300\n         GHz\n"}) {
        EXPECT_NE(table.find(line), std::string::npos) << line << "\nnot in\n" << table;
    }
}

std::uint32_t fake_scan() { return 100; }
std::uint32_t fake_blend() { return 100; }

TEST(RowList, SaysWhatEachRowNeedsWhetherItRunsHereAndWhereItComesFrom) {
    Row table[] = {fake_row("gpr_bsr", fake_scan, 0, nullptr, 1, "BSR, ADD"),
                   fake_row("sse_blend", fake_blend, feature::sse41, nullptr, 4, "a blend"),
                   fake_row("avx2_mine", fake_scan, with_implied(feature::avx2), nullptr, 8,
                            "compiled")};
    table[2].origin = MethodOrigin::user;
    EXPECT_EQ(format_row_list({&table[0], &table[1], &table[2]}, CpuFeatures{feature::sse2}),
              "row                               bits needs         here  from          one step\n"
              "gpr_bsr                           32   -             runs  hand-written  BSR, ADD\n"
              "sse_blend                         32   SSE4.1        n/a   hand-written  a blend\n"
              "avx2_mine                         32   AVX2          n/a   your file     compiled\n");
}

}  // namespace
