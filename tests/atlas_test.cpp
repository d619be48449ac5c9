// bsr_atlas: the verdict drawn from records, and the chart as a browser
// reads it. The fixture records are of a Haswell: AVX2 and LZCNT, no
// AVX-512; its fastest vector method with the most lanes per cycle is wrong
// from 2^24 + 1 on, and none of its exact vector methods runs on baseline
// x86-64.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atlas.h"
#include "atlas_chart.h"
#include "atlas_report.h"
#include "record.h"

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
    std::vector<const tinyxml2::XMLElement*> labels, axes;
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
        }
        if (cls == "label") chart->labels.push_back(e);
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

// With 40 methods, some of them crowded together, no label overlaps
// another and each stays on the page: read at the chart's font metrics.
TEST(AtlasChart, FortyMethodsStayReadable) {
    StatsRecord stats = haswell_stats();
    ExactnessRecord exactness = haswell_exactness();
    stats.rows.clear();
    exactness.rows.clear();
    for (int i = 0; i < 40; ++i) {
        RowStats s;
        s.name = (i % 3 == 0 ? "sse_method_number_" : i % 3 == 1 ? "avx2_method_" : "gpr_m") +
                 std::to_string(i);
        s.measured = s.throughput_measured = true;
        // A crowd of twelve near net 9 and 4 lanes per cycle, the rest spread.
        const bool crowd = i < 12;
        s.net = crowd ? 9.0 + 0.05 * i : 0.5 * i;
        s.cycles = s.net + 1;
        s.tput = crowd ? 1.0 + 0.01 * i : 0.2 + 0.1 * i;
        s.lanes_per_cycle = 4 / s.tput;
        stats.rows.push_back(s);
        RowReport r{s.name};
        r.check.zero_checked = true;
        r.check.wrong.below_2_31 = static_cast<std::uint64_t>(i % 2);
        exactness.rows.push_back(r);
    }
    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    const auto chart = parse_chart(atlas_svg(*atlas));
    ASSERT_EQ(chart->markers.size(), 40u);
    ASSERT_EQ(chart->labels.size(), 40u);
    constexpr double char_width = 6.6, height = 11;  // 11-pixel type
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const tinyxml2::XMLElement* label : chart->labels) {
        const double x = label->DoubleAttribute("x"), y = label->DoubleAttribute("y");
        const double w = char_width * static_cast<double>(std::string(label->GetText()).size());
        boxes.push_back({x, y - height + 2, x + w, y + 2});
        EXPECT_GE(x, 0) << label->GetText();
        EXPECT_LE(x + w, 1250) << label->GetText();
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << chart->labels[i]->GetText() << " and " << chart->labels[j]->GetText();
        }
    }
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
    EXPECT_NE(md.find("| vectors, AVX2 | `avx2_cvtdq2ps_pbsrd_clampcare` (0 gives -127) | 9.05 ±0.10 | "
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
    EXPECT_EQ(j["verdict"][5]["most_lanes_per_cycle"],
              (nlohmann::json{{"method", "avx2_cvtdq2ps_pbsrd_clampcare"}, {"ties", {"avx2_pshufb_pbsrd"}}}));
}

}  // namespace
