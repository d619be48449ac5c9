// --format dispatch: the table of bsr::highest_bits drawn from records,
// one machine's and a fleet's; the repository's own table is what the
// documented command writes from docs/records/; and the dispatcher rows,
// however fast, are never a verdict's pick.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "atlas_fixtures.h"
#include "library/dispatch_choice.h"
#include "programs/bsr_atlas/atlas_options.h"
#include "programs/bsr_atlas/atlas_report.h"
#include "programs/bsr_atlas/atlas_sources.h"
#include "programs/bsr_atlas/library_table.h"

// A namespace of its own: the test programs build as one file.
namespace atlas_dispatch_test {

constexpr std::optional<std::int64_t> bsr_zero = std::nullopt;  // what BSR gives for 0 varies

std::unique_ptr<const Atlas> one_machine(std::initializer_list<Timed> rows, Features runs = every_level()) {
    auto [stats, exactness] = records_of(rows, runs);
    std::string problem;
    auto atlas = make_atlas(stats, exactness, &problem);
    EXPECT_TRUE(atlas) << problem;
    return atlas;
}

// "8 x86_64 VALUES gpr_bsr_cpp bsr::highest_bit_bsr std::uint32_t sse2 varies"
std::vector<std::string> line_texts(const std::vector<DispatchLine>& lines) {
    std::vector<std::string> texts;
    for (const DispatchLine& l : lines) {
        texts.push_back(std::to_string(l.lane_bits) + " " + l.level + " " + (l.one_value ? "VALUES " : "LANES ") +
                        l.row + " " + l.function + " " + l.lane_type + " " + l.target + " " + l.zero);
    }
    return texts;
}

// The picks' lines of a header, its comments left out.
std::vector<std::string> pick_lines(const std::string& header) {
    std::vector<std::string> picks;
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("BSR_DISPATCH_PICK(", 0) == 0) picks.push_back(line);
    }
    return picks;
}

