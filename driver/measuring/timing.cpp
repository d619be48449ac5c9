#include "timing.h"

#include <cmath>
#include <map>

#include "measure.h"

namespace {

// A row's figure and its interval from its per-round values.
struct Estimate {
    double median;
    std::optional<Interval> interval;
};

Estimate estimate(const std::vector<double>& per_round) {
    return {summarize(per_round).median, median_interval(per_round)};
}

}  // namespace

std::vector<TimedKernel> plan_timings(std::span<const Row> table, std::span<const Row* const> rows,
                                      const CpuFeatures& features, Measure measure) {
    std::vector<TimedKernel> plan{{find_row(table, "gpr_nothing"), false}};
    const auto add = [&](const Row* row, bool throughput) {
        if (row == nullptr || !can_run_row(*row, features)) return;
        if (throughput && row->throughput == nullptr) return;
        for (const TimedKernel& t : plan) {
            if (t.row == row && t.throughput == throughput) return;
        }
        plan.push_back({row, throughput});
    };
    if (measure.latency) {
        for (const Row* row : rows) add(domain_baseline(table, *row), false);
    }
    for (const Row* row : rows) {
        if (measure.latency) add(row, false);
        if (measure.throughput) add(row, true);
    }
    return plan;
}

Timings time_rounds(const std::vector<TimedKernel>& plan, unsigned repeat, const Rounds& hooks) {
    for (const TimedKernel& t : plan) (void)t.kernel()();
    Timings timings;
    timings.ticks.resize(plan.size());
    for (; timings.rounds < repeat && !hooks.stop(); ++timings.rounds) {
        hooks.before_round(timings.rounds);
        // Asked between kernels too, so that an interrupt ends the run
        // within a kernel's call; a round cut short is dropped whole.
        for (std::size_t i = 0; i < plan.size(); ++i) {
            if (hooks.stop()) {
                for (std::size_t done = 0; done < i; ++done) timings.ticks[done].pop_back();
                return timings;
            }
            timings.ticks[i].push_back(time_one_call(plan[i].kernel()));
        }
    }
    return timings;
}

std::vector<RowStats> derive_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                   const CpuFeatures& features, const std::vector<TimedKernel>& plan,
                                   const Timings& timings) {
    // Core cycles: each round's ticks per step over the calibration's ticks
    // per step of the same round, a few milliseconds apart and so at the
    // same clock; the median of these ratios follows neither the clock's
    // drift over the run nor a single disturbed round. A throughput
    // kernel's steps are those of all its chains, so its ratio is one
    // chain's cycles per step over their number. The net figure is the
    // median of the rounds' differences from the baseline's ratio.
    const auto ratios = [&](std::size_t i) {
        std::vector<double> per_round;
        for (unsigned round = 0; round < timings.rounds; ++round) {
            per_round.push_back(timings.ticks[i][round] / timings.ticks[0][round]);
        }
        return per_round;
    };
    std::map<const Row*, std::size_t> latency_of, throughput_of;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        (plan[i].throughput ? throughput_of : latency_of)[plan[i].row] = i;
    }

    std::vector<RowStats> derived;
    for (const Row* row : rows) {
        RowStats s;
        s.name = row->name;
        s.origin = row->origin;
        s.requirement = row->needs;
        if (!can_run_row(*row, features)) {
            s.missing = features_text(missing_for(*row, features));
            derived.push_back(s);
            continue;
        }
        if (timings.rounds == 0) {
            derived.push_back(s);
            continue;
        }
        if (const auto found = latency_of.find(row); found != latency_of.end()) {
            const std::vector<double> cycles = ratios(found->second);
            const Estimate e = estimate(cycles);
            s.measured = true;
            s.ticks = summarize(timings.ticks[found->second]);
            s.cycles = e.median;
            s.cycles_ci = e.interval;
            s.cycles_rounds = cycles;
            const auto baseline = latency_of.find(domain_baseline(table, *row));
            if (baseline != latency_of.end()) {
                const std::vector<double> base = ratios(baseline->second);
                std::vector<double> differences;
                for (unsigned round = 0; round < timings.rounds; ++round) {
                    differences.push_back(cycles[round] - base[round]);
                }
                const Estimate n = estimate(differences);
                s.net = n.median;
                s.net_ci = n.interval;
                s.net_rounds = differences;
            } else {
                s.net = std::nan("");
            }
        }
        if (const auto found = throughput_of.find(row); found != throughput_of.end()) {
            s.tput_rounds = ratios(found->second);
            const Estimate e = estimate(s.tput_rounds);
            s.throughput_measured = true;
            s.tput = e.median;
            s.tput_ci = e.interval;
            s.lanes_per_cycle = row->lanes / s.tput;
        }
        derived.push_back(s);
    }
    return derived;
}

Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& hooks,
                        Measure measure) {
    const std::vector<TimedKernel> plan = plan_timings(table, rows, features, measure);
    const Timings timings = time_rounds(plan, repeat, hooks);
    return {derive_stats(table, rows, features, plan, timings), timings.rounds};
}
