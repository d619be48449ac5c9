// The fleet's verdict over records of synthetic machines: the method that
// costs least where it is worst beats one best on most machines, a row
// whose records disagree is never picked, a level one machine lacks is
// decided by the others, ties are named, machines of one microarchitecture
// are told apart.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atlas_fixtures.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "programs/bsr_atlas/fleet.h"
#include "programs/bsr_atlas/fleet_report.h"

namespace {

MachineRecords machine(const char* name, const char* microarchitecture, const std::vector<Timed>& rows,
                       Features runs = every_level()) {
    auto [stats, exactness] = records_of(rows, runs);
    stats.machine.microarchitecture = exactness.machine.microarchitecture = microarchitecture;
    stats.machine.brand = exactness.machine.brand = std::string("a ") + microarchitecture + " processor";
    return {name, std::string(microarchitecture) + ".json", stats, exactness};
}

std::unique_ptr<const Fleet> fleet_of(std::vector<MachineRecords> machines) {
    std::string problem;
    auto fleet = make_fleet(std::move(machines), false, &problem);
    EXPECT_TRUE(fleet) << problem;
    return fleet;
}

const FleetVerdict& at(const Fleet& fleet, const char* level, unsigned lane_bits = 32) {
    for (const FleetVerdict& v : fleet.verdict) {
        if (!v.level->scalar && std::string(v.level->name) == level && v.lane_bits == lane_bits) return v;
    }
    ADD_FAILURE() << level;
    return fleet.verdict.front();
}

std::string pick_of(const FleetPick& p) { return p.pick() == nullptr ? "none" : p.pick()->row; }

constexpr const char* pshufb = "avx2_pshufb_pbsrd";
constexpr const char* clamp = "avx2_cvtdq2ps_pbsrd_clampcare";

// Best on two machines and 3x their best on the third loses to a method
// within 1.2x of the best everywhere; the two machines' own pick is named
// beside it with how much faster it is there.
TEST(Fleet, TheMethodThatCostsLeastWhereItIsWorst) {
    const auto fleet = fleet_of({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}}),
                                 machine("", "Golden Cove", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}}),
                                 machine("", "Zen 3", {{pshufb, 9.0, 8, 0, 0, 0}, {clamp, 3.0, 6, 0, 0, -127}})});
    const FleetPick& latency = at(*fleet, "AVX2").latency;
    ASSERT_EQ(pick_of(latency), clamp);
    EXPECT_NEAR(latency.pick()->worst().ratio, 3.5 / 3.0, 1e-9);
    EXPECT_EQ(latency.pick()->worst().machine->name, "Zen 5");
    EXPECT_TRUE(latency.ties.empty());
    ASSERT_EQ(latency.own.size(), 2u);
    for (const OwnPick& own : latency.own) {
        EXPECT_EQ(own.method->name, pshufb);
        EXPECT_NEAR(own.faster_by, 3.5 / 3.0, 1e-9);
    }
    const std::string table = fleet_table(*fleet);
    EXPECT_NE(table.find("Zen 5 alone: avx2_pshufb_pbsrd, 1.17x faster there"), std::string::npos) << table;
    EXPECT_LE(widest_line(table), output_columns);
}

// The fleet names its pick as a machine names its own: of the method's
// rows that tie with it, the widest register's, unless a narrower row is
// measurably better on some machine.
TEST(Fleet, APickIsNamedByItsWidestRegisterUnlessANarrowerIsBetterSomewhere) {
    const auto rows_at = [](double zmm_net) {
        return std::vector<Timed>{{"sse_vplzcntd_pbsrd", 4.0, 5, 0, 0, -1},
                                            {"avx2_vplzcntd_pbsrd", 4.0, 10, 0, 0, -1},
                                            {"avx512_vplzcntd_pbsrd", zmm_net, 20, 0, 0, -1}};
    };
    const auto even = fleet_of({machine("", "Zen 5", rows_at(4.0)), machine("", "Golden Cove", rows_at(4.02))});
    EXPECT_EQ(pick_of(at(*even, "AVX-512").latency), "avx512_vplzcntd_pbsrd");
    const auto slow_zmm = fleet_of({machine("", "Zen 5", rows_at(4.0)), machine("", "Golden Cove", rows_at(4.4))});
    const FleetPick& latency = at(*slow_zmm, "AVX-512").latency;
    EXPECT_EQ(pick_of(latency), "avx2_vplzcntd_pbsrd");
    EXPECT_NE(std::find(latency.same_method.begin(), latency.same_method.end(), "sse_vplzcntd_pbsrd"),
              latency.same_method.end());
}

