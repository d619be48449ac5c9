// Every text output of every tool fits a terminal of 120 columns with the
// registry's longest row names, the widest figures and the longest notes a
// record can hold: records of every row, each with its figures at their
// widest, read by each table, comparison, atlas and fleet; and records
// whose picks are the longest names, marked and decided in part.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "atlas_fixtures.h"
#include "driver/platform/cpu.h"
#include "driver/platform/text.h"
#include "driver/registry/row_list.h"
#include "driver/registry/run_table.h"
#include "programs/bsr_atlas/atlas.h"
#include "programs/bsr_atlas/atlas_options.h"
#include "programs/bsr_atlas/atlas_report.h"
#include "programs/bsr_atlas/atlas_sources.h"
#include "programs/bsr_atlas/fleet.h"
#include "programs/bsr_atlas/fleet_report.h"
#include "programs/bsr_exactness/exactness_compare.h"
#include "programs/bsr_exactness/exactness_options.h"
#include "programs/bsr_exactness/exactness_report.h"
#include "programs/bsr_latency_stats/stats_compare.h"
#include "programs/bsr_latency_stats/stats_options.h"
#include "programs/bsr_latency_stats/stats_report.h"

namespace {

Machine widest_machine(const char* microarchitecture) {
    Machine m;
    m.vendor = "GenuineIntel";
    m.brand = "Intel(R) Xeon(R) Platinum 8480+ Processor with a long brand string";
    m.microarchitecture = microarchitecture;
    m.family = 6;
    m.model = 143;
    m.stepping = 8;
    m.microcode = "0x2b000590";
    m.hypervisor = true;
    m.logical_processors = 224;
    m.os = "Linux 6.18.44-fc-v1607-a-long-release-name";
    m.compiler = "GCC 12.2.0";
    m.runs = with_implied(feature::avx512f | feature::avx512cd | feature::avx512vl | feature::avx512bw |
                          feature::avx512dq | feature::lzcnt | feature::gfni | feature::avx512bitalg);
    return m;
}

// Every whole bit scan and baseline of the registry, timed with figures
// of three digits and intervals, the notes of a shared and throttled run.
StatsRecord widest_stats(const char* microarchitecture) {
    StatsRecord record;
    record.version = "1.0.0";
    record.machine = widest_machine(microarchitecture);
    record.run.date = "2026-12-14T12:00:00Z";
    record.run.repeat = 101;
    record.run.rounds = 202;
    record.run.calls = CallsByState{1001, 123456};
    record.run.tsc_ghz = 2.6;
    record.run.clock_disagreement = 0.048;
    record.run.clock_disagreement_after_wide = 0.05;
    record.run.not_whole = {{"sse_nothing", 1.67}, {"the ADD clock chain", 1.06, true}};
    for (const Row& row : every_row()) {
        RowStats s;
        static_cast<RowFacts&>(s) = facts_of(row);
        s.measured = s.throughput_measured = s.array_measured = true;
        s.ticks = {100.123, 200.456, 300.789};
        s.cycles = s.net = s.tput = 123.45;
        s.cycles_ci = s.net_ci = s.tput_ci = Interval{100.01, 150.99};
        s.lanes_per_cycle = s.array = 64.25;
        s.array_ci = Interval{60.01, 70.99};
        s.clock_ratio = 1.063;
        s.clock_ratio_ci = Interval{1.061, 1.065};
        s.proved = false;
        // Moved with the state, and not seen at rest.
        s.by_state["cycles"] = StateSplit{.at_rest = {1234.56, Interval{1200.01, 1300.99}, 5},
                                          .shared = {1001.25, Interval{990.51, 1010.99}, 197},
                                          .seen_at_rest = false};
        s.net_withheld = "sse_nothing reads 1.67 cycles, 67% from a whole number";
        record.rows.push_back(s);
    }
    return record;
}

// Every row checked, wrong at its most, the first wrong input of the
// widest lanes; one not checked and one crashed, with their reasons.
ExactnessRecord widest_exactness(const char* microarchitecture) {
    ExactnessRecord record;
    record.version = "1.0.0";
    record.machine = widest_machine(microarchitecture);
    record.date = "2026-12-14T12:00:00Z";
    record.threads = 224;
    record.seconds = 12345.6;
    record.cpu_seconds = 234567.8;
    bool odd = false;
    for (const Row& row : every_row()) {
        if (!row.whole_scan()) continue;
        RowReport r;
        static_cast<RowFacts&>(r) = facts_of(row);
        r.check.wrong = {2147483775, 2147483648};
        // Wrong in every lane but one, each named; and an earlier check's
        // fault, swept.
        r.check.first = WrongInput{0x003FFFFFFFFFFFFF, -1023, all_lanes(lanes_in_register(r)) & ~1ULL};
        r.check.zero_checked = true;
        r.check.zero = -1023;
        r.check.swept = row.lane_bits == 64 ? 261095424 : 0;
        r.from_cache = odd = !odd;
        r.checked_on = record.date;
        if (odd) r.earlier_faults = {{{0xFFFFFFFFFFFFFFFF, -1023, r.check.first->lanes}, true, {0, 0x100000000}, true,
                                      record.date}};
        record.rows.push_back(r);
    }
    record.rows[1].check.not_checked =
        "no canary proves the shape that checking it runs (a bank of 512-bit registers, 8-bit lanes, compiled): "
        "declare it with BSR_METHOD as its lanes are, or report it";
    record.rows[2].check.crashed = Crash{"SIGSEGV", {0x12340000, 0x12380000}};
    return record;
}

// The same records of a machine that runs every level, with every row
// exact and the better the longer its name, so that every pick is one of
// the longest names, each marked by a caveat on its bank of registers.
std::pair<StatsRecord, ExactnessRecord> longest_names_picked(const char* microarchitecture) {
    StatsRecord stats = widest_stats(microarchitecture);
    stats.machine.runs = every_level();
    for (RowStats& s : stats.rows) {
        const double length = static_cast<double>(s.name.size());
        s.cycles = s.net = s.tput = 100 - length;
        s.cycles_ci = s.net_ci = s.tput_ci = Interval{s.net - 0.05, s.net + 0.05};
        s.lanes_per_cycle = s.array = length;
        s.array_ci = Interval{length - 0.05, length + 0.05};
        s.by_state.clear();
        s.net_withheld.clear();
        s.proved = true;
    }
    for (const CaveatBank& bank : caveat_banks) stats.caveats.push_back({bank.name, "a caveat of the whole bank"});
    ExactnessRecord exactness = widest_exactness(microarchitecture);
    exactness.machine.runs = every_level();
    for (RowReport& r : exactness.rows) {
        r.check = RowCheck{.wrong = {}, .zero_checked = true, .zero = -1023, .swept = r.check.swept, .every_lane = true};
        r.earlier_faults.clear();
    }
    return {stats, exactness};
}

// The records less the longest row of each lane width: a machine that did
// not measure a candidate, whose cells --fleet-partial decides without it.
MachineRecords without_longest_rows(std::string source, StatsRecord stats, ExactnessRecord exactness) {
    std::map<unsigned, std::string> longest;
    for (const RowReport& r : exactness.rows) {
        if (r.name.size() > longest[r.lane_bits].size()) longest[r.lane_bits] = r.name;
    }
    const auto dropped = [&](const RowFacts& row) { return longest[row.lane_bits] == row.name; };
    std::erase_if(stats.rows, dropped);
    std::erase_if(exactness.rows, dropped);
    return {"", std::move(source), std::move(stats), std::move(exactness)};
}

void expect_fits(const std::string& what, const std::string& text) {
    EXPECT_LE(widest_line(text), output_columns) << what << ":\n" << text;
}

TEST(OutputWidth, EveryTextOutputFitsInItsColumns) {
    const StatsRecord stats = widest_stats("Sapphire Rapids");
    const ExactnessRecord exactness = widest_exactness("Sapphire Rapids");
    expect_fits("bsr_latency_stats", format_stats(stats, OutputFormat::table));
    expect_fits("bsr_latency_stats --compare, one machine", format_comparison(stats, stats, OutputFormat::table));
    StatsRecord other = widest_stats("Zen 5");
    other.machine.brand = "AMD EPYC 9B45 128-Core Processor, another long brand";
    expect_fits("bsr_latency_stats --compare, two machines", format_comparison(stats, other, OutputFormat::table));
    expect_fits("bsr_exactness", format_exactness(exactness, OutputFormat::table));
    expect_fits("bsr_exactness --compare", format_exactness_comparison(exactness, exactness, OutputFormat::table));
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) rows.push_back(&row);
    expect_fits("--list", format_row_list(rows, CpuFeatures{feature::sse2}));
    expect_fits("bsr_latency_stats --help", stats_help());
    expect_fits("bsr_exactness --help", exactness_help());
    expect_fits("bsr_atlas --help", atlas_help());

