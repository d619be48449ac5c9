// bsr_exactness: each row's own step over ranges whose wrong inputs are
// known independently, what 0 gives, the work spread over threads, a step
// broken on purpose, and the command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "exactness_options.h"
#include "exactness_report.h"
#include "methods.h"
#include "processor_support.h"
#include "run_table.h"

extern "C" void scan_clampcare_without_clamp(std::uint32_t, std::uint64_t, std::uint32_t,
                                             std::uint32_t*);
extern "C" void step_once_clampcare_without_clamp(const std::uint32_t*, std::uint32_t*);

namespace {

constexpr std::uint64_t p24 = 1ULL << 24, p25 = 1ULL << 25, p31 = 1ULL << 31;

const Range around_2_24{p24 - 1024, p24 + 1024};
const Range around_2_25{p25 - 1024, p25 + 1024};
const Range around_2_31{p31 - 1024, p31 + 1024};
const Range from_2_24_to_2_25{p24, p25};

struct Expected {
    Range range;
    std::uint64_t below, from;
    std::uint32_t first, gives;  // first 0: none
};

struct RowCase {
    const char* row;
    std::vector<Expected> wrong;  // ranges not listed: no wrong input
    std::string zero;             // what 0 gives
};

// Where the float methods fail, worked out by hand:
//   - CVTDQ2PS rounds x up to 2^(k+1) exactly when bits k to k-24 are all
//     set: 2^(k-24) inputs for each k from 24 to 30, 127 in all. Near 2^25
//     that is 0x01FFFFFF alone; just below 2^31, the 64 inputs from
//     0x7FFFFFC0 (giving 31).
//   - With bit 31 set the conversion is negative: nocare and roundcare give
//     256 plus an exponent (0x80000000: 287), the double method 2048 plus
//     one (0x80000000: 2079); the msbcare, bothcare and clampcare
//     corrections give 31.
//   - Every other method is exact for every nonzero input.
std::vector<RowCase> row_cases() {
    const Expected nocare_2_25{around_2_25, 1, 0, 0x01FFFFFF, 25};
    const Expected nocare_span{from_2_24_to_2_25, 1, 0, 0x01FFFFFF, 25};
    return {
        {"gpr_bsr", {}, "varies"},  // BSR leaves its destination as it was
        {"sse_insext_pbsrd", {}, "0"},
        {"sse_cvtdq2ps_pbsrd_nocare",
         {nocare_2_25, nocare_span, {around_2_31, 64, 1024, 0x7FFFFFC0, 31}}, "-127"},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2",
         {nocare_2_25, nocare_span, {around_2_31, 64, 0, 0x7FFFFFC0, 31}}, "1"},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41",
         {nocare_2_25, nocare_span, {around_2_31, 64, 0, 0x7FFFFFC0, 31}}, "-127"},
        {"sse_cvtdq2ps_pbsrd_roundcare", {{around_2_31, 0, 1024, 0x80000000, 287}}, "-127"},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", {}, "-127"},
        {"sse_cvtdq2pd_pbsrd_nocare", {{around_2_31, 0, 1024, 0x80000000, 2079}}, "-1023"},
        {"gpr_lzcnt", {}, "63"},
        {"sse_cvtdq2ps_pbsrd_clampcare", {}, "-127"},
        {"sse_pshufb_pbsrd", {}, "0"},
        {"sse_simde_pbsrd", {}, "-1"},
        {"avx512_vplzcntd_pbsrd", {}, "-1"},
        {"avx512_vcvtudq2ps_pbsrd_rz", {}, "-127"},
    };
}

std::string zero_text(const std::optional<std::uint32_t>& zero) {
    return zero ? std::to_string(static_cast<std::int32_t>(*zero)) : "varies";
}

class ExactnessOfRow : public testing::TestWithParam<RowCase> {};