// A method beside the levels (GFNI) that a machine's own verdict names is
// shown with that machine, in every format: the fleet ships no such
// method, and a machine without GFNI names none.
TEST(Fleet, WhatAMachineNamesBesideTheLevelIsShownWithIt) {
    const std::vector<Timed> rows = {{"avx512_pshufb_pbsrb", 8.0, 22.5, 0, 0, 0, false, 22.5},
                                     {"avx512_gfni_pbsrb_cpp", 10.2, 26.0, 0, 0, 0, false, 26.0}};
    const auto fleet = fleet_of({machine("", "Zen 5", rows, every_level() | feature::gfni),
                                 machine("", "Skylake-X", {rows.front()}, every_level())});
    const FleetVerdict& bytes = at(*fleet, "AVX-512", 8);
    EXPECT_EQ(pick_of(bytes.batch), "avx512_pshufb_pbsrb");
    ASSERT_EQ(bytes.batch_beside.size(), 1u);
    EXPECT_EQ(bytes.batch_beside[0].machine->name, "Zen 5");
    EXPECT_EQ(bytes.batch_beside[0].method->name, "avx512_gfni_pbsrb_cpp");
    EXPECT_NEAR(*bytes.batch_beside[0].gain, 26.0 / 22.5, 1e-9);
    const std::string line = "with GFNI on Zen 5: avx512_gfni_pbsrb_cpp, 1.16x its pick there";
    const std::string table = fleet_table(*fleet);
    EXPECT_NE(table.find(line + ", for code that also tests for GFNI"), std::string::npos) << table;
    EXPECT_LE(widest_line(table), output_columns);
    EXPECT_NE(fleet_markdown(*fleet).find(line), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(fleet_json_text(*fleet));
    bool found = false;
    for (const nlohmann::json& v : json["verdict"]) {
        if (v["level"] != "AVX-512" || v["lane_bits"] != 8) continue;
        ASSERT_EQ(v["most_lanes_per_cycle_beside"].size(), 1u);
        EXPECT_EQ(v["most_lanes_per_cycle_beside"][0]["row"], "avx512_gfni_pbsrb_cpp");
        EXPECT_EQ(v["most_lanes_per_cycle_beside"][0]["needs"], "GFNI");
        found = true;
    }
    EXPECT_TRUE(found);
}

// Exact on two machines and wrong on the third: the records disagree, so
// the row is named with both machines and never picked, fastest as it is.
TEST(Fleet, ARowWrongOnOneMachineIsNamedAndNeverPicked) {
    const auto fleet = fleet_of({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}}),
                                 machine("", "Golden Cove", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}}),
                                 machine("", "Zen 3", {{pshufb, 3.0, 8, 12, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}})});
    ASSERT_EQ(fleet->disagreements.size(), 2u);  // Zen 5 | Zen 3, Golden Cove | Zen 3
    EXPECT_EQ(fleet->disagreements[0].row, pshufb);
    EXPECT_EQ(fleet->disagreements[0].second->name, "Zen 3");
    EXPECT_EQ(fleet->disagreements[0].what, "wrong 0 | 12");
    for (const FleetVerdict& v : fleet->verdict) {
        EXPECT_NE(pick_of(v.latency), pshufb) << v.level->name;
        EXPECT_NE(pick_of(v.batch), pshufb) << v.level->name;
    }
    EXPECT_EQ(pick_of(at(*fleet, "AVX2").latency), clamp);
    const std::string table = fleet_table(*fleet);
    EXPECT_NE(table.find("!! avx2_pshufb_pbsrd: Zen 5 | Zen 3: wrong 0 | 12"), std::string::npos) << table;
}