    std::string problem;
    const auto atlas = make_atlas(stats, exactness, &problem);
    ASSERT_TRUE(atlas) << problem;
    expect_fits("bsr_atlas", atlas_table(*atlas));
    const auto fleet = make_fleet({MachineRecords{"", "a/very/long/path/to/the/records/of/sapphire-rapids", stats, exactness},
                                   MachineRecords{"", "b/zen-5", widest_stats("Zen 5"), widest_exactness("Zen 5")}},
                                  false, &problem);
    ASSERT_TRUE(fleet) << problem;
    expect_fits("bsr_atlas --fleet", fleet_table(*fleet));

    const auto [exact_stats, exact_exactness] = longest_names_picked("Sapphire Rapids");
    const auto exact_atlas = make_atlas(exact_stats, exact_exactness, &problem);
    ASSERT_TRUE(exact_atlas) << problem;
    expect_fits("bsr_atlas, the longest names picked", atlas_table(*exact_atlas));
    for (const bool partial : {false, true}) {
        const auto [other_stats, other_exactness] = longest_names_picked("Zen 5");
        const auto picked = make_fleet({MachineRecords{"", "a/sapphire-rapids", exact_stats, exact_exactness},
                                        without_longest_rows("b/zen-5", other_stats, other_exactness)},
                                       partial, &problem);
        ASSERT_TRUE(picked) << problem;
        expect_fits(partial ? "bsr_atlas --fleet --fleet-partial, the longest names picked"
                            : "bsr_atlas --fleet, the longest names picked",
                    fleet_table(*picked));
    }
}

}  // namespace
