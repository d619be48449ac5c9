// Figures and verdicts on a fake core whose neighbour comes and goes at
// random, as another guest's hardware thread does on a virtual machine:
// while it is there, one-cycle chains run 3% slow and batches over an array
// lose a third of their lanes per cycle, and one step costs otherwise. Each
// simulated process meets its own mix of states; every figure at rest must
// hold the truth within its interval, and every process must give the same
// verdict. No real timing: the counter is the fake core's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/measuring/split_mix.h"
#include "driver/measuring/timing.h"
#include "driver/records/state_notes.h"
#include "driver/records/stats_record.h"
#include "fake_core.h"
#include "fake_platform.h"
#include "fake_rows.h"
#include "programs/bsr_atlas/atlas.h"
#include "programs/bsr_atlas/atlas_chart.h"
#include "programs/bsr_atlas/atlas_report.h"
#include "programs/bsr_atlas/quick.h"
#include "programs/bsr_latency_stats/stats_report.h"

namespace neighbour_test {

using fake_core::core;
using fake_core::fake_clock;
using fake_core::fake_rounds;
using fake_core::fresh_core;

// Each call's cost, once in a while, a little more: what an interrupt or
// the host does to a real one (it never makes a call cheaper).
double noise() {
    static std::uint64_t state = 1;
    const std::uint64_t draw = split_mix(state);
    return draw % 10 < 4 ? 1 + static_cast<double>(draw >> 40 & 0xFF) / 255 * 0.02 : 1;
}

// Kernels of 100000 steps: `at_rest` centicycles a step, `shared` while
// the neighbour is there.
template <int at_rest, int shared>
std::uint32_t step_kernel() {
    core.run(1000.0 * (core.shared() ? shared : at_rest) * noise(), "step");
    return 100000;
}

// A batch over an array: `centicycles` a register at rest, and while
// shared `more_percent` more. A call runs it in passes of 256 registers
// (array_timing.h: 782 of them make its 200000 steps), and the noise is the
// call's.
template <int centicycles, int more_percent>
void batch(const void*, void*, std::size_t registers) {
    static unsigned pass = 0;
    static double call_noise = 1;
    if (pass++ % 782 == 0) call_noise = noise();
    const double cycles = static_cast<double>(registers) * centicycles / 100.0;
    core.run(cycles * (core.shared() ? 1 + more_percent / 100.0 : 1) * call_noise, "batch");
}

// Three methods of 32-bit lanes in xmm registers (four lanes a step):
//   flat    latency 13.0, 4.0 lanes/cycle at rest, 2.67 while shared;
//   moving  latency 13.6 at rest, 12.5 while shared (as insext moves);
//           3.2 lanes/cycle at rest, 3.05 while shared;
//   slow    latency 20.0, 2.0 lanes/cycle, both unmoved.
// At rest: flat for both; while shared: moving for both.
struct Machine {
    Row rows[4] = {fake_baseline("sse_nothing", step_kernel<200, 200>, feature::sse2),
                   fake_row("sse_flat_pbsrd", step_kernel<1500, 1500>, feature::sse2, nullptr, 4),
                   fake_row("sse_moving_pbsrd", step_kernel<1560, 1450>, feature::sse2, nullptr, 4),
                   fake_row("sse_slow_pbsrd", step_kernel<2200, 2200>, feature::sse2, nullptr, 4)};
    const Row* selected[3] = {&rows[1], &rows[2], &rows[3]};
    Machine() {
        rows[1].array = batch<100, 50>;
        rows[2].array = batch<125, 5>;
        rows[3].array = batch<200, 0>;
        for (Row* row : {&rows[1], &rows[2], &rows[3]}) row->scans = true;
    }
};

// A neighbour that comes and goes in periods of random length, a process's
// own: at rest for up to `rest` ticks, then there for up to `shared`.
struct Neighbour {
    std::vector<std::pair<std::uint64_t, bool>> changes;  // from this tick on, there or not
    Neighbour(std::uint64_t seed, std::uint64_t rest, std::uint64_t shared, bool starts_there) {
        std::uint64_t state = seed, at = 0;
        for (bool there = starts_there; at < 40'000'000'000ULL; there = !there) {
            changes.emplace_back(at, there);
            at += 20'000'000 + split_mix(state) % (there ? shared : rest);
        }
    }
    bool there(std::uint64_t tick) const {
        const auto after = std::upper_bound(changes.begin(), changes.end(), std::pair{tick, true});
        return after != changes.begin() && std::prev(after)->second;
    }
};

// One clock chain in twenty is interrupted, and takes a fifth longer.
double chain_interrupt() {
    static std::uint64_t state = 2;
    return split_mix(state) % 20 == 0 ? 1.2 : 1;
}

Collected run_process(const Machine& m, const Neighbour& neighbour, unsigned repeat = 41) {
    fresh_core().neighbour = [&](std::uint64_t tick) { return neighbour.there(tick); };
    core.chain_interrupt = chain_interrupt;
    return collect_stats(m.rows, m.selected, CpuFeatures{feature::sse2}, repeat, fake_rounds(), {}, fake_clock);
}

StatsRecord record_of(const Collected& c, unsigned repeat) {
    StatsRecord record;
    record.machine.runs = feature::sse2;
    record.run.repeat = repeat;
    record.run.rounds = c.rounds;
    record.run.calls = c.calls;
    record.run.confidence = c.confidence;
    record.rows = c.rows;
    for (RowStats& row : record.rows) row.origin = MethodOrigin::user;  // rows of the test's own
    return record;
}

ExactnessRecord exact_rows(const StatsRecord& stats) {
    ExactnessRecord exactness;
    exactness.machine.runs = feature::sse2;
    for (const RowStats& s : stats.rows) {
        RowReport r;
        static_cast<RowFacts&>(r) = s;
        r.check.zero_checked = true;
        r.check.zero = -127;
        r.check.every_lane = true;  // as a run proves every row it names
        exactness.rows.push_back(r);
    }
    return exactness;
}

const LevelVerdict& vectors_at_x86_64(const Atlas& atlas) {
    for (const LevelVerdict& v : atlas.verdict) {
        if (!v.level->scalar) return v;
    }
    ADD_FAILURE() << "no verdict of vectors";
    return atlas.verdict.front();
}

std::string verdict_text(const Pick& p) {
    std::vector<std::string> ties;
    for (const Method* m : p.ties) ties.push_back(m->name);
    std::sort(ties.begin(), ties.end());
    std::string text = p.method == nullptr ? "none" : p.method->name;
    for (const std::string& tie : ties) text += " tied " + tie;
    return text;
}

// Twenty processes, each with a neighbour of its own habits (rarely there,
// there half the time, there most of the time): every figure at rest
// within its interval of the truth, and one verdict in all of them, which
// the medians over each process's mix would not give.
TEST(Neighbour, EveryProcessGivesTheFiguresAtRestAndOneVerdict) {
    const Machine m;
    struct Truth {
        const char* row;
        double cycles, net, array;
    };
    const Truth truths[] = {{"sse_flat_pbsrd", 15.0, 13.0, 4.0},
                            {"sse_moving_pbsrd", 15.6, 13.6, 3.2},
                            {"sse_slow_pbsrd", 22.0, 20.0, 2.0}};
    std::vector<std::string> latency, batch;
    double least_shared = 1, most_shared = 0;
    bool mixes_would_flip = false;
    for (std::uint64_t process = 0; process < 20; ++process) {
        SCOPED_TRACE("process " + std::to_string(process));
        // Periods of 4 to 40 rounds or so, each process's of other lengths.
        const std::uint64_t rest = 20'000'000 + process % 5 * 40'000'000;
        const std::uint64_t shared = 20'000'000 + process % 4 * 40'000'000;
        const Neighbour neighbour(process + 1, rest, shared, process % 2 == 1);
        const Collected c = run_process(m, neighbour);
        least_shared = std::min(least_shared, c.calls.shared_share());
        most_shared = std::max(most_shared, c.calls.shared_share());
        for (const Truth& t : truths) {
            const RowStats& s = *std::find_if(c.rows.begin(), c.rows.end(), [&](const RowStats& r) { return r.name == t.row; });
            for (const auto& [figure, value, interval, truth] :
                 {std::tuple{"cycles", s.cycles, s.cycles_ci, t.cycles}, std::tuple{"net", s.net, s.net_ci, t.net},
                  std::tuple{"array", s.array, s.array_ci, t.array}}) {
                ASSERT_TRUE(interval) << t.row << " " << figure;
                EXPECT_TRUE(s.by_state.at(figure).seen_at_rest) << t.row << " " << figure;
                EXPECT_LE(interval->lo, truth * 1.0000001) << t.row << " " << figure << " " << value;
                EXPECT_GE(interval->hi, truth * 0.9999999) << t.row << " " << figure << " " << value;
            }
            // Over all of this process's calls, as figures were taken before.
            if (std::string(t.row) == "sse_moving_pbsrd") {
                mixes_would_flip = mixes_would_flip || summarize(s.net_rounds).median < 13.0;
            }
        }
        const StatsRecord stats = record_of(c, 41);
        std::string problem;
        const std::unique_ptr<const Atlas> atlas = make_atlas(stats, exact_rows(stats), &problem);
        ASSERT_TRUE(atlas) << problem;
        const LevelVerdict& v = vectors_at_x86_64(*atlas);
        latency.push_back(verdict_text(v.latency));
        batch.push_back(verdict_text(v.throughput));
    }
    EXPECT_LT(least_shared, 0.25);
    EXPECT_GT(most_shared, 0.6);
    EXPECT_TRUE(mixes_would_flip) << "some process's mix alone would have named another pick";
    for (std::size_t i = 0; i < latency.size(); ++i) {
        EXPECT_EQ(latency[i], "sse_flat_pbsrd") << "process " << i;
        EXPECT_EQ(batch[i], "sse_flat_pbsrd") << "process " << i;
    }
}

// Where the neighbour is there half the time, the pick differs by state
// and the verdict names both, in the text, markdown and JSON.
TEST(Neighbour, APickThatDiffersByStateIsNamedPerState) {
    const Machine m;
    const Neighbour neighbour(7, 20'000'000, 20'000'000, false);
    const StatsRecord stats = record_of(run_process(m, neighbour), 41);
    ASSERT_GT(stats.run.calls->shared_share(), 0.2);
    std::string problem;
    const std::unique_ptr<const Atlas> atlas = make_atlas(stats, exact_rows(stats), &problem);
    ASSERT_TRUE(atlas) << problem;
    const LevelVerdict& v = vectors_at_x86_64(*atlas);
    for (const Pick* p : {&v.latency, &v.throughput}) {
        EXPECT_EQ(p->method->name, "sse_flat_pbsrd");
        ASSERT_TRUE(p->while_shared);
        EXPECT_EQ(p->while_shared->method->name, "sse_moving_pbsrd");
    }
    const std::string text = atlas_table(*atlas);
    EXPECT_NE(text.find("by state: at rest sse_flat_pbsrd; while shared sse_moving_pbsrd, 12.5"), std::string::npos)
        << text;
    EXPECT_NE(text.find("sse_flat_pbsrd 13.00; shared: sse_moving_pbsrd"), std::string::npos) << text;
    EXPECT_NE(atlas_markdown(*atlas).find("at rest; while shared: `sse_moving_pbsrd`"), std::string::npos);
    EXPECT_NE(atlas_svg(*atlas).find("vectors, x86-64, most lanes/cycle: at rest sse_flat_pbsrd; while shared "
                                     "sse_moving_pbsrd"),
              std::string::npos);
    const nlohmann::json j = nlohmann::json::parse(atlas_json_text(*atlas));
    bool named = false;
    for (const nlohmann::json& cell : j["verdict"]) {
        if (cell["for"] != "vectors") continue;
        EXPECT_EQ(cell["lowest_latency"]["while_shared"]["method"], "sse_moving_pbsrd");
        EXPECT_EQ(cell["most_lanes_per_cycle"]["while_shared"]["method"], "sse_moving_pbsrd");
        named = true;
    }
    EXPECT_TRUE(named);
}

// The quick method on the same core: blocks of rounds of the rows it
// asks for (a row once left out not taken up again), checks that find
// every row exact. Its verdict is the full method's, whatever the mix.
struct QuickOnTheFakeCore {
    const Machine& m;
    std::vector<TimedKernel> plan = plan_timings(m.rows, m.selected, CpuFeatures{feature::sse2}, Measure{});
    Timings timings{};
    std::map<std::string, RowReport> reports{};
    QuickSettings settings{};

