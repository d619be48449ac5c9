// The timings of bsr_latency_stats and the atlas on a core of the test's
// making: a counter that the fake kernels and the fake clock chains
// advance by their cycles at the ticks per cycle of the moment, which the
// test may drift within a round, and chains that the test may slow as a
// shared core does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/measuring/timing.h"
#include "driver/platform/text.h"
#include "driver/records/state_notes.h"
#include "driver/records/stats_record.h"
#include "driver/running/runs.h"
#include "fake_core.h"
#include "fake_platform.h"
#include "fake_rows.h"

namespace {

using fake_core::core;
using fake_core::fake_array;
using fake_core::fake_clock;
using fake_core::fake_rounds;
using fake_core::FakeCore;
using fake_core::four_chains_at_half_a_cycle;
using fake_core::fresh_core;
using fake_core::kernel;
using fake_core::wide_kernel;

// gpr_nothing 1 cycle, gpr_bsr 2, sse_nothing 2, sse_scan 9.5 with its
// throughput kernel, sse_blend beyond the processor.
struct Table {
    Row rows[5] = {fake_baseline("gpr_nothing", kernel<100, true>, 0),
                   fake_row("gpr_bsr", kernel<200, true>, 0),
                   fake_baseline("sse_nothing", kernel<200>, feature::sse2),
                   fake_row("sse_scan", kernel<950>, feature::sse2, four_chains_at_half_a_cycle, 4),
                   fake_row("sse_blend", kernel<300>, feature::sse41)};
    const Row* selected[3] = {&rows[1], &rows[3], &rows[4]};
};

const RowStats& row_named(const Collected& c, const std::string& name) {
    for (const RowStats& row : c.rows) {
        if (row.name == name) return row;
    }
    ADD_FAILURE() << name;
    return c.rows.front();
}

// On a steady core every figure comes out whole: cycles, net against the
// domain's baseline timed beside it, and the throughput of one chain; the
// baselines are timed for the net figures and not reported, a row the
// processor lacks is never called.
TEST(Timing, CoreCyclesNetAndThroughputOnASteadyCore) {
    fresh_core();
    const Table t;
    const Collected c = collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 7, fake_rounds(), {}, fake_clock);
    EXPECT_EQ(c.rounds, 7u);
    ASSERT_EQ(c.rows.size(), 3u);
    const RowStats& bsr = row_named(c, "gpr_bsr");
    EXPECT_DOUBLE_EQ(bsr.cycles, 2.0);
    EXPECT_DOUBLE_EQ(bsr.net, 1.0);
    EXPECT_DOUBLE_EQ(bsr.ticks.median, 1.0);  // 2 cycles at half a tick each
    const RowStats& scan = row_named(c, "sse_scan");
    EXPECT_DOUBLE_EQ(scan.cycles, 9.5);
    EXPECT_DOUBLE_EQ(scan.net, 7.5);
    EXPECT_DOUBLE_EQ(scan.tput, 0.5);
    EXPECT_DOUBLE_EQ(scan.lanes_per_cycle, 8.0);
    EXPECT_EQ(scan.cycles_rounds.size(), 7u);
    ASSERT_TRUE(scan.cycles_ci);
    EXPECT_DOUBLE_EQ(scan.cycles_ci->lo, 9.5);
    EXPECT_EQ(row_named(c, "sse_blend").missing, "SSE4.1");
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "kernel 300"), 0);
    // One untimed call each, then seven timed: gpr_nothing and sse_nothing
    // for the net figures, gpr_bsr and both kernels of sse_scan.
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "kernel 100"), 8);
    EXPECT_EQ(std::count(core.calls.begin(), core.calls.end(), "four chains"), 8);
    ASSERT_TRUE(c.clock_disagreement);
    EXPECT_NEAR(*c.clock_disagreement, 0.0, 1e-9);
}