// A level that one machine lacks is decided by those that run it, and
// says which does not.
TEST(Fleet, ALevelOneMachineLacksIsDecidedByTheOthers) {
    constexpr const char* lz = "avx512_vplzcntd_pbsrd";
    const Features without_avx512 = every_level() & ~(feature::avx512f | feature::avx512cd | feature::avx512vl |
                                                      feature::avx512bw | feature::avx512dq);
    const auto fleet = fleet_of({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}, {lz, 2.0, 16, 0, 0, -1}}),
                                 machine("", "Zen 2", {{pshufb, 4.0, 8, 0, 0, 0}}, without_avx512)});
    const FleetVerdict& v = at(*fleet, "AVX-512");
    ASSERT_EQ(v.running.size(), 1u);
    EXPECT_EQ(v.running[0]->name, "Zen 5");
    ASSERT_EQ(v.lacking.size(), 1u);
    EXPECT_EQ(v.lacking[0]->name, "Zen 2");
    EXPECT_EQ(pick_of(v.latency), lz);
    EXPECT_EQ(pick_of(at(*fleet, "AVX2").latency), pshufb);
    EXPECT_NE(fleet_table(*fleet).find("vectors, AVX-512 (Zen 5; not Zen 2):"), std::string::npos);
}

// Worst ratios whose intervals overlap cannot be told apart: a tie.
TEST(Fleet, RowsTheFiguresCannotTellApartTie) {
    const auto fleet = fleet_of({machine("", "Zen 5", {{pshufb, 3.00, 8, 0, 0, 0}, {clamp, 3.02, 6, 0, 0, -127}}),
                                 machine("", "Golden Cove", {{pshufb, 3.02, 8, 0, 0, 0}, {clamp, 3.00, 6, 0, 0, -127}})});
    const FleetPick& latency = at(*fleet, "AVX2").latency;
    EXPECT_EQ(latency.ties.size(), 1u);
    EXPECT_TRUE(latency.own.empty());  // each machine's own pick ties with the fleet's there
}

// Two machines of one microarchitecture, unnamed: told apart by number;
// named the same on the command line: refused. The records of one run
// given twice, by any names, are one machine counted twice: refused.
TEST(Fleet, MachinesOfOneMicroarchitectureAreToldApartAndOneMachineCountsOnce) {
    MachineRecords other = machine("", "Zen 5", {{pshufb, 3.1, 8, 0, 0, 0}});
    other.stats.run.date = other.exactness.date = "2026-12-15T08:00:00Z";
    const auto fleet = fleet_of({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}}), other});
    EXPECT_EQ(fleet->machines[0].name, "Zen 5");
    EXPECT_EQ(fleet->machines[1].name, "Zen 5 #2");
    std::string problem;
    other.name = "zen";
    EXPECT_FALSE(make_fleet({machine("zen", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}}), std::move(other)}, false, &problem));
    EXPECT_NE(problem.find("two machines are named zen"), std::string::npos) << problem;
    EXPECT_FALSE(make_fleet({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}})}, false, &problem));
    for (const char* second : {"", "again"}) {
        EXPECT_FALSE(make_fleet({machine("", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}}),
                                 machine(second, "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}})},
                                false, &problem));
        EXPECT_NE(problem.find("are the records of one run, timed 2026-12-14T12:00:00Z: the same machine given twice; "
                               "give each machine once"),
                  std::string::npos)
            << problem;
    }
}