    bool time(unsigned rounds, const GoingOn& going, bool all) {
        if (timings.rounds == 0) start_rounds(plan, fake_clock);
        timings.confidence = settings.confidence();
        for (unsigned i = 0; i < rounds; ++i) {
            std::vector<bool> mask(plan.size());
            for (std::size_t k = 0; k < plan.size(); ++k) {
                const Row& row = *plan[k].row;
                const bool latency = plan[k].figure == Figure::latency &&
                                     (going.latency.count(row.name) != 0 || (row.baseline && !going.latency.empty()));
                const bool batch = plan[k].figure == Figure::array && going.batch.count(row.name) != 0;
                const bool never_left_out = timings.rounds == 0 || timings.cycles[k].size() == timings.rounds;
                mask[k] = (all || latency || batch) && never_left_out;
            }
            if (!time_round(plan, mask, fake_rounds(), fake_clock, &timings)) return false;
        }
        return true;
    }
    StatsRecord stats() const {
        return record_of(collected_from(m.rows, m.selected, CpuFeatures{feature::sse2}, plan, timings, fake_clock),
                         settings.cap);
    }
    QuickHooks hooks() {
        QuickHooks h;
        h.time = [this](unsigned rounds, const GoingOn& going, bool all) { return time(rounds, going, all); };
        h.stats = [this] { return stats(); };
        h.check = [this](const std::vector<std::string>& names) {
            for (const RowReport& r : exact_rows(stats()).rows) {
                if (std::find(names.begin(), names.end(), r.name) != names.end()) reports[r.name] = r;
            }
            return true;
        };
        h.checked = [this](const std::string& name) -> const RowReport* {
            const auto found = reports.find(name);
            return found == reports.end() ? nullptr : &found->second;
        };
        return h;
    }
};

TEST(Neighbour, AQuickRunNamesWhatAFullRunNamesWhateverTheMix) {
    const Machine m;
    for (std::uint64_t process = 0; process < 6; ++process) {
        SCOPED_TRACE("process " + std::to_string(process));
        const Neighbour neighbour(process + 31, 20'000'000 + process % 3 * 40'000'000,
                                  20'000'000 + process % 2 * 60'000'000, process % 2 == 0);
        fresh_core().neighbour = [&](std::uint64_t tick) { return neighbour.there(tick); };
        core.chain_interrupt = chain_interrupt;
        QuickOnTheFakeCore quick{m};
        (void)run_quick(quick.settings, quick.hooks());
        const StatsRecord stats = quick.stats();
        ExactnessRecord exactness = exact_rows(stats);
        for (RowReport& r : exactness.rows) {
            if (quick.reports.count(r.name) != 0) continue;
            r.check.not_checked = "slower than the pick";
            r.skipped = true;
        }
        std::string problem;
        const std::unique_ptr<const Atlas> atlas = make_atlas(stats, exactness, &problem);
        ASSERT_TRUE(atlas) << problem;
        EXPECT_EQ(verdict_text(vectors_at_x86_64(*atlas).latency), "sse_flat_pbsrd");
        EXPECT_EQ(verdict_text(vectors_at_x86_64(*atlas).throughput), "sse_flat_pbsrd");
    }
}

// A neighbour there all the time: the run looks for rest to twice the
// rounds asked, finds none, and says so; its figures are the shared
// state's, marked, and the verdict names them as not seen at rest.
TEST(Neighbour, ARunThatMeetsNoRestSaysSo) {
    const Machine m;
    const Neighbour always(1, 1, 40'000'000'000ULL, true);
    const Collected c = run_process(m, always, 21);
    EXPECT_EQ(c.rounds, 42u);
    EXPECT_EQ(c.calls.at_rest, 0u);
    const StatsRecord stats = record_of(c, 21);
    for (const RowStats& row : stats.rows) {
        EXPECT_FALSE(row.not_at_rest().empty()) << row.name;
        EXPECT_FALSE(row.by_state.at("cycles").seen_at_rest);
    }
    EXPECT_NEAR(stats.rows[1].net, 12.5, 0.05);  // moving's figure while shared
    const std::string table = format_stats(stats, OutputFormat::table);
    const std::size_t moving = table.find("\nsse_moving_pbsrd ");
    ASSERT_NE(moving, std::string::npos) << table;
    const std::string line = table.substr(moving + 1, table.find('\n', moving + 1) - moving - 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), '^'), 3) << line;  // cycles~, net~ and array~
    EXPECT_NE(table.find("state:   the processor was shared with other work in every timed call"), std::string::npos)
        << table;
    EXPECT_NE(table.find("^:       not seen at rest"), std::string::npos) << table;
    EXPECT_EQ(state_warnings(stats).at(0),
              "the processor was shared with other work in every timed call: no figure was seen at rest");
    std::string problem;
    const std::unique_ptr<const Atlas> atlas = make_atlas(stats, exact_rows(stats), &problem);
    ASSERT_TRUE(atlas) << problem;
    const LevelVerdict& v = vectors_at_x86_64(*atlas);
    EXPECT_EQ(v.latency.not_at_rest.size(), 3u);
    EXPECT_NE(atlas_table(*atlas).find("not seen at rest, ranked by the shared state's figure: sse_flat_pbsrd, "
                                       "sse_moving_pbsrd,"),
              std::string::npos)
        << atlas_table(*atlas);
    // And the record says it again when read back.
    const std::optional<StatsRecord> back = parse_stats_record(stats_json_text(stats), &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_FALSE(back->rows[0].by_state.at("array").seen_at_rest);
}

}  // namespace neighbour_test
