// The atlas's quick method on a fake timer and a fake checker: it checks
// in the order of the figures and stops at the first exact row, passes an
// inexact fastest row over, checks a row tied with the pick before naming
// it, stops timing a row far from every leader after the first block and
// times two close rows to the cap, says what it decided when interrupted,
// proves what the verdict names in every lane before naming it, checks the
// methods beside the levels, and gives the verdict the full method gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "atlas_fixtures.h"
#include "driver/registry/run_table.h"
#include "programs/bsr_atlas/atlas.h"
#include "programs/bsr_atlas/named_rows.h"
#include "programs/bsr_atlas/quick.h"

namespace quick_test {

// A row of the fake machine: its true figures and whether it is exact.
struct TrueRow {
    const char* name;
    double net, lanes;
    bool exact;
};

// Times and checks the rows as a run would, each round's figure its true
// one wobbling by up to 0.2%, the same in every run.
struct FakeMachine {
    std::vector<TrueRow> rows;
    QuickSettings settings{};
    unsigned stop_after_blocks = ~0U;  // the interrupt comes in the block after these
    std::map<std::string, std::vector<double>> net_rounds, lane_rounds;
    std::vector<std::string> checks;  // the rows checked, in order
    std::map<std::string, RowReport> reports;
    unsigned blocks = 0;
    Features runs = every_level();
    // Rows right side by side but wrong in one lane, which a check in every
    // lane finds; and the rows so checked, in order.
    std::set<std::string> wrong_in_a_lane;
    std::vector<std::string> proved;

    static double wobble(std::size_t round) {
        static const double pattern[] = {0, 0.002, -0.001, 0.001, -0.002, 0.0005, -0.0005};
        return 1 + pattern[round % std::size(pattern)];
    }

    bool time(unsigned rounds, const GoingOn& going, bool all) {
        if (blocks++ == stop_after_blocks) return false;
        for (const TrueRow& row : rows) {
            for (unsigned i = 0; i < rounds; ++i) {
                if (all || going.latency.count(row.name)) {
                    auto& r = net_rounds[row.name];
                    r.push_back(row.net * wobble(r.size()));
                }
                if (all || going.batch.count(row.name)) {
                    auto& r = lane_rounds[row.name];
                    r.push_back(row.lanes * wobble(r.size() + 3));
                }
            }
        }
        return true;
    }

    StatsRecord stats() const {
        StatsRecord record;
        record.machine.runs = runs;
        record.run.confidence = settings.confidence();
        for (const TrueRow& row : rows) {
            RowStats s;
            static_cast<RowFacts&>(s) = facts_of(*find_row(every_row(), row.name));
            s.requirement = find_row(every_row(), row.name)->needs;
            const std::vector<double>& net = net_rounds.at(row.name);
            const std::vector<double>& lanes = lane_rounds.at(row.name);
            s.measured = s.throughput_measured = s.array_measured = true;
            s.net = summarize(net).median;
            s.net_ci = run_interval(net, {}, settings.confidence());
            s.cycles = s.net + 2;
            s.cycles_ci = Interval{s.net_ci->lo + 2, s.net_ci->hi + 2};
            s.net_rounds = net;
            s.array = summarize(lanes).median;
            s.array_ci = run_interval(lanes, {}, settings.confidence());
            s.array_rounds = lanes;
            record.rows.push_back(s);
        }
        return record;
    }

    bool check(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            checks.push_back(name);
            RowReport r;
            static_cast<RowFacts&>(r) = facts_of(*find_row(every_row(), name));
            const bool exact = std::find_if(rows.begin(), rows.end(), [&](const TrueRow& t) {
                                   return t.name == name;
                               })->exact;
            r.check.wrong = {exact ? 0U : 127U, 0};
            if (!exact) r.check.first = WrongInput{0x01FFFFFF, 25, 0};
            r.check.zero_checked = true;
            r.check.zero = -127;
            r.check.every_lane = r.lane_bits < 32;
            reports[name] = r;
        }
        return true;
    }

    // Proves in every lane each row the verdict so far names.
    bool prove() {
        bool moved = false;
        const auto so_far = atlas();
        for (const Method* m : named_rows_tried_in_one_lane(*so_far, AtlasView{})) {
            proved.push_back(m->name);
            RowReport& r = reports.at(m->name);
            r.check.every_lane = true;
            if (wrong_in_a_lane.count(m->name) != 0) {
                r.check.wrong = {1, 0};
                r.check.first = WrongInput{0x0BADF00D, 28, 1U << 3};
                moved = true;
            }
        }
        return moved;
    }

    QuickHooks hooks() {
        QuickHooks h;
        h.time = [this](unsigned rounds, const GoingOn& going, bool all) { return time(rounds, going, all); };
        h.stats = [this] { return stats(); };
        h.check = [this](const std::vector<std::string>& names) { return check(names); };
        h.checked = [this](const std::string& name) -> const RowReport* {
            const auto found = reports.find(name);
            return found == reports.end() ? nullptr : &found->second;
        };
        h.prove = [this] { return prove(); };
        return h;
    }

