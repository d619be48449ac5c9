// bsr_exactness: each row's own step over ranges whose wrong inputs the
// models of deviations.h tell, what 0 gives, the work spread over threads,
// a step broken on purpose, and the command line and report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "deviations.h"
#include "driver/measuring/exactness_check.h"
#include "driver/records/record.h"
#include "driver/registry/run_table.h"
#include "processor_support.h"
#include "programs/bsr_exactness/exactness_options.h"
#include "programs/bsr_exactness/exactness_report.h"
#include "registry_rows.h"

extern "C" void scan_clampcare_without_clamp(std::uint32_t, std::uint64_t, std::uint32_t,
                                             std::uint32_t*);
extern "C" void step_once_clampcare_without_clamp(std::uint32_t*, std::uint32_t*);
extern "C" void clampcare_without_clamp_array(const void*, void*, std::size_t);

namespace {

constexpr std::uint64_t p24 = 1ULL << 24, p25 = 1ULL << 25, p31 = 1ULL << 31;

const Range around_2_24{p24 - 1024, p24 + 1024};
const Range around_2_25{p25 - 1024, p25 + 1024};
const Range around_2_31{p31 - 1024, p31 + 1024};
// The top of the float's rounding band below 2^25, where the first of its
// round-ups lies (0x01FFFFFF); the whole band is the benchmark's.
const Range below_2_25{p25 - 65536, p25};

// What the check must find in a range: counted from the row's model.
RowCheck expected_check(const Row& row, Range range) {
    RowCheck expected;
    for (std::uint64_t x = std::max<std::uint64_t>(range.lo, 1); x < range.hi; ++x) {
        const std::int64_t gives = expected_result(row, x);
        if (gives == bit_scan(x)) continue;
        (x < p31 || row.lane_bits == 64 ? expected.wrong.below_top_bit : expected.wrong.from_top_bit) += 1;
        if (!expected.first) expected.first = WrongInput{x, gives};
    }
    return expected;
}

class ExactnessOfRow : public testing::TestWithParam<const Row*> {};

TEST_P(ExactnessOfRow, WrongInputsAsItsModelTellsAndWhatZeroGives) {
    const Row& row = *GetParam();
    SKIP_UNLESS_PROCESSOR_RUNS(row.needs);
    for (const Range& range : {around_2_24, around_2_25, around_2_31, below_2_25}) {
        SCOPED_TRACE("range from " + std::to_string(range.lo));
        Workers two;
        two.threads = 2;
        two.chunk = 1000;  // several chunks, none aligned to a vector
        const RowCheck check = check_row(row, range, two);
        const RowCheck expected = expected_check(row, range);
        EXPECT_EQ(check.wrong.below_top_bit, expected.wrong.below_top_bit);
        EXPECT_EQ(check.wrong.from_top_bit, expected.wrong.from_top_bit);
        ASSERT_EQ(check.first.has_value(), expected.first.has_value());
        if (expected.first) {
            EXPECT_EQ(check.first->x, expected.first->x);
            EXPECT_EQ(check.first->gives, expected.first->gives);
        }
        EXPECT_FALSE(check.zero_checked) << "0 lies outside the range";
    }
    const RowCheck from_zero = check_row(row, {0, 4096}, Workers{});
    EXPECT_TRUE(from_zero.zero_checked);
    const ZeroGives zero = expected_zero(row);
    if (row.zero_undefined) {
        // What its step happens to give, no manual promises: it varies.
        EXPECT_FALSE(from_zero.zero);
    } else if (zero.what == ZeroGives::What::value) {
        EXPECT_EQ(from_zero.zero, zero.value);
    } else if (zero.what == ZeroGives::What::varies) {
        EXPECT_FALSE(from_zero.zero);
    }
}

INSTANTIATE_TEST_SUITE_P(Exactness, ExactnessOfRow, testing::ValuesIn(whole_scan_rows()),
                         [](const testing::TestParamInfo<const Row*>& param_info) {
                             return std::string(param_info.param->name);
                         });

// The checker can fail: a step without its clamp is wrong for every input
// with bit 31 set, and only there.
TEST(Exactness, BrokenStepIsReportedWrongExactlyWhereItShouldBe) {
    Row broken = *find_row(every_row(), "sse_cvtdq2ps_pbsrd_clampcare");
    broken.scan = scan_clampcare_without_clamp;
    broken.step_once = step_once_clampcare_without_clamp;
    broken.array = clampcare_without_clamp_array;
    const RowCheck near_2_31 = check_row(broken, around_2_31, Workers{});
    EXPECT_EQ(near_2_31.wrong.below_top_bit, 0u);
    EXPECT_EQ(near_2_31.wrong.from_top_bit, 1024u);
    ASSERT_TRUE(near_2_31.first);
    EXPECT_EQ(near_2_31.first->x, 0x80000000u);
    EXPECT_EQ(near_2_31.first->gives, 287u);
    const RowCheck rounding = check_row(broken, below_2_25, Workers{});
    EXPECT_EQ(rounding.wrong.total(), 0u);
    const RowCheck top = check_row(broken, {0xFFFFF000, 1ULL << 32}, Workers{});
    EXPECT_EQ(top.wrong.from_top_bit, 0x1000u);
}

TEST(Exactness, ARangeSplitAcrossWorkersGivesTheReportOfOneWorker) {
    const Row& nocare = *find_row(every_row(), "sse_cvtdq2ps_pbsrd_nocare");
    const Range range{0x7FFFF000 - 3, 0x80001000 + 5};
    Workers one;
    one.chunk = 1ULL << 32;
    Workers three;
    three.threads = 3;
    three.chunk = 777;
    const RowCheck a = check_row(nocare, range, one);
    const RowCheck b = check_row(nocare, range, three);
    EXPECT_EQ(a.wrong.below_top_bit, 64u);
    EXPECT_EQ(a.wrong.from_top_bit, 0x1005u);
    EXPECT_EQ(b.wrong.below_top_bit, a.wrong.below_top_bit);
    EXPECT_EQ(b.wrong.from_top_bit, a.wrong.from_top_bit);
    ASSERT_TRUE(a.first && b.first);
    EXPECT_EQ(b.first->x, a.first->x);
    EXPECT_EQ(b.first->gives, a.first->gives);
}

std::size_t whole_scan_count() { return whole_scan_rows().size(); }

ParsedExactnessOptions parse(const std::vector<const char*>& args) {
    return parse_exactness_options(args, every_row());
}

TEST(ExactnessOptions, GoodCommandLines) {
    struct Case {
        std::vector<const char*> args;
        Range range;
        OutputFormat format;
        unsigned threads;
        std::size_t rows;
    };
    const Case cases[] = {
        {{}, {0, 1ULL << 32}, OutputFormat::table, 0, whole_scan_count()},
        {{"--range", "0x01000000", "0x2000000", "--format", "csv"}, {p24, p25},
         OutputFormat::csv, 0, whole_scan_count()},
        {{"--range", "0", "0x100000000", "--threads=3", "gpr_bsr", "gpr_lzcnt", "gpr_bsr"},
         {0, 1ULL << 32}, OutputFormat::table, 3, 2},
        {{"--format=json", "--range", "10", "11"}, {10, 11}, OutputFormat::json, 0,
         whole_scan_count()},
    };
    for (const Case& c : cases) {
        const ParsedExactnessOptions parsed = parse(c.args);
        ASSERT_TRUE(parsed.parsed.ok) << parsed.parsed.error;
        EXPECT_EQ(parsed.options.range.lo, c.range.lo);
        EXPECT_EQ(parsed.options.range.hi, c.range.hi);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.options.threads, c.threads);
        EXPECT_EQ(parsed.options.rows.size(), c.rows);
    }
    EXPECT_TRUE(parse({"--list"}).options.list);
    EXPECT_TRUE(parse({"-h"}).parsed.help);
}