// A round of many kernels pushes each one's code out of the caches before
// its turn comes again, and its first iteration then waits for it: on a
// Zen 5 a thousand cycles or more, which made a one-cycle baseline read
// 1.01-1.02 among every row and 1.000 among a few. Each call is preceded by
// its warm-up, with nothing between them but the clock's small chains: the
// baselines read whole wherever they fall in the round, where without it
// they would read 1.5% high.
TEST(Timing, EachCallFindsItsCodeNearWhateverRanBeforeIt) {
    for (const bool warmed : {true, false}) {
        FakeCore& c = fresh_core();
        c.cold_cycles = 1500;
        const Table t;
        Rounds hooks = fake_rounds();
        if (!warmed) hooks.warm_up = [](const TimedKernel&) {};
        const Collected collected =
            collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 9, hooks, {}, fake_clock);
        const RowStats& bsr = row_named(collected, "gpr_bsr");
        if (warmed) {
            EXPECT_DOUBLE_EQ(bsr.cycles, 2.0);
            EXPECT_DOUBLE_EQ(bsr.net, 1.0);
            EXPECT_DOUBLE_EQ(row_named(collected, "sse_scan").cycles, 9.5);
            EXPECT_TRUE(collected.not_whole.empty());
        } else {
            EXPECT_DOUBLE_EQ(bsr.cycles, 2.015);
            EXPECT_TRUE(std::isnan(bsr.net)) << "gpr_nothing reads 1.015";
            ASSERT_EQ(collected.not_whole.size(), 1u);
            EXPECT_EQ(collected.not_whole[0].chain, "gpr_nothing");
        }
    }
}

// The counter's ticks per core cycle drift by 0.5% at every call, so
// within one round of five kernels the clock moves by a quarter: each call
// is converted at the clock read just before and after it, and comes out
// within a few tenths of a percent of its cycles, wherever it sits in the
// round.
TEST(Timing, EachCallAtTheClockBesideItWhileTheClockDrifts) {
    FakeCore& c = fresh_core();
    c.drift = 0.0025;
    const Table t;
    const Collected collected =
        collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 9, fake_rounds(), {}, fake_clock);
    for (const auto& [name, cycles] : {std::pair{"gpr_bsr", 2.0}, std::pair{"sse_scan", 9.5}}) {
        for (const double round : row_named(collected, name).cycles_rounds) {
            EXPECT_NEAR(round / cycles, 1.0, 0.004) << name;
        }
    }
    for (const double round : row_named(collected, "sse_scan").tput_rounds) EXPECT_NEAR(round / 0.5, 1.0, 0.004);
}

// A shared core slows chains of one-cycle integer instructions, the ADD
// chain and the gpr_ rows alike, or the IMUL chain; never speeds one up.
// The gpr_ rows are converted against the ADD chain, the vector rows
// against the faster chain, so both kinds of figures stay whole; how far
// the two chains disagreed is kept for the record and the warning.
TEST(Timing, EachKindOfRowAtTheClockOfItsKindAndTheDisagreementKept) {
    struct Case {
        double one_cycle_slowdown, imul_slowdown, disagreement;
    };
    for (const Case& k : {Case{0.03, 0, 0.03}, Case{0, 0.02, 1 / 1.02 - 1}}) {
        FakeCore& c = fresh_core();
        c.one_cycle_slowdown = k.one_cycle_slowdown;
        c.imul_slowdown = k.imul_slowdown;
        const Table t;
        const Collected collected =
            collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 5, fake_rounds(), {}, fake_clock);
        EXPECT_DOUBLE_EQ(row_named(collected, "sse_scan").cycles, 9.5) << k.one_cycle_slowdown;
        EXPECT_DOUBLE_EQ(row_named(collected, "gpr_bsr").cycles, 2.0) << k.one_cycle_slowdown;
        EXPECT_DOUBLE_EQ(row_named(collected, "gpr_bsr").net, 1.0) << k.one_cycle_slowdown;
        ASSERT_TRUE(collected.clock_disagreement);
        EXPECT_NEAR(*collected.clock_disagreement, k.disagreement, 1e-9);
    }
    RunInfo run;
    run.clock_disagreement = 0.004;
    EXPECT_FALSE(run.shared());
    run.clock_disagreement = -0.006;
    EXPECT_TRUE(run.shared());
    EXPECT_EQ(shared_warning(0.034),
              "the processor was shared with other work: its one-cycle integer instructions ran 3.4% "
              "slow (an ADD chain against an IMUL chain); rows that mix them with vector instructions "
              "may be off by up to 3.4%");
}

