// What a report says beside the figures it draws from records, in every
// format: the caveats known of them (the whole record's, a bank's, a
// row's), a run cut short or a record changed, and a latency pick whose
// rows' net~ was withheld, which is ranked by cycles~ and never drawn off
// the chart's axis.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "atlas_fixtures.h"
#include "driver/records/coverage.h"
#include "programs/bsr_atlas/atlas.h"
#include "programs/bsr_atlas/atlas_chart.h"
#include "programs/bsr_atlas/atlas_report.h"
#include "programs/bsr_atlas/fleet.h"
#include "programs/bsr_atlas/fleet_report.h"

namespace {

std::unique_ptr<const Atlas> atlas_of(std::pair<StatsRecord, ExactnessRecord> records) {
    std::string problem;
    auto atlas = make_atlas(std::move(records.first), std::move(records.second), &problem);
    EXPECT_TRUE(atlas) << problem;
    return atlas;
}

std::string report(const Atlas& atlas, OutputFormat format) {
    switch (format) {
        case OutputFormat::markdown: return atlas_markdown(atlas);
        case OutputFormat::json: return atlas_json_text(atlas);
        case OutputFormat::svg: return atlas_svg(atlas);
        default: return atlas_table(atlas);
    }
}

constexpr OutputFormat every_format[] = {OutputFormat::table, OutputFormat::markdown, OutputFormat::json,
                                         OutputFormat::svg};

TEST(Caveat, ItsScopeIsTheRecordABankOfRegistersOrARow) {
    struct Case {
        const char* given;
        const char* scope;
        const char* text;
    };
    for (const Case& c : {Case{"made by an older build", "record", "made by an older build"},
                          Case{"xmm: net~ 0.67 low", "xmm", "net~ 0.67 low"},
                          Case{"gpr64_bsr_cpp: 0 gives 8", "gpr64_bsr_cpp", "0 gives 8"},
                          Case{"record: all of it", "record", "all of it"},
                          Case{"Note: a colon in the text", "record", "Note: a colon in the text"}}) {
        std::string problem;
        const std::optional<Caveat> caveat = parse_caveat(c.given, &problem);
        ASSERT_TRUE(caveat) << c.given << ": " << problem;
        EXPECT_EQ(caveat->scope, c.scope);
        EXPECT_EQ(caveat->text, c.text);
    }
    std::string problem;
    EXPECT_FALSE(parse_caveat("  ", &problem));
    EXPECT_FALSE(parse_caveat("xmm: ", &problem));
}

// Caveats of each scope in every format of the atlas: the record's over
// everything, a bank's and a row's marking the rows they cover, a pick's
// under it.
TEST(Caveat, TravelsWithTheFiguresIntoEveryFormat) {
    auto records = records_of({{"sse_cvtdq2ps_pbsrd_clampcare", 13.3, 2.2, 0, 0, -127},
                               {"avx2_cvtdq2ps_pbsrd_clampcare", 13.4, 4.3, 0, 0, -127},
                               {"gpr_bsr", 1.0, 1.5, 0, 0, std::nullopt}});
    records.first.caveats = {{"record", "made by an older build"}, {"xmm", "net~ reads 0.67 low"},
                             {"gpr_bsr", "0 gives 8 in one check"}};
    const auto atlas = atlas_of(records);
    for (const OutputFormat format : every_format) {
        const std::string text = report(*atlas, format);
        SCOPED_TRACE(static_cast<int>(format));
        for (const char* said : {"made by an older build", "net~ reads 0.67 low", "0 gives 8 in one check"}) {
            EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
        }
    }
    const std::string table = atlas_table(*atlas);
    EXPECT_NE(table.find("sse_cvtdq2ps_pbsrd_clampcare!"), std::string::npos) << table;
    EXPECT_EQ(table.find("avx2_cvtdq2ps_pbsrd_clampcare!"), std::string::npos) << "a ymm row is no xmm row";
    EXPECT_NE(table.find("caveat: gpr_bsr: 0 gives 8 in one check"), std::string::npos) << "under the pick";
    const nlohmann::json json = nlohmann::json::parse(atlas_json_text(*atlas));
    EXPECT_EQ(json["caveats"].size(), 3u);
    for (const nlohmann::json& m : json["methods"]) {
        EXPECT_EQ(m.contains("caveats"), m["row"] != "avx2_cvtdq2ps_pbsrd_clampcare") << m["row"];
    }
}

// Every number an SVG carries in an attribute, finite.
void expect_finite_numbers(const tinyxml2::XMLElement* e) {
    for (; e != nullptr; e = e->NextSiblingElement()) {
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string value = a->Value();
            EXPECT_EQ(value.find("nan"), std::string::npos) << e->Name() << " " << a->Name();
            EXPECT_EQ(value.find("inf"), std::string::npos) << e->Name() << " " << a->Name();
            char* end = nullptr;
            const double number = std::strtod(value.c_str(), &end);
            if (end != value.c_str()) {
                EXPECT_TRUE(std::isfinite(number)) << e->Name() << " " << a->Name();
            }
        }
        expect_finite_numbers(e->FirstChildElement());
    }
}

// A domain's baseline off a whole number withholds its rows' net~: the
// latency pick is then ranked by cycles~ and says so, never named with "-";
// no format writes NaN, and the chart leaves the rows off its axis and
// names them under it.
TEST(WithheldNet, ThePickIsRankedByCyclesAndNothingWritesNaN) {
    auto records = records_of({{"gpr64_bsr", 1.0, 0.5, 0, 0, std::nullopt}, {"gpr64_lzcnt", 2.0, 0.5, 0, 0, 63},
                               {"sse_cvtdq2ps_pbsrd_clampcare", 13.3, 2.2, 0, 0, -127}});
    for (RowStats& row : records.first.rows) {
        if (row.name.rfind("gpr64_", 0) != 0) continue;
        row.net = std::nan("");
        row.net_ci.reset();
        row.net_withheld = "gpr64_nothing reads 1.02 cycles, 2% from a whole number";
    }
    const auto atlas = atlas_of(records);
    for (const LevelVerdict& v : atlas->verdict) {
        if (v.lane_bits != 64 || !v.level->scalar) continue;
        ASSERT_NE(v.latency.method, nullptr);
        EXPECT_TRUE(v.latency.by_cycles);
        EXPECT_EQ(v.latency.method->name, "gpr64_bsr");
    }
    for (const OutputFormat format : every_format) {
        const std::string text = report(*atlas, format);
        EXPECT_EQ(text.find("nan"), std::string::npos) << static_cast<int>(format);
        if (format == OutputFormat::table) {
            EXPECT_NE(text.find("gpr64_bsr 3.00 cycles~"), std::string::npos) << text;
            EXPECT_NE(text.find("ranked by cycles~ (with the feedback addition): net~ withheld: gpr64_nothing reads"),
                      std::string::npos);
            EXPECT_EQ(text.find("gpr64_bsr (swept), -"), std::string::npos);
        }
    }
    tinyxml2::XMLDocument doc;
    const std::string svg = atlas_svg(*atlas);
    ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    expect_finite_numbers(doc.RootElement());
    EXPECT_NE(svg.find("not drawn (no net~ or lanes per cycle): gpr64_bsr, gpr64_lzcnt"), std::string::npos);
}

}  // namespace