// A row one machine never measured is "not measured there", never "cannot
// run there": the cell names the machine and its rows and picks nothing
// (the pick had been the best of the rest at 3.3x); --fleet-partial decides
// among the rows every machine measured and says so. A machine whose
// records were narrowed to a level below is named the same way, and with
// --fleet-partial left out of the cell.
TEST(Fleet, ACellSomeMachineDidNotMeasureIsDecidedOnlyWhenToldTo) {
    const Timed lzcnt{"avx512_vplzcntd_pbsrd", 4.0, 15, 0, 0, -1};
    const Timed clamp_row{clamp, 13.3, 4.3, 0, 0, -127};
    struct Case {
        const char* what;
        bool lacks_row, narrowed, partial;
        const char* pick;
        const char* said;  // in the text report's cell
    };
    for (const Case& c : {Case{"both measured it", false, false, false, lzcnt.name, "the best on every machine"},
                          Case{"a row not measured", true, false, false, "none", "not measured on part: " "avx512_vplzcntd_pbsrd"},
                          Case{"a row not measured, partial", true, false, true, clamp,
                               "PARTIAL (--fleet-partial): decided from what every machine left measured"},
                          Case{"a level not measured", true, true, false, "none",
                               "part did not measure this level (its records cover every lane width at AVX2)"},
                          Case{"a level not measured, partial", true, true, true, lzcnt.name,
                               "part did not measure this level"}}) {
        SCOPED_TRACE(c.what);
        MachineRecords part = c.lacks_row ? machine("part", "Zen 5", {clamp_row}) : machine("part", "Zen 5", {lzcnt, clamp_row});
        if (c.narrowed) part.stats.coverage.levels = part.exactness.coverage.levels = {"AVX2"};
        part.stats.run.date = part.exactness.date = "2026-12-15T08:00:00Z";  // another machine's run
        std::string problem;
        const auto fleet = make_fleet({machine("full", "Zen 5", {lzcnt, clamp_row}), part}, c.partial, &problem);
        ASSERT_TRUE(fleet) << problem;
        const FleetVerdict& v = at(*fleet, "AVX-512");
        EXPECT_EQ(pick_of(v.latency), c.pick);
        EXPECT_EQ(v.not_measured.size(), c.narrowed ? 1u : 0u);
        const std::string text = fleet_report(*fleet, OutputFormat::table, AtlasView{{32}, {"AVX-512"}});
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        // Every format says what is missing, none picks behind its back.
        for (const OutputFormat format : {OutputFormat::markdown, OutputFormat::json}) {
            const std::string other = fleet_report(*fleet, format, AtlasView{{32}, {"AVX-512"}});
            if (c.lacks_row) {
                EXPECT_NE(other.find(c.narrowed ? "part" : "avx512_vplzcntd_pbsrd"), std::string::npos);
            }
        }
    }
}

// A record cut short or changed after it was written is marked in the
// fleet's list of machines in every format, and --strict refuses it as it
// loads: a machine edited with care (rounds and headline alike) no longer
// moves the verdict with one line on standard error.
TEST(Fleet, ARecordCutShortOrChangedIsMarkedEverywhereAndRefusedWhenStrict) {
    MachineRecords cut = machine("cut", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}});
    cut.stats.run.interrupted = true;
    cut.stats.run.rounds = 35;
    cut.stats.run.repeat = 101;
    MachineRecords edited = machine("edited", "Golden Cove", {{pshufb, 3.0, 8, 0, 0, 0}});
    edited.stats.changed = "changed after it was written (its content does not match its digest)";
    for (MachineRecords* m : {&cut, &edited}) m->stats.rows[0].ticks = {1.0, 1.5, 2.0};
    std::string problem;
    const auto fleet = make_fleet({cut, edited}, false, &problem);
    ASSERT_TRUE(fleet) << problem;
    for (const OutputFormat format : {OutputFormat::table, OutputFormat::markdown, OutputFormat::json, OutputFormat::svg}) {
        const std::string report = fleet_report(*fleet, format, {});
        EXPECT_NE(report.find("35 of 101 rounds"), std::string::npos) << static_cast<int>(format);
        EXPECT_NE(report.find("changed after it was written"), std::string::npos) << static_cast<int>(format);
    }
    // Written to files and loaded as --fleet loads them.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bsr_fleet_strict_test";
    std::filesystem::remove_all(dir);
    for (const MachineRecords* m : {&cut, &edited}) {
        std::filesystem::create_directories(dir / m->name);
        std::ofstream(dir / m->name / "stats.json") << stats_json_text(m->stats);
        std::ofstream(dir / m->name / "exactness.json") << exactness_json_text(m->exactness);
    }
    std::string text;
    {
        std::ifstream in(dir / "edited" / "stats.json");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(text.find("\"digest\": \"none: changed"), std::string::npos) << "a copy vouches for no content";
    const std::vector<std::string> cut_only{"cut=" + (dir / "cut").string(), "other=" + (dir / "cut").string()};
    EXPECT_TRUE(load_fleet("bsr_atlas", cut_only, false));
    EXPECT_FALSE(load_fleet("bsr_atlas", cut_only, true));
    const std::vector<std::string> edited_only{"a=" + (dir / "edited").string(), "b=" + (dir / "edited").string()};
    EXPECT_TRUE(load_fleet("bsr_atlas", edited_only, false));
    EXPECT_FALSE(load_fleet("bsr_atlas", edited_only, true));
    std::filesystem::remove_all(dir);
}