    // The atlas of what the run found: the rows it did not check skipped.
    std::unique_ptr<const Atlas> atlas() const {
        ExactnessRecord exactness;
        exactness.machine.runs = runs;
        for (const TrueRow& row : rows) {
            RowReport r;
            if (const auto found = reports.find(row.name); found != reports.end()) {
                r = found->second;
            } else {
                static_cast<RowFacts&>(r) = facts_of(*find_row(every_row(), row.name));
                r.check.not_checked = "slower than the pick";
                r.skipped = true;
            }
            exactness.rows.push_back(r);
        }
        std::string problem;
        auto made = make_atlas(stats(), exactness, &problem);
        EXPECT_TRUE(made) << problem;
        return made;
    }

    std::size_t rounds_of(const char* row) const { return net_rounds.at(row).size(); }
};

constexpr const char* nocare = "sse_cvtdq2ps_pbsrd_nocare";
constexpr const char* clamp = "sse_cvtdq2ps_pbsrd_clampcare";
constexpr const char* both = "sse_cvtdq2ps_pbsrd_bothcare_sse41";
constexpr const char* pshufb = "sse_pshufb_pbsrd";

const LevelVerdict& at(const Atlas& atlas, const char* level) {
    for (const LevelVerdict& v : atlas.verdict) {
        if (!v.level->scalar && v.lane_bits == 32 && std::string(v.level->name) == level) return v;
    }
    ADD_FAILURE() << level;
    return atlas.verdict.front();
}

// The fastest row is wrong for some inputs: it is checked first and passed
// over; the next is exact and becomes the leader; the row far behind is
// never checked, and stops after the first block.
TEST(QuickAtlas, ChecksInTheOrderOfTheFiguresToTheFirstExactRow) {
    FakeMachine m;
    m.rows = {{nocare, 7.3, 3.4, false}, {clamp, 13.4, 2.2, true}, {pshufb, 18.5, 1.1, true}};
    const QuickOutcome outcome = run_quick(m.settings, m.hooks());
    EXPECT_FALSE(outcome.interrupted);
    ASSERT_GE(m.checks.size(), 2u);
    EXPECT_EQ(m.checks[0], nocare);
    EXPECT_EQ(m.checks[1], clamp);
    EXPECT_EQ(std::count(m.checks.begin(), m.checks.end(), pshufb), 0);
    EXPECT_EQ(m.rounds_of(pshufb), m.settings.first_block);
    const auto atlas = m.atlas();
    EXPECT_EQ(at(*atlas, "SSE4.1").latency.method->name, clamp);
    EXPECT_EQ(at(*atlas, "SSE4.1").throughput.method->name, clamp);
}

// A row close to the leader is timed with it to the cap, their intervals
// never apart, and checked before the verdict names it tied.
TEST(QuickAtlas, TwoCloseRowsGoOnToTheCapAndTheTieIsCheckedBeforeItIsNamed) {
    FakeMachine m;
    m.rows = {{clamp, 13.400, 2.2, true}, {both, 13.401, 1.6, true}, {pshufb, 18.5, 1.1, true}};
    const QuickOutcome outcome = run_quick(m.settings, m.hooks());
    EXPECT_EQ(m.rounds_of(clamp), m.settings.cap);
    EXPECT_EQ(m.rounds_of(both), m.settings.cap);
    EXPECT_EQ(m.rounds_of(pshufb), m.settings.first_block);
    EXPECT_EQ(outcome.blocks, 1 + (m.settings.cap - m.settings.first_block + m.settings.block - 1) / m.settings.block);
    // Checked in the last pass, on the final figures.
    ASSERT_FALSE(outcome.checked.empty());
    const std::vector<std::string>& last = outcome.checked.back();
    EXPECT_NE(std::find(last.begin(), last.end(), both), last.end());
    const auto atlas = m.atlas();
    const Pick& latency = at(*atlas, "SSE4.1").latency;
    EXPECT_EQ(latency.method->name, clamp);
    ASSERT_EQ(latency.ties.size(), 1u);
    EXPECT_EQ(latency.ties[0]->name, both);
}

// Interrupted after its second block: the run says so, and what it had
// decided stands, drawn from the rounds and checks before.
TEST(QuickAtlas, AnInterruptedRunReportsWhatItDecided) {
    FakeMachine m;
    m.stop_after_blocks = 2;
    m.rows = {{nocare, 7.3, 3.4, false}, {clamp, 13.40, 2.2, true}, {both, 13.42, 1.6, true}};
    const QuickOutcome outcome = run_quick(m.settings, m.hooks());
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.blocks, 2u);
    EXPECT_EQ(m.rounds_of(clamp), m.settings.first_block + m.settings.block);
    const auto atlas = m.atlas();
    EXPECT_EQ(at(*atlas, "SSE4.1").latency.method->name, clamp);
}