// A step whose cost moves with the processor's state beyond what the clock
// corrects (on the Zen 5 of the records sse_insext_pbsrd: 21.3 cycles at
// rest, 19.5 while the core's other hardware thread was busy, in every
// process alike): each call is classed by the clock read beside it, and
// the figure is the median of the calls at rest, its interval theirs,
// whatever the mix of states; the shared state's is kept beside it, and
// the row named as moved. A step that does not move reads the same in both.
std::uint32_t state_dependent_kernel() {
    core.run(core.one_cycle() > 0 ? 1'950'000 : 2'100'000, "state dependent");
    return 100000;
}

TEST(Timing, AFigureOfTheCoreAtRestWhateverTheMixOfStates) {
    // Of every `period` rounds, the first `at_rest` at rest, the others
    // with one-cycle chains 3% slow.
    for (const auto& [period, at_rest] : {std::pair{4u, 1u}, std::pair{2u, 1u}, std::pair{4u, 3u}}) {
        SCOPED_TRACE(std::to_string(at_rest) + " of " + std::to_string(period));
        fresh_core();
        Row rows[] = {fake_baseline("sse_nothing", kernel<200>, feature::sse2),
                      fake_row("sse_moving", state_dependent_kernel, feature::sse2),
                      fake_row("sse_steady", kernel<950>, feature::sse2)};
        const Row* selected[] = {&rows[1], &rows[2]};
        Rounds hooks = fake_rounds();
        hooks.before_round = [period = period, at_rest = at_rest](unsigned round) {
            core.one_cycle_slowdown = round % period < at_rest ? 0 : 0.03;
        };
        const Collected c = collect_stats(rows, selected, CpuFeatures{feature::sse2}, 40, hooks, {}, fake_clock);
        const RowStats& moving = row_named(c, "sse_moving");
        EXPECT_DOUBLE_EQ(moving.cycles, 21.0);
        ASSERT_TRUE(moving.cycles_ci);
        EXPECT_DOUBLE_EQ(moving.cycles_ci->lo, 21.0);
        EXPECT_DOUBLE_EQ(moving.cycles_ci->hi, 21.0);
        EXPECT_DOUBLE_EQ(moving.net, 19.0);
        const StateSplit& split = moving.by_state.at("cycles");
        EXPECT_TRUE(split.seen_at_rest);
        EXPECT_TRUE(split.moved());
        EXPECT_DOUBLE_EQ(split.shared.median, 19.5);
        // Half the rounds asked for at rest: more rounds where the mix gave fewer.
        EXPECT_GE(split.at_rest.samples, 20u);
        EXPECT_EQ(split.at_rest.samples + split.shared.samples, moving.cycles_rounds.size());
        EXPECT_EQ(c.rounds, std::max(40u, (20 - 1) / at_rest * period + 1));
        EXPECT_EQ(c.calls.shared + c.calls.at_rest, 3 * 40 + 3 * (c.rounds - 40));
        const RowStats& steady = row_named(c, "sse_steady");
        EXPECT_FALSE(steady.moved());
        EXPECT_DOUBLE_EQ(steady.cycles, 9.5);
        EXPECT_DOUBLE_EQ(steady.by_state.at("cycles").shared.median, 9.5);
        EXPECT_EQ(state_split_texts(moving).at(0),
                  formatted("sse_moving cycles~ 21.00 at rest (%zu samples), 19.50 while shared (%zu)",
                            split.at_rest.samples, split.shared.samples));
    }
}