// The records of every machine the team has run on, kept in docs/records/
// (each folder named for its machine), read back as --fleet reads them:
// they load, agree on what every row gets wrong, and give a pick at every
// level of 32-bit lanes that each of them runs.
TEST(Fleet, TheRecordsInTheRepositoryGiveAVerdict) {
    std::vector<std::string> arguments;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/docs/records")) {
        if (entry.is_directory()) arguments.push_back(entry.path().filename().string() + "=" + entry.path().string());
    }
    ASSERT_GE(arguments.size(), 2u);
    auto machines = load_fleet("bsr_atlas", arguments, /*strict=*/false);
    ASSERT_TRUE(machines);
    const auto fleet = fleet_of(std::move(*machines));
    ASSERT_TRUE(fleet);
    for (const Disagreement& d : fleet->disagreements) ADD_FAILURE() << d.row << ": " << d.what;
    for (const char* level : {"x86-64", "SSSE3", "SSE4.1", "AVX2", "AVX-512"}) {
        const FleetVerdict& v = at(*fleet, level);
        if (!v.lacking.empty()) continue;
        EXPECT_NE(pick_of(v.latency), "none") << level;
        EXPECT_NE(pick_of(v.batch), "none") << level;
    }
}

}  // namespace

namespace {

// A fleet's pick tried in one lane only on a machine (its records were
// made so) says so under the pick: nothing shown as proved that is not.
TEST(Fleet, APickTriedInOneLaneOnAMachineSaysSo) {
    MachineRecords older = machine("older", "Golden Cove", {{pshufb, 3.0, 8, 0, 0, 0}});
    for (RowReport& r : older.exactness.rows) r.check.every_lane = false;
    const auto fleet = fleet_of({machine("newer", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}}), older});
    const std::string text = fleet_report(*fleet, OutputFormat::table, AtlasView{{32}, {"AVX2"}});
    EXPECT_NE(text.find("tried in one lane of its register only on older (records made so"), std::string::npos) << text;
    EXPECT_EQ(text.find("only on newer"), std::string::npos) << text;
}

// Each machine's figures are those of its core at rest; a candidate whose
// figure on one machine was not seen at rest is named under the pick, and
// a machine whose records kept no states says so.
TEST(Fleet, FiguresNotSeenAtRestAndRecordsWithoutStatesAreSaid) {
    MachineRecords zen = machine("zen", "Zen 5", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}});
    zen.stats.run.calls = CallsByState{10, 90};
    for (RowStats& row : zen.stats.rows) {
        row.by_state["net"] = StateSplit{.at_rest = {}, .shared = {row.net, Interval{row.net, row.net}, 90}, .seen_at_rest = false};
    }
    const auto fleet = fleet_of({zen, machine("cove", "Golden Cove", {{pshufb, 3.0, 8, 0, 0, 0}, {clamp, 3.5, 6, 0, 0, -127}})});
    const std::string text = fleet_table(*fleet, {});
    EXPECT_NE(text.find("not seen at rest on zen, its shared state's figure: avx2_pshufb_pbsrd, avx2_cvtdq2ps_pbsrd_clampcare"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("state: states not kept"), std::string::npos) << text;
}

}  // namespace