TEST_P(ExactnessOfRow, WrongInputsOfRangesKnownIndependentlyAndWhatZeroGives) {
    const Method* method = find_method(GetParam().row);
    ASSERT_NE(method, nullptr);
    if (method->scan == nullptr) GTEST_SKIP() << "not built";
    SKIP_UNLESS_PROCESSOR_RUNS(find_row(every_row(), method->row)->needs);
    for (const Range& range : {around_2_24, around_2_25, around_2_31, from_2_24_to_2_25}) {
        Expected expected{range, 0, 0, 0, 0};
        for (const Expected& e : GetParam().wrong) {
            if (e.range.lo == range.lo && e.range.hi == range.hi) expected = e;
        }
        SCOPED_TRACE("range from " + std::to_string(range.lo));
        Workers two;
        two.threads = 2;
        two.chunk = 1000;  // several chunks, none aligned to a vector
        const RowCheck check = check_row(*method, range, two);
        EXPECT_EQ(check.wrong.below_2_31, expected.below);
        EXPECT_EQ(check.wrong.from_2_31, expected.from);
        if (expected.first == 0) {
            EXPECT_FALSE(check.first);
        } else {
            ASSERT_TRUE(check.first);
            EXPECT_EQ(check.first->x, expected.first);
            EXPECT_EQ(check.first->gives, expected.gives);
        }
        EXPECT_EQ(zero_text(check.zero), GetParam().zero);
    }
}

INSTANTIATE_TEST_SUITE_P(Exactness, ExactnessOfRow, testing::ValuesIn(row_cases()),
                         [](const testing::TestParamInfo<RowCase>& param_info) {
                             return std::string(param_info.param.row);
                         });

TEST(Exactness, EveryRowWhoseStepIsABitScanIsChecked) {
    std::vector<std::string> checked;
    for (const Method& m : methods()) checked.push_back(m.row);
    std::vector<std::string> expected;
    for (const RowCase& c : row_cases()) expected.push_back(c.row);
    std::sort(checked.begin(), checked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(checked, expected);
}

// The checker can fail: a step without its clamp is wrong for every input
// with bit 31 set, and only there.
TEST(Exactness, BrokenStepIsReportedWrongExactlyWhereItShouldBe) {
    const Method broken{"clampcare_without_clamp", 4, 8, scan_clampcare_without_clamp,
                        step_once_clampcare_without_clamp};
    const RowCheck near_2_31 = check_row(broken, around_2_31, Workers{});
    EXPECT_EQ(near_2_31.wrong.below_2_31, 0u);
    EXPECT_EQ(near_2_31.wrong.from_2_31, 1024u);
    ASSERT_TRUE(near_2_31.first);
    EXPECT_EQ(near_2_31.first->x, 0x80000000u);
    EXPECT_EQ(near_2_31.first->gives, 287u);
    const RowCheck rounding = check_row(broken, from_2_24_to_2_25, Workers{});
    EXPECT_EQ(rounding.wrong.total(), 0u);
    const RowCheck top = check_row(broken, {0xFFFFF000, 1ULL << 32}, Workers{});
    EXPECT_EQ(top.wrong.from_2_31, 0x1000u);
}

TEST(Exactness, ARangeSplitAcrossWorkersGivesTheReportOfOneWorker) {
    const Method& nocare = *find_method("sse_cvtdq2ps_pbsrd_nocare");
    const Range range{0x7FFFF000 - 3, 0x80001000 + 5};
    Workers one;
    one.chunk = 1ULL << 32;
    Workers three;
    three.threads = 3;
    three.chunk = 777;
    const RowCheck a = check_row(nocare, range, one);
    const RowCheck b = check_row(nocare, range, three);
    EXPECT_EQ(a.wrong.below_2_31, 64u);
    EXPECT_EQ(a.wrong.from_2_31, 0x1005u);
    EXPECT_EQ(b.wrong.below_2_31, a.wrong.below_2_31);
    EXPECT_EQ(b.wrong.from_2_31, a.wrong.from_2_31);
    ASSERT_TRUE(a.first && b.first);
    EXPECT_EQ(b.first->x, a.first->x);
    EXPECT_EQ(b.first->gives, a.first->gives);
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
        {{}, {0, 1ULL << 32}, OutputFormat::table, 0, methods().size()},
        {{"--range", "0x01000000", "0x2000000", "--format", "csv"}, {p24, p25},
         OutputFormat::csv, 0, methods().size()},
        {{"--range", "0", "0x100000000", "--threads", "3", "gpr_bsr", "gpr_lzcnt", "gpr_bsr"},
         {0, 1ULL << 32}, OutputFormat::table, 3, 2},
        {{"--format", "json", "--range", "10", "11"}, {10, 11}, OutputFormat::json, 0,
         methods().size()},
    };
    for (const Case& c : cases) {
        const ParsedExactnessOptions parsed = parse_exactness_options(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.range.lo, c.range.lo);
        EXPECT_EQ(parsed.options.range.hi, c.range.hi);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.options.threads, c.threads);
        EXPECT_EQ(parsed.options.methods.size(), c.rows);
    }
}