// A record keeps which of each figure's rounds were taken while shared;
// its reader draws each state's figure and checks the headline against the
// rounds at rest again. A record made before calls were classed (its
// rounds' states alone, its intervals spanning both states' medians)
// still reads, its states said not to be kept.
TEST(Timing, ARecordKeepsEachRoundsStateAndOneWithoutStatesStillReads) {
    fresh_core();
    Row rows[] = {fake_baseline("sse_nothing", kernel<200>, feature::sse2),
                  fake_row("sse_moving", state_dependent_kernel, feature::sse2)};
    const Row* selected[] = {&rows[1]};
    Rounds hooks = fake_rounds();
    hooks.before_round = [](unsigned round) { core.one_cycle_slowdown = round % 4 == 0 ? 0 : 0.03; };
    const Collected c = collect_stats(rows, selected, CpuFeatures{feature::sse2}, 40, hooks, {}, fake_clock);
    StatsRecord record;
    record.run.repeat = 40;
    record.run.rounds = c.rounds;
    record.run.round_disagreement = c.round_disagreement;
    record.run.calls = c.calls;
    record.rows = c.rows;
    for (RowStats& row : record.rows) row.origin = MethodOrigin::user;  // rows of the test's own
    std::string problem;
    const std::optional<StatsRecord> back = parse_stats_record(stats_json_text(record), &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_TRUE(back->run.states_kept());
    EXPECT_DOUBLE_EQ(back->rows[0].by_state.at("cycles").shared.median, 19.5);
    EXPECT_EQ(back->rows[0].cycles_shared, c.rows[0].cycles_shared);
    // The rounds' states stripped: the headline is no longer what they give.
    nlohmann::json stripped = nlohmann::json::parse(stats_json_text(record));
    stripped["rows"][0]["shared_rounds"]["cycles"] = nlohmann::json::array();
    EXPECT_FALSE(parse_stats_record(stripped.dump(), &problem));
    EXPECT_EQ(problem, "row 1 cycles is not the median of its rounds at rest");

    // As the tools wrote it before: the median over both states, the
    // interval widened to both states' medians, no states of calls.
    nlohmann::json old = nlohmann::json::parse(stats_json_text(record));
    old["run"].erase("calls");
    nlohmann::json& row = old["rows"][0];
    row.erase("shared_rounds");
    std::vector<double> rounds = row["rounds"]["cycles"].get<std::vector<double>>();
    row["cycles"] = summarize(rounds).median;
    const RoundsByState by_round = rounds_by_state(c.round_disagreement);
    const Interval widened = *run_interval(rounds, by_round.groups());
    row["cycles_ci"] = {widened.lo, widened.hi};
    row["rounds"]["net"] = row["net"] = row["net_ci"] = nullptr;
    const std::optional<StatsRecord> older = parse_stats_record(old.dump(), &problem);
    ASSERT_TRUE(older) << problem;
    EXPECT_FALSE(older->run.states_kept());
    EXPECT_TRUE(older->rows[0].moved());
    EXPECT_EQ(state_summary(*older).rfind("states not kept", 0), 0u);
}

// The share of the run that was shared, as the run line and the state
// line say it: none and all as they are, never a rounded share of calls
// that did not happen, nor "100%" of calls some of which were at rest.
TEST(Timing, TheSharedShareIsSaidAsItWas) {
    const struct {
        std::size_t at_rest, shared;
        const char* text;
    } cases[] = {{6633, 0, "none"}, {38077, 1, "under 0.1%"}, {38031, 46, "0.1%"},   {37420, 657, "1.7%"},
                 {880, 120, "12%"},  {1, 999, "over 99.5%"}, {0, 6633, "all"}};
    for (const auto& c : cases) {
        EXPECT_EQ(share_text(CallsByState{c.at_rest, c.shared}), c.text) << c.at_rest << " " << c.shared;
    }
    StatsRecord record;
    record.run.calls = CallsByState{6633, 0};
    EXPECT_EQ(state_summary(record), "the processor was at rest in every timed call (6633)");
}

// Each round its own order, the same in every run: a permutation, and
// over the rounds each kernel comes first and last.
TEST(Timing, RoundsInAnOrderOfTheirOwn) {
    std::set<std::vector<std::size_t>> orders;
    std::set<std::size_t> first, last;
    for (unsigned round = 0; round < 60; ++round) {
        const std::vector<std::size_t> order = round_order(6, round);
        EXPECT_EQ(order, round_order(6, round));
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
        orders.insert(order);
        first.insert(order.front());
        last.insert(order.back());
    }
    EXPECT_GT(orders.size(), 50u);
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(last.size(), 6u);
    // And the rounds are timed in those orders.
    fresh_core();
    const Table t;
    const Row* scan[] = {&t.rows[3]};
    (void)collect_stats(t.rows, scan, CpuFeatures{feature::sse2}, 2, fake_rounds(), {}, fake_clock);
    std::vector<std::string> kernels;
    for (const std::string& call : core.calls) {
        if (call != "add" && call != "imul") kernels.push_back(call);
    }
    // The plan: sse_nothing, sse_scan's latency, its throughput.
    const std::string plan[] = {"kernel 200", "kernel 950", "four chains"};
    ASSERT_EQ(kernels.size(), 9u);  // three untimed, then two rounds of three
    for (unsigned round = 0; round < 2; ++round) {
        const std::vector<std::size_t> order = round_order(3, round);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(kernels[3 + 3 * round + i], plan[order[i]]);
    }
}

// A stop asked for before the third round: two rounds are reported. One
// asked for within a round drops that round whole, whichever of its
// kernels had run.
TEST(Timing, AnInterruptEndsTheRoundsAndKeepsThoseCompleted) {
    const Table t;
    const Row* bsr[] = {&t.rows[1]};
    Rounds hooks = fake_rounds();
    unsigned asked = 0;
    // Asked before each round and before each of its two kernels.
    for (const auto& [stop_at, rounds] : {std::pair{7u, 2u}, std::pair{6u, 1u}, std::pair{1u, 0u}}) {
        fresh_core();
        asked = 0;
        hooks.stop = [&, stop_at = stop_at] { return ++asked == stop_at; };
        const Collected c = collect_stats(t.rows, bsr, {}, 10, hooks, {}, fake_clock);
        EXPECT_EQ(c.rounds, rounds) << stop_at;
        EXPECT_EQ(c.rows[0].cycles_rounds.size(), rounds) << stop_at;
        EXPECT_EQ(c.rows[0].measured, rounds > 0) << stop_at;
        EXPECT_EQ(c.rows[0].missing, "");
        EXPECT_EQ(c.clock_disagreement.has_value(), rounds > 0);
    }
}

// A baseline that does not read a whole number of cycles (a register's
// history can make one so): the run names it, and the rows of its domain
// get no net figure, with the reason; the other domains keep theirs. So
// do clock chains apart by more than the tolerance.
TEST(WholeNumbers, ABaselineOffAWholeNumberWithholdsItsDomainsNetFigures) {
    fresh_core();
    Table t;
    t.rows[2] = fake_baseline("sse_nothing", kernel<167>, feature::sse2);
    const Collected c = collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 7, fake_rounds(), {}, fake_clock);
    ASSERT_EQ(c.not_whole.size(), 1u);
    EXPECT_EQ(c.not_whole[0].chain, "sse_nothing");
    EXPECT_DOUBLE_EQ(c.not_whole[0].cycles, 1.67);
    EXPECT_EQ(not_whole_text(c.not_whole[0]), "sse_nothing reads 1.67 cycles, 17% from a whole number");
    const RowStats& scan = row_named(c, "sse_scan");
    EXPECT_TRUE(std::isnan(scan.net));
    EXPECT_EQ(scan.net_withheld, "sse_nothing reads 1.67 cycles, 17% from a whole number");
    EXPECT_DOUBLE_EQ(scan.cycles, 9.5) << "its own cycles are given";
    EXPECT_DOUBLE_EQ(row_named(c, "gpr_bsr").net, 1.0);
    EXPECT_EQ(row_named(c, "gpr_bsr").net_withheld, "");

    FakeCore& shared = fresh_core();
    shared.one_cycle_slowdown = 0.02;
    const Collected apart = collect_stats(t.rows, t.selected, CpuFeatures{feature::sse2}, 7, fake_rounds(), {}, fake_clock);
    ASSERT_EQ(apart.not_whole.size(), 2u);
    EXPECT_EQ(apart.not_whole[1].chain, "the ADD clock chain");
    EXPECT_NEAR(apart.not_whole[1].cycles, 1.02, 1e-9);

    for (const auto& [cycles, whole] : {std::pair{1.0, true}, std::pair{0.995, true}, std::pair{2.019, true},
                                        std::pair{2.021, false}, std::pair{0.5, false}, std::pair{1.67, false}}) {
        EXPECT_EQ(reads_whole(cycles), whole) << cycles;
    }
}

