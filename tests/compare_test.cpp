// bsr_latency_stats --compare: two records side by side, and the files
// that are not records.
#include <gtest/gtest.h>

#include "stats_compare.h"

namespace {

TEST(Compare, RowsOfBothSidesWithTheirRatioAndRowsOfOneSideAlone) {
    std::string problem;
    const auto old_record = load_stats_record(FIXTURES_DIR "/zen4.json", &problem);
    ASSERT_TRUE(old_record) << problem;
    const auto new_record = load_stats_record(FIXTURES_DIR "/zen5.json", &problem);
    ASSERT_TRUE(new_record) << problem;
    EXPECT_EQ(format_comparison(*old_record, *new_record),
              "old: AMD Ryzen 7 7700X 8-Core Processor, 2026-11-02T09:15:00Z\n"
              "new: AMD EPYC 9555 64-Core Processor, 2026-12-13T20:30:44Z\n"
              "row                                     old       new   old net   new net   new/old\n"
              "gpr_nothing                            1.00      1.00      0.00      0.00      1.00\n"
              "gpr_bsr                                2.00      2.00      1.00      1.00      1.00\n"
              "sse_pshufb_pbsrd                      10.00     20.21      9.00     18.26      2.02\n"
              "sse_cvtdq2ps_pbsrd_nocare              5.00         -      4.00         -         -  only in old\n"
              "avx512_vplzcntd_pbsrd                     -      6.00         -      4.04         -  only in new\n"
              "old, new: estimated core cycles per step (cycles~); net: less the domain's\n"
              "baseline (net~); new/old: the ratio of the cycles\n");
}

TEST(Compare, FilesThatAreNotRecordsSayWhatIsWrong) {
    const std::string good_head =
        R"({"schema": 1, "tool": {"name": "bsr_latency_stats"}, "machine": {"brand": "B"},)"
        R"( "run": {"date": "D"}, )";
    struct Case {
        std::string text, problem;
    };
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"schema\": 1,", "not JSON"},
        // The stats tool's output before the record had a head.
        {R"([{"row": "gpr_bsr", "cycles": 2.0}])", "not a record: the top level is not an object"},
        {R"({"rows": []})", "not a record: no schema number"},
        {R"({"schema": "1"})", "not a record: no schema number"},
        {R"({"schema": 2, "rows": []})", "schema 2, this tool reads schema 1"},
        {R"({"schema": 1, "tool": {"name": "bsr_exactness"}, "rows": []})",
         "not a record of bsr_latency_stats"},
        {R"({"schema": 1, "tool": {"name": "bsr_latency_stats"}, "run": {"date": "D"}, "rows": []})",
         "no machine brand"},
        {R"({"schema": 1, "tool": {"name": "bsr_latency_stats"}, "machine": {"brand": "B"}, "rows": []})",
         "no run date"},
        {good_head + R"("rows": {}})", "no rows"},
        {good_head + R"("rows": [{"cycles": 2.0, "net": 1.0}]})", "row 1 has no name"},
        {good_head + R"("rows": [{"row": "gpr_bsr", "cycles": "2.0", "net": 1.0}]})",
         "row gpr_bsr: cycles is not a number or null"},
        {good_head + R"("rows": [{"row": "gpr_bsr", "cycles": 2.0}]})",
         "row gpr_bsr: net is not a number or null"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parse_stats_record(c.text, &problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
    std::string problem;
    EXPECT_FALSE(load_stats_record(FIXTURES_DIR "/no_such_file.json", &problem));
    EXPECT_EQ(problem, "cannot be read");
}

}  // namespace
