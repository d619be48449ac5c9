#include "timing.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "array_timing.h"
#include "loop_body.h"
#include "measure.h"
#include "split_mix.h"

namespace {

// A row's figure and its interval from its per-round values.
struct Estimate {
    double median;
    std::optional<Interval> interval;
};

Estimate estimate(const std::vector<double>& per_round) {
    return {summarize(per_round).median, run_interval(per_round)};
}

}  // namespace

std::uint32_t TimedKernel::run() const {
    switch (figure) {
        case Figure::latency: return row->kernel();
        case Figure::throughput: return row->throughput();
        case Figure::array: return run_array_batches(*row);
    }
    return 0;
}

std::vector<std::size_t> round_order(std::size_t n, unsigned round) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::uint64_t state = round;
    for (std::size_t i = n; i > 1; --i) {
        std::swap(order[i - 1], order[split_mix(state) % i]);
    }
    return order;
}

std::vector<TimedKernel> plan_timings(std::span<const Row> table, std::span<const Row* const> rows,
                                      const CpuFeatures& features, Measure measure) {
    std::vector<TimedKernel> plan;
    const auto add = [&](const Row* row, Figure figure) {
        if (row == nullptr || !can_run_row(*row, features)) return;
        if (figure == Figure::latency && row->kernel == nullptr) return;
        if (figure == Figure::throughput && row->throughput == nullptr) return;
        if (figure == Figure::array && row->array == nullptr) return;
        for (const TimedKernel& t : plan) {
            if (t.row == row && t.figure == figure) return;
        }
        plan.push_back({row, figure});
    };
    if (measure.latency) {
        for (const Row* row : rows) {
            if (row->kernel != nullptr) add(domain_baseline(table, *row), Figure::latency);
        }
    }
    for (const Row* row : rows) {
        if (measure.latency) add(row, Figure::latency);
        if (measure.throughput) add(row, Figure::throughput);
        if (measure.throughput) add(row, Figure::array);
    }
    return plan;
}

Timings time_rounds(const std::vector<TimedKernel>& plan, unsigned repeat, const Rounds& hooks,
                    const Clock& clock) {
    for (const TimedKernel& t : plan) (void)t.run();
    (void)read_clock(clock);
    Timings timings;
    timings.ticks.resize(plan.size());
    timings.cycles.resize(plan.size());
    for (; timings.rounds < repeat && !hooks.stop(); ++timings.rounds) {
        hooks.before_round(timings.rounds);
        const std::vector<std::size_t> order = round_order(plan.size(), timings.rounds);
        ClockReading before = read_clock(clock);
        std::vector<double> disagreements{disagreement(before)};
        // Asked between kernels too, so that an interrupt ends the run
        // within a kernel's call; a round cut short is dropped whole.
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (hooks.stop()) {
                for (std::size_t done = 0; done < i; ++done) {
                    timings.ticks[order[done]].pop_back();
                    timings.cycles[order[done]].pop_back();
                }
                return timings;
            }
            const std::size_t k = order[i];
            const double ticks = time_fenced([&] { return plan[k].run(); });
            const ClockReading after = read_clock(clock);
            timings.ticks[k].push_back(ticks);
            timings.cycles[k].push_back(ticks / ticks_per_cycle(before, after, plan[k].row->scalar()));
            disagreements.push_back(disagreement(after));
            before = after;
        }
        timings.disagreements.insert(timings.disagreements.end(), disagreements.begin(), disagreements.end());
    }
    return timings;
}

std::vector<RowStats> derive_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                   const CpuFeatures& features, const std::vector<TimedKernel>& plan,
                                   const Timings& timings) {
    // A throughput kernel's steps are those of all its chains, so its
    // cycles per step are one chain's over their number. The net figure is
    // the median of the rounds' differences from the baseline's cycles.
    std::map<const Row*, std::size_t> latency_of, throughput_of, array_of;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Figure f = plan[i].figure;
        (f == Figure::latency ? latency_of : f == Figure::throughput ? throughput_of : array_of)[plan[i].row] = i;
    }

    std::vector<RowStats> derived;
    for (const Row* row : rows) {
        RowStats s;
        static_cast<RowFacts&>(s) =
            facts_of(*row, row->origin == MethodOrigin::compiler ? what_it_does(*row) : std::string());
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
            const std::vector<double>& cycles = timings.cycles[found->second];
            const Estimate e = estimate(cycles);
            s.measured = true;
            s.ticks = summarize(timings.ticks[found->second]);
            s.cycles = e.median;
            s.cycles_ci = e.interval;
            s.cycles_rounds = cycles;
            const auto baseline = latency_of.find(domain_baseline(table, *row));
            if (baseline != latency_of.end()) {
                const std::vector<double>& base = timings.cycles[baseline->second];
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
            s.tput_rounds = timings.cycles[found->second];
            const Estimate e = estimate(s.tput_rounds);
            s.throughput_measured = true;
            s.tput = e.median;
            s.tput_ci = e.interval;
            s.lanes_per_cycle = row->lanes / s.tput;
        }
        if (const auto found = array_of.find(row); found != array_of.end()) {
            // Lanes per cycle round by round: its median and interval are
            // those of the figure itself.
            for (double cycles : timings.cycles[found->second]) s.array_rounds.push_back(row->lanes / cycles);
            const Estimate e = estimate(s.array_rounds);
            s.array_measured = true;
            s.array = e.median;
            s.array_ci = e.interval;
        }
        derived.push_back(s);
    }
    return derived;
}

Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& hooks,
                        Measure measure, const Clock& clock) {
    const std::vector<TimedKernel> plan = plan_timings(table, rows, features, measure);
    const Timings timings = time_rounds(plan, repeat, hooks, clock);
    Collected collected{derive_stats(table, rows, features, plan, timings), timings.rounds, std::nullopt};
    if (!timings.disagreements.empty()) collected.clock_disagreement = summarize(timings.disagreements).median;
    return collected;
}