// A row of AVX-512 code that runs the core 6% slower, and leaves it so
// for a while: converted at the scalar clock at rest, the same whether a
// scalar row or another wide one ran before it, its clock_ratio 1.06; and
// the clock chains, read right after it, apart where its slowdown is a
// throttled dispatch, which the run names as its cause.
TEST(WideCode, ConvertedAtTheScalarClockWhateverRanBeforeWithItsClockRatioAndTheCause) {
    const auto run = [](bool another_wide_row, double after_wide_one_cycle) {
        FakeCore& c = fresh_core();
        c.wide_slowdown = 0.06;
        c.after_wide_one_cycle = after_wide_one_cycle;
        c.hangover = 3'000'000;  // more than a fake kernel runs, less than the settling
        const Features avx512 = feature::sse2 | feature::avx512f;
        Row rows[] = {fake_baseline("gpr_nothing", kernel<100, true>, 0),
                      fake_row("gpr_bsr", kernel<200, true>, 0),
                      fake_row("avx512_scan", wide_kernel<400>, avx512),
                      fake_row("avx512_other", wide_kernel<900>, avx512)};
        std::vector<const Row*> selected{&rows[1], &rows[2]};
        if (another_wide_row) selected.push_back(&rows[3]);
        return collect_stats(rows, selected, CpuFeatures{avx512, true, true}, 9, fake_rounds(), {}, fake_clock);
    };
    const Collected alone = run(false, 0), beside = run(true, 0), throttled = run(true, 0.05);
    for (const Collected* c : {&alone, &beside, &throttled}) {
        const RowStats& scan = row_named(*c, "avx512_scan");
        // Its 4 cycles took 6% longer by the scalar clock at rest.
        for (double round : scan.cycles_rounds) EXPECT_NEAR(round, 4.24, 0.001);
        ASSERT_TRUE(scan.clock_ratio);
        EXPECT_NEAR(*scan.clock_ratio, 1.06, 0.001);
        EXPECT_DOUBLE_EQ(row_named(*c, "gpr_bsr").cycles, 2.0) << "scalar rows read at rest";
        ASSERT_TRUE(c->clock_disagreement);
        EXPECT_NEAR(*c->clock_disagreement, 0, 1e-9) << "at rest the chains agree";
    }
    EXPECT_NEAR(*alone.clock_disagreement_after_wide, 0, 1e-9);
    EXPECT_NEAR(*throttled.clock_disagreement_after_wide, 0.05, 1e-9);
    RunInfo info;
    info.clock_disagreement = *throttled.clock_disagreement;
    info.clock_disagreement_after_wide = *throttled.clock_disagreement_after_wide;
    EXPECT_TRUE(info.clock_changed_after_wide());
    EXPECT_FALSE(info.shared());
    EXPECT_EQ(run_effects(info, throttled.rows), std::vector<std::string>{effect_clock_after_wide});
    StatsRecord record;
    record.rows = throttled.rows;
    record.run = info;
    const std::vector<std::string> warnings = run_warnings(record);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].rfind("the processor's clock changed after AVX-512 code", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1], "avx512_scan runs the core 6% slower than scalar code (its clock_ratio 1.060), "
                           "and the code after it too");
}

