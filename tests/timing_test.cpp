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

#include "fake_platform.h"
#include "fake_rows.h"
#include "runs.h"
#include "stats_record.h"
#include "timing.h"

namespace {

struct FakeCore {
    double ticks_per_cycle = 0.5;
    double drift = 0;  // added to ticks_per_cycle after every call of a kernel or a chain
    // The extra cycles, as a share, of chains of one-cycle integer
    // instructions (the ADD chain and the gpr_ kernels) and of the IMUL chain.
    double one_cycle_slowdown = 0, imul_slowdown = 0;
    // AVX-512 code: it runs the core's clock slower by wide_slowdown (its
    // ticks per cycle that much more), and the code after it too, until
    // `hangover` ticks after it ended; one-cycle chains besides lose
    // after_wide_one_cycle of their speed meanwhile (a throttled dispatch).
    double wide_slowdown = 0, after_wide_one_cycle = 0;
    std::uint64_t hangover = 0, slow_until = 0;
    // A kernel whose code is not the last that ran, nor brought near since,
    // waits this long for it in its first iteration (the clock chains are
    // too small to push anything out).
    double cold_cycles = 0;
    const void* near = nullptr;
    std::vector<std::string> calls;

    bool slowed() const { return fake_platform::state().counter < slow_until; }
    void run(double cycles, const char* what, bool wide = false, const void* code = nullptr) {
        if (code != nullptr && code != near) cycles += cold_cycles;
        if (code != nullptr) near = code;
        const double clock = wide || slowed() ? ticks_per_cycle * (1 + wide_slowdown) : ticks_per_cycle;
        fake_platform::state().counter += static_cast<std::uint64_t>(std::llround(cycles * clock));
        if (wide) slow_until = fake_platform::state().counter + hangover;
        ticks_per_cycle += drift;
        calls.emplace_back(what);
    }
};

FakeCore core;

// The clock chains: 100000 instructions, at one and three cycles each.
std::uint32_t fake_add_chain() {
    core.run(100000 * (1 + core.one_cycle_slowdown + (core.slowed() ? core.after_wide_one_cycle : 0)), "add");
    return 100000;
}
std::uint32_t fake_imul_chain() {
    core.run(300000 * (1 + core.imul_slowdown), "imul");
    return 100000;
}
const Clock fake_clock{{fake_add_chain, 1.0}, {fake_imul_chain, 3.0}};

// Kernels of 100000 steps at a known number of cycles each; those of the
// general registers are made of one-cycle integer instructions.
template <int centicycles, bool scalar = false>
std::uint32_t kernel() {
    static const std::string name = "kernel " + std::to_string(centicycles);
    core.run(1000.0 * centicycles * (scalar ? 1 + core.one_cycle_slowdown : 1), name.c_str(), false,
             reinterpret_cast<const void*>(kernel<centicycles, scalar>));
    return 100000;
}
// A kernel of AVX-512 code (its row needs AVX-512F).
template <int centicycles>
std::uint32_t wide_kernel() {
    static const std::string name = "wide " + std::to_string(centicycles);
    core.run(1000.0 * centicycles, name.c_str(), true, reinterpret_cast<const void*>(wide_kernel<centicycles>));
    return 100000;
}
// A throughput kernel: its steps are those of all four chains.
std::uint32_t four_chains_at_half_a_cycle() {
    core.run(4 * 100000 * 0.5, "four chains", false, reinterpret_cast<const void*>(four_chains_at_half_a_cycle));
    return 4 * 100000;
}

// The rounds on the fake core: a kernel's warm-up brings its code near
// there, as reading its lines does on a real one.
Rounds fake_rounds() {
    Rounds rounds;
    rounds.warm_up = [](const TimedKernel& timed) {
        core.near = timed.figure == Figure::throughput ? reinterpret_cast<const void*>(timed.row->throughput)
                                                        : reinterpret_cast<const void*>(timed.row->kernel);
    };
    return rounds;
}

FakeCore& fresh_core() {
    fake_platform::reset().counter_running = true;
    core = FakeCore{};
    return core;
}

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
// process alike): the rounds are classed by the clock chains' disagreement
// in them, the figure keeps its median over all, its interval spans the
// medians of both states, and the split is named; a step that does not
// move has none.
std::uint32_t state_dependent_kernel() {
    core.run(core.one_cycle_slowdown > 0 ? 1'950'000 : 2'100'000, "state dependent");
    return 100000;
}

TEST(Timing, AFigureThatMovesWithTheProcessorsStateSpansBoth) {
    fresh_core();
    Row rows[] = {fake_baseline("sse_nothing", kernel<200>, feature::sse2),
                  fake_row("sse_moving", state_dependent_kernel, feature::sse2),
                  fake_row("sse_steady", kernel<950>, feature::sse2)};
    const Row* selected[] = {&rows[1], &rows[2]};
    Rounds hooks = fake_rounds();
    // Every fourth round at rest, the others with one-cycle chains 3% slow:
    // neither the order statistics nor any block of rounds sees the rounds
    // at rest apart.
    hooks.before_round = [](unsigned round) { core.one_cycle_slowdown = round % 4 == 0 ? 0 : 0.03; };
    const Collected c = collect_stats(rows, selected, CpuFeatures{feature::sse2}, 40, hooks, {}, fake_clock);
    ASSERT_EQ(c.round_disagreement.size(), 40u);
    const RoundsByState states = rounds_by_state(c.round_disagreement);
    EXPECT_EQ(states.at_rest.size(), 10u);
    EXPECT_EQ(states.shared.size(), 30u);
    EXPECT_DOUBLE_EQ(median_interval(row_named(c, "sse_moving").cycles_rounds)->hi, 19.5);
    const RowStats& moving = row_named(c, "sse_moving");
    EXPECT_DOUBLE_EQ(moving.cycles, 19.5);
    ASSERT_TRUE(moving.cycles_ci);
    EXPECT_DOUBLE_EQ(moving.cycles_ci->lo, 19.5);
    EXPECT_DOUBLE_EQ(moving.cycles_ci->hi, 21.0);
    ASSERT_EQ(moving.by_state.count("cycles"), 1u);
    const StateSplit& split = moving.by_state.at("cycles");
    EXPECT_DOUBLE_EQ(split.at_rest, 21.0);
    EXPECT_DOUBLE_EQ(split.shared, 19.5);
    EXPECT_EQ(split.at_rest_rounds, 10u);
    EXPECT_EQ(split.shared_rounds, 30u);
    EXPECT_EQ(state_split_texts(moving).at(0),
              "sse_moving cycles~ 21.00 in the 10 rounds at rest, 19.50 in the 30 while the processor was shared: "
              "its interval spans both");
    const RowStats& steady = row_named(c, "sse_steady");
    EXPECT_TRUE(steady.by_state.empty());
    EXPECT_DOUBLE_EQ(steady.cycles_ci->hi - steady.cycles_ci->lo, 0.0);

    // A record keeps each round's state, and its reader draws the split and
    // checks the interval from the rounds again; without the states, the
    // widened interval is not what the rounds give.
    StatsRecord record;
    record.run.repeat = record.run.rounds = 40;
    record.run.round_disagreement = c.round_disagreement;
    record.rows = c.rows;
    for (RowStats& row : record.rows) row.origin = MethodOrigin::user;  // rows of the test's own
    std::string problem;
    const std::optional<StatsRecord> back = parse_stats_record(stats_json_text(record), &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_DOUBLE_EQ(back->rows[0].by_state.at("cycles").at_rest, 21.0);
    nlohmann::json stripped = nlohmann::json::parse(stats_json_text(record));
    stripped["run"].erase("round_disagreement");
    EXPECT_FALSE(parse_stats_record(stripped.dump(), &problem));
    EXPECT_EQ(problem, "row 1 cycles_ci is not the interval of its rounds");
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

}  // namespace
