#include "atlas_fixtures.h"

#include <gtest/gtest.h>

#include "driver/registry/run_table.h"

Features every_level() {
    namespace f = feature;
    return f::sse2 | f::sse3 | f::ssse3 | f::sse41 | f::sse42 | f::popcnt | f::avx | f::avx2 | f::fma | f::f16c |
           f::bmi1 | f::bmi2 | f::lzcnt | f::avx512f | f::avx512cd | f::avx512vl | f::avx512bw | f::avx512dq;
}

std::pair<StatsRecord, ExactnessRecord> records_of(const std::vector<Timed>& rows, Features runs) {
    StatsRecord stats;
    ExactnessRecord exactness;
    stats.machine.runs = exactness.machine.runs = runs;
    stats.run.date = exactness.date = "2026-12-14T12:00:00Z";
    for (const Timed& t : rows) {
        const Row* row = find_row(every_row(), t.name);
        EXPECT_NE(row, nullptr) << t.name;
        RowStats s;
        if (row != nullptr) static_cast<RowFacts&>(s) = facts_of(*row);
        s.name = t.name;
        s.requirement = row != nullptr ? row->needs : 0;
        s.measured = s.throughput_measured = true;
        s.cycles = t.net + 2;
        s.net = t.net;
        s.net_ci = Interval{t.net - 0.05, t.net + 0.05};
        s.tput = 1;
        s.tput_ci = Interval{0.99, 1.01};
        s.lanes_per_cycle = t.lanes;
        if (t.array) {
            s.array_measured = true;
            s.array = *t.array;
            s.array_ci = Interval{*t.array * 0.99, *t.array * 1.01};
        }
        // A compiler's loop and a dispatcher have no chain to time: their array~ alone.
        if (row != nullptr && (row->origin == MethodOrigin::compiler || row->origin == MethodOrigin::dispatcher)) {
            s.measured = s.throughput_measured = false;
        }
        stats.rows.push_back(s);
        RowReport r;
        static_cast<RowFacts&>(r) = s;
        r.lane_bits = s.lane_bits = row != nullptr ? row->lane_bits : 32;
        if (r.lane_bits == 64) r.check.swept = 261095424;  // the full sweep's inputs
        r.check.wrong = {t.wrong_below, t.wrong_from};
        if (t.wrong_below + t.wrong_from > 0) r.check.first = WrongInput{t.wrong_below > 0 ? 0x01FFFFFFU : 0x80000000U, 0};
        r.check.zero_checked = true;
        r.check.every_lane = true;  // as a run proves every row it names
        r.check.zero = t.zero;
        if (t.crashed) r.check.crashed = Crash{"SIGSEGV", {0x12000000, 0x12400000}};
        exactness.rows.push_back(r);
    }
    return {stats, exactness};
}

