// bsr_latency_stats: its command line, its statistics and its reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "run_table.h"
#include "stats_options.h"
#include "stats_report.h"

namespace {

std::vector<std::string> names_of(const std::vector<const Row*>& rows) {
    std::vector<std::string> names;
    for (const Row* row : rows) names.push_back(row->name);
    return names;
}

ParsedOptions parse(const std::vector<const char*>& args) {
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
    };
    std::vector<std::string> every_row;
    for (const Row& row : run_table()) every_row.push_back(row.name);
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.repeat, c.repeat);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(names_of(parsed.options.rows), c.rows.empty() ? every_row : c.rows);
        EXPECT_EQ(parsed.options.help, c.help);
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
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.ok) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    }
}

TEST(Summary, MinimumMedianMaximum) {
    struct Case {
        std::vector<double> samples;
        double min, median, max;
    };
    const Case cases[] = {
        {{5.0}, 5.0, 5.0, 5.0},
        {{3.0, 1.0, 2.0}, 1.0, 2.0, 3.0},
        {{4.0, 1.0, 3.0, 2.0}, 1.0, 2.5, 4.0},  // even: mean of the middle two
        {{2.0, 9.0, 2.0, 2.0, 7.0}, 2.0, 2.0, 9.0},
    };
    for (const Case& c : cases) {
        const Summary s = summarize(c.samples);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.max, c.max);
    }
}

std::uint32_t calls_of_calibration, calls_of_scan, calls_of_blend;
std::uint32_t fake_calibration() { ++calls_of_calibration; return 100; }
std::uint32_t fake_scan() { ++calls_of_scan; return 100; }
std::uint32_t fake_blend() { ++calls_of_blend; return 100; }

TEST(StatsReport, TimesCalibrationAndRunnableRowsOnly) {
    const Row calibration{"gpr_nothing", fake_calibration, Isa::base};
    const Row scan{"sse_scan", fake_scan, Isa::sse2};
    const Row blend{"sse_blend", fake_blend, Isa::sse41};
    const Row* rows[] = {&scan, &blend};
    // Readings in pairs around each timed call, round by round: the
    // calibration 100, 80, 90 ticks and the scan 400, 250, 300 ticks.
    fake_platform::reset({0, 100, 0, 400, 0, 80, 0, 250, 0, 90, 0, 300});
    calls_of_calibration = calls_of_scan = calls_of_blend = 0;
    std::vector<unsigned> rounds;
    const std::vector<RowStats> stats = collect_stats(
        rows, calibration, {true, false}, 3, [&](unsigned round) { rounds.push_back(round); });

    EXPECT_EQ(calls_of_calibration, 4u);  // one untimed, three timed
    EXPECT_EQ(calls_of_scan, 4u);
    EXPECT_EQ(calls_of_blend, 0u);
    EXPECT_EQ(rounds, (std::vector<unsigned>{0, 1, 2}));
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].ticks.min, 2.5);
    EXPECT_EQ(stats[0].ticks.median, 3.0);
    EXPECT_EQ(stats[0].ticks.max, 4.0);
    // Per round 4.0 / 1.0, 2.5 / 0.8 and 3.0 / 0.9: the median ratio.
    EXPECT_EQ(stats[0].cycles, 3.0 / 0.9);
    EXPECT_EQ(stats[0].needs, nullptr);
    EXPECT_STREQ(stats[1].needs, "SSE4.1");
}

const std::vector<RowStats> sample_stats{
    {"gpr_nothing", nullptr, {0.5, 0.6, 1.25}, 1.0},
    {"sse_insext_pbsrd", "SSE4.1", {}, 0.0},
};

TEST(StatsReport, CsvAndJsonShapes) {
    EXPECT_EQ(format_stats(sample_stats, OutputFormat::csv),
              "row,min,median,max,cycles\n"
              "gpr_nothing,0.500,0.600,1.250,1.000\n"
              "sse_insext_pbsrd,,,,\n");
    EXPECT_EQ(format_stats(sample_stats, OutputFormat::json),
              "[\n"
              "  {\"row\": \"gpr_nothing\", \"min\": 0.500, \"median\": 0.600, \"max\": 1.250, "
              "\"cycles\": 1.000},\n"
              "  {\"row\": \"sse_insext_pbsrd\", \"min\": null, \"median\": null, \"max\": null, "
              "\"cycles\": null, \"needs\": \"SSE4.1\"}\n"
              "]\n");
}

TEST(StatsReport, TableMarksRowsItCouldNotRun) {
    const std::string table = format_stats(sample_stats, OutputFormat::table);
    EXPECT_NE(table.find("gpr_nothing                           0.500     0.600     1.250      1.00\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("sse_insext_pbsrd                        n/a  (needs SSE4.1)\n"),
              std::string::npos)
        << table;
}

}  // namespace