// On the rows and figures of the fixture records, the quick method names
// in every cell the full method's pick, or a row the full method names as
// tied with it.
TEST(QuickAtlas, NamesWhatTheFullMethodNames) {
    const std::vector<TrueRow> rows{{"gpr_bsr", 3.0, 1.0, true},
                                    {"gpr_lzcnt", 2.99, 1.0, true},
                                    {nocare, 4.0, 8.0, false},
                                    {pshufb, 10.0, 2.5, true},
                                    {"sse_insext_pbsrd", 12.0, 1.0, true},
                                    {both, 9.1, 2.667, true},
                                    {"avx2_cvtdq2ps_pbsrd_clampcare", 9.05, 6.0, true},
                                    {"avx2_pshufb_pbsrd", 10.2, 5.8, true}};
    FakeMachine quick;
    quick.rows = rows;
    (void)run_quick(quick.settings, quick.hooks());
    // The full method: every row timed for every round and checked.
    FakeMachine full;
    full.rows = rows;
    full.settings.first_block = 101;
    (void)full.time(101, {}, true);
    std::vector<std::string> all;
    for (const TrueRow& row : rows) all.push_back(row.name);
    (void)full.check(all);
    const auto quick_atlas = quick.atlas(), full_atlas = full.atlas();
    ASSERT_EQ(quick_atlas->verdict.size(), full_atlas->verdict.size());
    for (std::size_t i = 0; i < full_atlas->verdict.size(); ++i) {
        for (const auto member : {&LevelVerdict::latency, &LevelVerdict::throughput}) {
            const Pick& q = quick_atlas->verdict[i].*member;
            const Pick& f = full_atlas->verdict[i].*member;
            SCOPED_TRACE(std::string(full_atlas->verdict[i].level->name));
            ASSERT_EQ(q.method == nullptr, f.method == nullptr);
            if (f.method == nullptr) continue;
            const bool same_or_tied =
                q.method->name == f.method->name ||
                std::any_of(f.ties.begin(), f.ties.end(), [&](const Method* t) { return t->name == q.method->name; }) ||
                std::any_of(f.twins.begin(), f.twins.end(), [&](const Method* t) { return t->name == q.method->name; });
            EXPECT_TRUE(same_or_tied) << q.method->name << " against " << f.method->name;
        }
    }
    EXPECT_LT(quick.checks.size(), all.size()) << "the quick method checks less";
}

// Every row the verdict names is proved in every lane before it is named:
// the leader, right side by side and wrong in lane 3, loses its cells to
// the next row, which is checked and proved in turn; no row named in the
// end was tried in one lane only.
TEST(QuickAtlas, WhatTheVerdictNamesIsProvedInEveryLaneFirst) {
    FakeMachine m;
    m.rows = {{clamp, 13.4, 2.2, true}, {both, 15.0, 1.6, true}, {pshufb, 18.5, 1.1, true}};
    m.wrong_in_a_lane = {clamp};
    (void)run_quick(m.settings, m.hooks());
    ASSERT_FALSE(m.proved.empty());
    EXPECT_EQ(m.proved.front(), clamp);
    EXPECT_NE(std::find(m.proved.begin(), m.proved.end(), both), m.proved.end());
    const auto atlas = m.atlas();
    EXPECT_EQ(at(*atlas, "SSE4.1").latency.method->name, both);
    EXPECT_EQ(at(*atlas, "SSSE3").throughput.method->name, pshufb);
    EXPECT_EQ(at(*atlas, "x86-64").latency.method, nullptr) << "clamp is wrong; nothing else runs there";
    EXPECT_EQ(named_rows_tried_in_one_lane(*atlas, AtlasView{}), std::vector<const Method*>{});
}

// A method beside the levels (GFNI's) is checked as a cell of its own and
// named beside the level whose pick it beats.
TEST(QuickAtlas, AMethodBesideTheLevelsIsCheckedAndNamedWhereItBeatsThePick) {
    FakeMachine m;
    m.runs = every_level() | feature::gfni;
    m.rows = {{"avx512_pshufb_pbsrb", 8.0, 22.5, true}, {"avx512_gfni_pbsrb_cpp", 10.2, 26.0, true}};
    (void)run_quick(m.settings, m.hooks());
    EXPECT_NE(std::find(m.checks.begin(), m.checks.end(), "avx512_gfni_pbsrb_cpp"), m.checks.end());
    const auto atlas = m.atlas();
    for (const LevelVerdict& v : atlas->verdict) {
        if (v.lane_bits != 8 || v.level->scalar || std::string(v.level->name) != "AVX-512") continue;
        EXPECT_EQ(v.throughput.method->name, "avx512_pshufb_pbsrb");
        ASSERT_NE(v.throughput_beyond.pick.method, nullptr);
        EXPECT_EQ(v.throughput_beyond.pick.method->name, "avx512_gfni_pbsrb_cpp");
    }
}

}  // namespace quick_test