// A row's clock is said to move only where the interval of its ratio lies
// beyond the tolerance: a median that a few rounds beside a neighbour
// moved, or one of too few rounds for an interval, says nothing.
TEST(WideCode, AClockRatioIsAnEffectOnlyWhereItsIntervalLiesBeyondTheTolerance) {
    struct Case {
        double ratio;
        std::optional<Interval> interval;
        bool moved;
    };
    for (const Case& c : {Case{1.06, Interval{1.055, 1.065}, true}, Case{0.987, Interval{0.985, 0.989}, true},
                          Case{0.988, Interval{0.970, 1.002}, false}, Case{1.02, Interval{1.005, 1.03}, false},
                          Case{1.06, std::nullopt, false}}) {
        StatsRecord record;
        record.rows.resize(1);
        record.rows[0].name = "avx512_scan";
        record.rows[0].clock_ratio = c.ratio;
        record.rows[0].clock_ratio_ci = c.interval;
        EXPECT_EQ(record.rows[0].clock_moved(), c.moved) << c.ratio;
        EXPECT_EQ(run_effects(record.run, record.rows).size(), c.moved ? 1u : 0u) << c.ratio;
        EXPECT_EQ(run_warnings(record).size(), c.moved ? 1u : 0u) << c.ratio;
    }
}

}  // namespace