// One machine of every lane width, a row or two of each kind: a
// hand-written pick is called by its bitscan.h twin, however much slower;
// a pick that has no function (SIMDe's) by the fastest row that has one;
// a width with no vector method at a level, or whose method of one value
// does more lanes per cycle, by that method on each element; and what
// each function gives for 0, for the library to correct.
TEST(AtlasDispatch, OneMachinesPicksByTheRowsTheLibraryCalls) {
    const auto atlas = one_machine({
        {"gpr_bsr", 1.0, 1.5, 0, 0, bsr_zero, false, 1.5},
        {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
        {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
        {"sse_pshufb_pbsrb", 8.0, 8.0, 0, 0, 0, false, 8.0},
        {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
        {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
        {"sse_simde_pbsrd", 15.0, 3.0, 0, 0, -1, false, 3.0},
        {"sse_cvtdq2ps_pbsrd_clampcare", 13.0, 2.2, 0, 0, -127, false, 2.2},
        {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
        {"avx512_vplzcntd_pbsrd", 4.0, 15.0, 0, 0, -1, false, 15.0},
        {"avx512_vplzcntd_pbsrd_cpp", 4.0, 15.0, 0, 0, -1, false, 15.0},
        {"dispatch_pbsrd", 0, 0, 0, 0, -1, false, 60.0},
        {"sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp", 27.0, 0.45, 0, 0, -95, false, 0.45},
        {"avx512_vplzcntq_pbsrq_cpp", 4.0, 7.7, 0, 0, -1, false, 7.7},
    });
    std::string problem;
    const auto lines = dispatch_lines(*atlas, &problem);
    ASSERT_TRUE(lines) << problem;
    const auto t = [](const char* text) { return std::string(text); };
    EXPECT_EQ(line_texts(*lines), (std::vector<std::string>{
        t("8 x86_64 VALUES gpr_bsr_cpp bsr::highest_bit_bsr std::uint32_t sse2 varies"),
        t("8 ssse3 LANES sse_pshufb_pbsrb_cpp bsr::highest_bits_8_pshufb_ssse3 __m128i ssse3 0"),
        t("8 sse41 LANES sse_pshufb_pbsrb_cpp bsr::highest_bits_8_pshufb_ssse3 __m128i ssse3 0"),
        t("8 avx2 LANES sse_pshufb_pbsrb_cpp bsr::highest_bits_8_pshufb_ssse3 __m128i ssse3 0"),
        t("8 avx512 LANES sse_pshufb_pbsrb_cpp bsr::highest_bits_8_pshufb_ssse3 __m128i ssse3 0"),
        t("16 x86_64 LANES sse_cvtdq2ps_pbsrw_cpp bsr::highest_bits_16_cvt_sse2 __m128i sse2 -127"),
        t("16 ssse3 LANES sse_cvtdq2ps_pbsrw_cpp bsr::highest_bits_16_cvt_sse2 __m128i sse2 -127"),
        t("16 sse41 LANES sse_cvtdq2ps_pbsrw_cpp bsr::highest_bits_16_cvt_sse2 __m128i sse2 -127"),
        t("16 avx2 LANES sse_cvtdq2ps_pbsrw_cpp bsr::highest_bits_16_cvt_sse2 __m128i sse2 -127"),
        t("16 avx512 LANES sse_cvtdq2ps_pbsrw_cpp bsr::highest_bits_16_cvt_sse2 __m128i sse2 -127"),
        t("32 x86_64 LANES sse_cvtdq2ps_pbsrd_clampcare_cpp bsr::highest_bits_clamp_sse2 __m128i sse2 -127"),
        t("32 ssse3 LANES sse_cvtdq2ps_pbsrd_clampcare_cpp bsr::highest_bits_clamp_sse2 __m128i sse2 -127"),
        t("32 sse41 LANES sse_cvtdq2ps_pbsrd_clampcare_cpp bsr::highest_bits_clamp_sse2 __m128i sse2 -127"),
        t("32 avx2 LANES sse_cvtdq2ps_pbsrd_clampcare_cpp bsr::highest_bits_clamp_sse2 __m128i sse2 -127"),
        t("32 avx512 LANES avx512_vplzcntd_pbsrd_cpp bsr::highest_bits_vplzcntd_512 __m512i avx512cd -1"),
        t("64 x86_64 VALUES gpr64_bsr_cpp bsr::highest_bit_bsr_64 std::uint64_t sse2 varies"),
        t("64 ssse3 VALUES gpr64_bsr_cpp bsr::highest_bit_bsr_64 std::uint64_t sse2 varies"),
        t("64 sse41 VALUES gpr64_bsr_cpp bsr::highest_bit_bsr_64 std::uint64_t sse2 varies"),
        t("64 avx2 VALUES gpr64_bsr_cpp bsr::highest_bit_bsr_64 std::uint64_t sse2 varies"),
        t("64 avx512 LANES avx512_vplzcntq_pbsrq_cpp bsr::highest_bits_vplzcntq_512 __m512i avx512cd -1"),
    }));
    // The dispatcher, four times as fast as anything here, is shown beside
    // the picks and never one of them.
    for (const LevelVerdict& v : atlas->verdict) {
        for (const Pick* p : {&v.latency, &v.throughput}) {
            EXPECT_TRUE(p->method == nullptr || !p->method->dispatcher()) << v.level->name;
        }
    }
}

// The same of a fleet: its lines follow the fleet's picks, and the
// dispatcher, the fastest on both machines, is never one.
TEST(AtlasDispatch, AFleetsPicksByTheRowsTheLibraryCalls) {
    std::vector<MachineRecords> machines;
    for (const char* name : {"one", "two"}) {
        auto [stats, exactness] = records_of({
            {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
            {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
            {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
            {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
            {"sse_cvtdq2ps_pbsrd_clampcare", 13.0, 2.2, 0, 0, -127, false, 2.2},
            {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
            {"dispatch_pbsrd", 0, 0, 0, 0, -1, false, 60.0},
        });
        if (std::string(name) == "two") stats.run.date = exactness.date = "2026-12-15T08:00:00Z";
        machines.push_back({name, name, stats, exactness});
    }
    std::string problem;
    const auto fleet = make_fleet(std::move(machines), false, &problem);
    ASSERT_TRUE(fleet) << problem;
    for (const FleetVerdict& v : fleet->verdict) {
        if (v.batch.pick() != nullptr) {
            EXPECT_NE(v.batch.pick()->row, "dispatch_pbsrd") << v.level->name;
        }
    }
    const auto lines = dispatch_lines(*fleet, &problem);
    ASSERT_TRUE(lines) << problem;
    const std::vector<std::string> texts = line_texts(*lines);
    ASSERT_EQ(texts.size(), 20U);
    EXPECT_EQ(texts[0], "8 x86_64 VALUES gpr_bsr_cpp bsr::highest_bit_bsr std::uint32_t sse2 varies");
    EXPECT_EQ(texts[14], "32 avx512 LANES sse_cvtdq2ps_pbsrd_clampcare_cpp bsr::highest_bits_clamp_sse2 __m128i sse2 -127");
    EXPECT_EQ(texts[19], "64 avx512 VALUES gpr64_bsr_cpp bsr::highest_bit_bsr_64 std::uint64_t sse2 varies");
    const std::string header = dispatch_header(*lines, dispatch_sources(*fleet));
    EXPECT_NE(header.find("//   one: "), std::string::npos) << header;
    EXPECT_EQ(pick_lines(header).size(), 20U);
}

// A row the figures cannot tell from the one the library would call,
// whose function gives -1 for 0 where that one's gives another value, is
// called instead (the library then corrects nothing); one measurably
// slower is not. On one machine and in a fleet alike.
TEST(AtlasDispatch, AMethodAsFastWhoseZeroGivesMinusOneIsCalledInstead) {
    const std::initializer_list<Timed> rows = {
        {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
        {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
        {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
        {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
        {"avx2_pshufb_pbsrb", 8.0, 23.8, 0, 0, 0, false, 23.8},
        {"avx2_pshufb_pbsrb_cpp", 8.0, 23.0, 0, 0, 0, false, 23.0},
        {"avx2_pshufb_signed_pbsrb_cpp", 8.0, 20.0, 0, 0, -1, false, 20.0},
        {"avx512_pshufb_pbsrb", 8.0, 47.1, 0, 0, 0, false, 47.1},
        {"avx512_pshufb_pbsrb_cpp", 8.0, 46.7, 0, 0, 0, false, 46.7},
        {"avx512_pshufb_signed_pbsrb_cpp", 8.0, 46.6, 0, 0, -1, false, 46.6},
    };
    const std::vector<std::string> expected{
        "8 avx2 LANES avx2_pshufb_pbsrb_cpp bsr::highest_bits_8_pshufb_avx2 __m256i avx2 0",
        "8 avx512 LANES avx512_pshufb_signed_pbsrb_cpp bsr::highest_bits_8_pshufb_signed_512 __m512i avx512bw -1"};
    const auto byte_lines_at_the_top = [](const std::vector<DispatchLine>& lines) {
        const std::vector<std::string> texts = line_texts(lines);
        return std::vector<std::string>{texts[3], texts[4]};
    };
    std::string problem;
    const auto atlas = one_machine(rows);
    const auto lines = dispatch_lines(*atlas, &problem);
    ASSERT_TRUE(lines) << problem;
    EXPECT_EQ(byte_lines_at_the_top(*lines), expected);
    const auto signed_line = std::find_if(lines->begin(), lines->end(), [](const DispatchLine& l) {
        return l.row == "avx512_pshufb_signed_pbsrb_cpp";
    });
    ASSERT_NE(signed_line, lines->end());
    EXPECT_NE(signed_line->why.find("avx512_pshufb_signed_pbsrb_cpp as fast, 0 giving -1"), std::string::npos)
        << signed_line->why;

    std::vector<MachineRecords> machines;
    for (const char* name : {"one", "two"}) {
        auto [stats, exactness] = records_of(rows);
        if (std::string(name) == "two") stats.run.date = exactness.date = "2026-12-15T08:00:00Z";
        machines.push_back({name, name, stats, exactness});
    }
    const auto fleet = make_fleet(std::move(machines), false, &problem);
    ASSERT_TRUE(fleet) << problem;
    const auto fleet_lines = dispatch_lines(*fleet, &problem);
    ASSERT_TRUE(fleet_lines) << problem;
    EXPECT_EQ(byte_lines_at_the_top(*fleet_lines), expected);

    // A machine whose records lack the -1 row (made before it was a row):
    // --fleet-partial calls it from the machine that measured it, and says
    // so; the unsigned row's line is what the rows measured everywhere give.
    std::vector<Timed> older;
    for (const Timed& t : rows) {
        if (std::string(t.name) != "avx512_pshufb_signed_pbsrb_cpp") older.push_back(t);
    }
    std::vector<MachineRecords> partly;
    auto [stats, exactness] = records_of(rows);
    partly.push_back({"one", "one", stats, exactness});
    auto [older_stats, older_exactness] = records_of(older);
    older_stats.run.date = older_exactness.date = "2026-12-15T08:00:00Z";
    partly.push_back({"two", "two", older_stats, older_exactness});
    const auto partial = make_fleet(std::move(partly), true, &problem);
    ASSERT_TRUE(partial) << problem;
    const auto partial_lines = dispatch_lines(*partial, &problem);
    ASSERT_TRUE(partial_lines) << problem;
    EXPECT_EQ(byte_lines_at_the_top(*partial_lines), expected);
    EXPECT_NE(partial_lines->at(4).why.find("avx512_pshufb_signed_pbsrb_cpp as fast, 0 giving -1, on one (measured "
                                            "there alone)"),
              std::string::npos)
        << partial_lines->at(4).why;
    EXPECT_NE(std::find(partial_lines->at(4).notes.begin(), partial_lines->at(4).notes.end(),
                        "PARTIAL (--fleet-partial): two did not measure avx512_pshufb_signed_pbsrb_cpp (8-bit lanes, "
                        "AVX-512)"),
              partial_lines->at(4).notes.end())
        << ::testing::PrintToString(partial_lines->at(4).notes);
}

TEST(AtlasDispatch, AWidthWithoutAMethodAtX86_64HasNoTable) {
    // Every width measured, but nothing of 8 bits (nor of one 32-bit value)
    // runs at x86-64.
    const auto atlas = one_machine({{"sse_pshufb_pbsrb", 8.0, 8.0, 0, 0, 0, false, 8.0},
                                    {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
                                    {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
                                    {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
                                    {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6}});
    std::string problem;
    EXPECT_FALSE(dispatch_lines(*atlas, &problem));
    EXPECT_NE(problem.find("no method right for every nonzero 8-bit input runs at x86-64"), std::string::npos)
        << problem;
    EXPECT_FALSE(parse_atlas_options(std::vector<const char*>{"--format", "dispatch", "--lanes", "32"}).parsed.ok);
}

// The rows of a machine of every width, the 32-bit AVX-512 pick among them.
std::pair<StatsRecord, ExactnessRecord> every_width(const char* date) {
    auto records = records_of({
        {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
        {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
        {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
        {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
        {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
        {"avx512_vplzcntd_pbsrd_cpp", 4.0, 15.0, 0, 0, -1, false, 15.0},
    });
    records.first.run.date = records.second.date = date;
    return records;
}

// A fleet one of whose machines did not measure a row that is a candidate
// on the other (a quick run's "slower than the pick") decides no table:
// the cells are named with the machines, exit status 2, where the lines
// had fallen back to a method of one value at 0.1 times the lanes per
// cycle. --fleet-partial decides them from what was measured, and each
// line's comment says what it rests on; the lines carry the caveats that
// cover their rows, the header those of whole records.
TEST(AtlasDispatch, AnUndecidedFleetIsRefusedAndAPartialOneSaysWhatEachLineRestsOn) {
    const auto machines = [] {
        auto [stats, exactness] = every_width("2026-12-14T12:00:00Z");
        stats.caveats = exactness.caveats = {{"xmm", "net~ reads 0.67 cycles low"}, {"record", "an older build"}};
        auto [quick_stats, quick_exactness] = every_width("2026-12-15T08:00:00Z");
        for (RowReport& r : quick_exactness.rows) {
            if (r.name != "avx512_vplzcntd_pbsrd_cpp") continue;
            r.check = RowCheck{};
            r.check.not_checked = "slower than the pick";
            r.skipped = true;
        }
        return std::vector<MachineRecords>{{"full", "full", stats, exactness},
                                           {"quick", "quick", quick_stats, quick_exactness}};
    };
    std::string problem;
    const auto undecided = make_fleet(machines(), false, &problem);
    ASSERT_TRUE(undecided) << problem;
    EXPECT_FALSE(dispatch_lines(*undecided, &problem));
    EXPECT_NE(problem.find("--format dispatch: 1 line is not decided by these records"), std::string::npos) << problem;
    EXPECT_NE(problem.find("  32-bit elements at avx512: quick did not measure avx512_vplzcntd_pbsrd_cpp (32-bit "
                           "lanes, AVX-512)"),
              std::string::npos)
        << problem;
    EXPECT_NE(problem.find("--fleet-partial writes the table from what was measured"), std::string::npos) << problem;
    EXPECT_EQ(parse_atlas_options(std::vector<const char*>{"--fleet", "a", "b", "--format", "dispatch"}).parsed.ok, true);

    const auto partial = make_fleet(machines(), true, &problem);
    ASSERT_TRUE(partial) << problem;
    const auto lines = dispatch_lines(*partial, &problem);
    ASSERT_TRUE(lines) << problem;
    const auto line_at = [&](unsigned bits, const char* level) {
        for (const DispatchLine& l : *lines) {
            if (l.lane_bits == bits && l.level == level) return l;
        }
        ADD_FAILURE() << bits << " " << level;
        return DispatchLine{};
    };
    const DispatchLine avx512 = line_at(32, "avx512");
    EXPECT_FALSE(avx512.one_value) << "decided among the vectors measured everywhere, never one value silently";
    EXPECT_EQ(avx512.row, "sse_cvtdq2ps_pbsrd_clampcare_cpp");
    EXPECT_EQ(avx512.notes, (std::vector<std::string>{
                                "rests on full, quick",
                                "PARTIAL (--fleet-partial): quick did not measure avx512_vplzcntd_pbsrd_cpp (32-bit "
                                "lanes, AVX-512)",
                                "caveat: full: xmm rows: net~ reads 0.67 cycles low"}));
    EXPECT_EQ(line_at(32, "x86_64").notes.front(), "rests on full, quick");
    const std::string header = dispatch_header(*lines, dispatch_sources(*partial));
    EXPECT_NE(header.find("//   full: "), std::string::npos);
    EXPECT_NE(header.find("//     caveat: record: an older build\n"), std::string::npos) << header;
    EXPECT_NE(header.find("//   PARTIAL (--fleet-partial): quick did not measure avx512_vplzcntd_pbsrd_cpp"),
              std::string::npos)
        << header;
}

// One machine's records that do not cover a width or level (--lanes,
// --level) decide no line there: refused, naming the cells, rather than a
// table without those lines. A method of one value that stands for a level
// of vectors says why in the words of the verdict's report.
TEST(AtlasDispatch, OneMachinesLinesRestOnWhatItMeasuredAndSayWhyInTheVerdictsWords) {
    auto [stats, exactness] = every_width("2026-12-14T12:00:00Z");
    stats.coverage.lane_widths = exactness.coverage.lane_widths = {32};
    std::string problem;
    auto narrowed = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(narrowed) << problem;
    EXPECT_FALSE(dispatch_lines(*narrowed, &problem));
    EXPECT_NE(problem.find("  8-bit elements at x86_64: 8-bit lanes, x86-64: not measured (the records cover 32-bit "
                           "lanes at every level)"),
              std::string::npos)
        << problem;
    EXPECT_EQ(problem.find("32-bit elements"), std::string::npos) << problem;

    const auto atlas = one_machine({
        {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
        {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
        {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
        {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
        {"sse_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 2.0, 0, 0, -127, false, 2.0},
        {"sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp", 27.0, 0.45, 0, 0, -95, false, 0.45},
    });
    const auto lines = dispatch_lines(*atlas, &problem);
    ASSERT_TRUE(lines) << problem;
    for (const LevelVerdict& v : atlas->verdict) {
        if (v.level->scalar || v.lane_bits != 64 || std::string(v.level->token) != "x86_64") continue;
        const std::string why = one_value_reason(v);
        EXPECT_EQ(why, "one 64-bit value at a time on each element: more lanes per cycle than the vectors' pick "
                       "(sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp, 0.45)");
        std::string table = atlas_table(*atlas);  // its lines joined again where they wrap
        for (std::size_t at; (at = table.find("\n" + std::string(verdict_indent, ' '))) != std::string::npos;) {
            table.replace(at, 1 + verdict_indent, " ");
        }
        EXPECT_NE(table.find("one value:        gpr64_bsr_cpp (swept), 1.60 ±0.02; 0 gives varies; " + why), std::string::npos)
            << table;
        for (const DispatchLine& l : *lines) {
            if (l.lane_bits == 64 && l.level == "x86_64") {
                EXPECT_NE(l.why.find(why), std::string::npos) << l.why;
            }
        }
    }
}

// library/dispatch_table.h, which the library compiles, is what the
// command of docs/dispatch.md writes from the fleet of docs/records/:
// records added or the verdict changed, the table follows.
TEST(AtlasDispatch, TheRepositorysTableIsTheFleetsOfDocsRecords) {
    auto machines = load_fleet("bsr_atlas",
                               {"zen-5=" SOURCE_DIR "/docs/records/zen-5",
                                "golden-cove=" SOURCE_DIR "/docs/records/golden-cove"},
                               /*strict=*/false);
    ASSERT_TRUE(machines);
    std::string problem;
    // Decided in part: the Golden Cove's records are of a build without
    // some rows of today's (docs/dispatch.md says which).
    const auto fleet = make_fleet(std::move(*machines), /*partial=*/true, &problem);
    ASSERT_TRUE(fleet) << problem;
    const auto lines = dispatch_lines(*fleet, &problem);
    ASSERT_TRUE(lines) << problem;
    std::ifstream file(SOURCE_DIR "/library/dispatch_table.h");
    std::stringstream committed;
    committed << file.rdbuf();
    EXPECT_EQ(pick_lines(committed.str()), pick_lines(dispatch_header(*lines, dispatch_sources(*fleet))))
        << "regenerate library/dispatch_table.h as docs/dispatch.md says";
}

}  // namespace atlas_dispatch_test

namespace atlas_dispatch_test {

// A record that classed each call, where the batch pick at AVX-512 lost
// its lead while the core was shared: the table's comment names both, the
// pick at rest and the one while shared, and the line is the pick at rest.
TEST(AtlasDispatch, APickThatDiffersByStateIsNamedInTheComment) {
    auto [stats, exactness] = records_of({
        {"gpr_bsr_cpp", 1.0, 1.4, 0, 0, bsr_zero, false, 1.4},
        {"gpr64_bsr_cpp", 1.0, 1.6, 0, 0, bsr_zero, false, 1.6},
        {"sse_pshufb_pbsrb_cpp", 8.0, 6.0, 0, 0, 0, false, 6.0},
        {"sse_cvtdq2ps_pbsrw_cpp", 13.0, 2.6, 0, 0, -127, false, 2.6},
        {"avx2_cvtdq2ps_pbsrd_clampcare_cpp", 13.0, 4.3, 0, 0, -127, false, 4.3},
        {"avx512_vplzcntd_pbsrd_cpp", 4.0, 15.0, 0, 0, -1, false, 15.0},
        {"sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp", 27.0, 0.45, 0, 0, -95, false, 0.45},
    });
    stats.run.calls = CallsByState{900, 100};
    const auto shared = [](double median) {
        return StateSplit{.at_rest = {median, Interval{median, median}, 90},
                          .shared = {median, Interval{median * 0.99, median * 1.01}, 10}};
    };
    for (RowStats& row : stats.rows) row.by_state["array"] = shared(row.array);
    for (RowStats& row : stats.rows) {
        if (row.name == "avx512_vplzcntd_pbsrd_cpp") row.by_state["array"].shared = {3.9, Interval{3.8, 4.0}, 10};
    }
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    const auto lines = dispatch_lines(*atlas, &problem);
    ASSERT_TRUE(lines) << problem;
    const auto line = std::find_if(lines->begin(), lines->end(), [](const DispatchLine& l) {
        return l.lane_bits == 32 && l.level == "avx512";
    });
    ASSERT_NE(line, lines->end());
    EXPECT_EQ(line->row, "avx512_vplzcntd_pbsrd_cpp");
    EXPECT_EQ(line->why.rfind("avx512_vplzcntd_pbsrd_cpp, 15.00 ±0.15 lanes/cycle at rest; "
                              "while shared avx2_cvtdq2ps_pbsrd_clampcare_cpp, 4.30 ±0.04",
                              0),
              0U)
        << line->why;
    // The comment says it whole, however it wraps.
    const std::string header = dispatch_header(*lines, dispatch_sources(*atlas));
    EXPECT_NE(header.find("while shared"), std::string::npos) << header;
}

}  // namespace atlas_dispatch_test