TEST(ExactnessOptions, BadCommandLinesNameTheArgument) {
    struct Case {
        std::vector<const char*> args;
        std::string named;  // must appear in the message
    };
    const Case cases[] = {
        {{"--range"}, "--range"},
        {{"--range", "5"}, "--range"},
        {{"--range", "5", "3"}, "--range 5 3: LO is not below HI"},
        {{"--range", "5", "5"}, "--range 5 5: LO is not below HI"},
        {{"--range", "0", "0x100000001"}, "0x100000001"},
        {{"--range", "-1", "5"}, "-1"},
        {{"--range", "0x", "5"}, "0x"},
        {{"--range", "1e3", "5000"}, "1e3"},
        {{"--format", "xml"}, "xml"},
        {{"--format=csv2"}, "csv2"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads"}, "--threads"},
        {{"--bogus"}, "--bogus"},
        {{"sse_bogus"}, "sse_bogus: no such row"},
        {{"sse_nothing"}, "sse_nothing: its step does not compute a whole bit scan"},
        {{"sse_insext_pbsrd_half"}, "sse_insext_pbsrd_half: its step does not compute"},
        {{"--wrong", "sse_bogus"}, "--wrong sse_bogus: no such row"},
        {{"--wrong", "sse_nothing"}, "--wrong sse_nothing: its step does not compute"},
        {{"--limit", "5"}, "--limit goes with --wrong"},
        {{"--wrong", "gpr_bsr", "--format", "csv"}, "--wrong does not take --format"},
        {{"--wrong", "gpr_bsr", "gpr_lzcnt"}, "--wrong does not take ROW"},
        {{"--wrong", "gpr_bsr", "--limit", "0"}, "--limit"},
    };
    for (const Case& c : cases) {
        const ParsedExactnessOptions parsed = parse(c.args);
        EXPECT_FALSE(parsed.parsed.ok) << c.named;
        EXPECT_NE(parsed.parsed.error.find(c.named), std::string::npos) << parsed.parsed.error;
    }
}

ExactnessRecord sample_record() {
    ExactnessRecord record;
    record.machine.brand = "AMD EPYC";
    record.range = {0, p25};
    const RowCheck bsr{false, {0, 0}, std::nullopt, true, std::nullopt, std::nullopt};
    const RowCheck nocare{false, {127, 2147483648}, WrongInput{0x01FFFFFF, 25}, true, -127, std::nullopt};
    const Features avx512cd = feature::avx512f | feature::avx512cd;
    const auto report = [](const char* name, Features requirement, std::string missing, RowCheck check) {
        RowReport r;
        static_cast<RowFacts&>(r) = facts_of(*known_row(name));
        r.requirement = requirement;
        r.missing = std::move(missing);
        r.check = check;
        return r;
    };
    record.rows = {report("gpr_bsr", 0, "", bsr), report("sse_cvtdq2ps_pbsrd_nocare", feature::sse2, "", nocare),
                   report("avx512_vplzcntd_pbsrd", avx512cd, "AVX-512CD", {})};
    return record;
}

// Its wrong counts set to 0 by hand, a record of a wrong method reads back
// with the words that say so: its digest no longer matches.
TEST(ExactnessReport, AnEditedRecordSaysSo) {
    ExactnessRecord record = sample_record();
    record.range = {0, all_inputs};
    const std::string text = format_exactness(record, OutputFormat::json);
    std::string problem;
    ASSERT_TRUE(parse_exactness_record(text, &problem)) << problem;
    EXPECT_EQ(parse_exactness_record(text, &problem)->changed, "");
    nlohmann::json edited = nlohmann::json::parse(text);
    edited["rows"][1]["wrong_below_2^31"] = 0;
    edited["rows"][1]["wrong_from_2^31"] = 0;
    edited["rows"][1]["first_wrong"] = nullptr;
    edited["rows"][1]["first_wrong_gives"] = nullptr;
    const auto read = parse_exactness_record(edited.dump(), &problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->changed, "changed after it was written (its content does not match its digest)");
}

TEST(ExactnessReport, CsvAndJsonFields) {
    EXPECT_EQ(format_exactness(sample_record(), OutputFormat::csv),
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives,needs,crashed,"
              "lane_bits,coverage,inputs_checked,not_checked,every_lane,first_wrong_lanes,earlier_faults\n"
              "gpr_bsr,0,0,,,varies,,,32,all,33554431,,no,,\n"
              "sse_cvtdq2ps_pbsrd_nocare,127,2147483648,0x01FFFFFF,25,-127,,,32,all,33554431,,no,,\n"
              "avx512_vplzcntd_pbsrd,,,,,,AVX-512CD,,32,,,,,,\n");
    const nlohmann::json j =
        nlohmann::json::parse(format_exactness(sample_record(), OutputFormat::json));
    EXPECT_EQ(j["schema"], record_schema);
    EXPECT_EQ(j["tool"]["name"], "bsr_exactness");
    EXPECT_EQ(j["run"]["range"], (nlohmann::json{{"lo", 0}, {"hi", p25}}));
    EXPECT_EQ(j["rows"][0]["zero_gives"], nullptr);
    EXPECT_EQ(j["rows"][0]["zero_varies"], true);
    EXPECT_EQ(j["rows"][0]["first_wrong"], nullptr);
    EXPECT_EQ(j["rows"][1]["wrong_from_2^31"], 2147483648ULL);
    EXPECT_EQ(j["rows"][1]["first_wrong"], 0x01FFFFFF);
    EXPECT_EQ(j["rows"][1]["first_wrong_gives"], 25);
    EXPECT_EQ(j["rows"][1]["zero_gives"], -127);
    EXPECT_EQ(j["rows"][1]["zero_varies"], false);
    EXPECT_EQ(j["rows"][2]["needs"], "AVX-512CD");
    EXPECT_EQ(j["rows"][2]["wrong_below_2^31"], nullptr);
    EXPECT_EQ(j["rows"][2]["zero_varies"], false);
}

// Where 0 is outside the range, nothing is said of it.
TEST(ExactnessReport, ZeroOnlyWhereTheRangeHoldsIt) {
    ExactnessRecord record = sample_record();
    record.range = {p24, p25};
    for (RowReport& r : record.rows) r.check.zero_checked = false, r.check.zero.reset();
    const std::string csv = format_exactness(record, OutputFormat::csv);
    EXPECT_NE(csv.find("\ngpr_bsr,0,0,,,,,,32,all,16777216,,no,,\n"), std::string::npos) << csv;
    const nlohmann::json j = nlohmann::json::parse(format_exactness(record, OutputFormat::json));
    EXPECT_EQ(j["rows"][0]["zero_gives"], nullptr);
    EXPECT_EQ(j["rows"][0]["zero_varies"], false);
}

}  // namespace