TEST(ExactnessOptions, BadCommandLinesNameTheArgument) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--range"}, "--range needs LO and HI"},
        {{"--range", "5"}, "--range needs LO and HI"},
        {{"--range", "5", "3"}, "--range 5 3: LO is not below HI"},
        {{"--range", "5", "5"}, "--range 5 5: LO is not below HI"},
        {{"--range", "0", "0x100000001"},
         "--range 0 0x100000001: LO and HI are numbers from 0 to 0x100000000"},
        {{"--range", "-1", "5"}, "--range -1 5: LO and HI are numbers from 0 to 0x100000000"},
        {{"--range", "0x", "5"}, "--range 0x 5: LO and HI are numbers from 0 to 0x100000000"},
        {{"--range", "1e3", "5000"},
         "--range 1e3 5000: LO and HI are numbers from 0 to 0x100000000"},
        {{"--format", "xml"}, "--format xml: not table, csv or json"},
        {{"--threads", "0"}, "--threads 0: not a number from 1 to 1024"},
        {{"--threads"}, "--threads needs a number"},
        {{"--bogus"}, "--bogus: unknown option"},
        {{"sse_nothing"}, "sse_nothing: no row whose step computes a bit scan"},
        {{"sse_insext_pbsrd_half"}, "sse_insext_pbsrd_half: no row whose step computes a bit scan"},
    };
    for (const Case& c : cases) {
        const ParsedExactnessOptions parsed = parse_exactness_options(c.args);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
    }
}

ExactnessRecord sample_record() {
    ExactnessRecord record;
    record.machine.brand = "AMD EPYC";
    record.range = {p24, p25};
    record.rows = {{"gpr_bsr", "", {{0, 0}, std::nullopt, std::nullopt}},
                   {"sse_cvtdq2ps_pbsrd_nocare", "", {{127, 2147483648}, FirstWrong{0x01FFFFFF, 25},
                                                      0xFFFFFF81}},
                   {"avx512_vplzcntd_pbsrd", "AVX-512CD"}};
    return record;
}

TEST(ExactnessReport, CsvAndJsonFields) {
    EXPECT_EQ(format_exactness(sample_record(), OutputFormat::csv),
              "row,wrong_below_2^31,wrong_from_2^31,first_wrong,first_wrong_gives,zero_gives\n"
              "gpr_bsr,0,0,,,varies\n"
              "sse_cvtdq2ps_pbsrd_nocare,127,2147483648,0x01FFFFFF,25,-127\n"
              "avx512_vplzcntd_pbsrd,,,,,\n");
    const nlohmann::json j =
        nlohmann::json::parse(format_exactness(sample_record(), OutputFormat::json));
    EXPECT_EQ(j["schema"], 1);
    EXPECT_EQ(j["tool"]["name"], "bsr_exactness");
    EXPECT_EQ(j["run"]["range"], (nlohmann::json{{"lo", p24}, {"hi", p25}}));
    EXPECT_EQ(j["rows"][0]["zero_gives"], "varies");
    EXPECT_EQ(j["rows"][0]["first_wrong"], nullptr);
    EXPECT_EQ(j["rows"][1]["wrong_from_2^31"], 2147483648ULL);
    EXPECT_EQ(j["rows"][1]["first_wrong"], 0x01FFFFFF);
    EXPECT_EQ(j["rows"][1]["first_wrong_gives"], 25);
    EXPECT_EQ(j["rows"][1]["zero_gives"], -127);
    EXPECT_EQ(j["rows"][2]["needs"], "AVX-512CD");
    EXPECT_EQ(j["rows"][2]["wrong_below_2^31"], nullptr);
}

}  // namespace
