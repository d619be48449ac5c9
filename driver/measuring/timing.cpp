#include "timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <utility>

#include "array_timing.h"
#include "call_timing.h"
#include "driver/registry/loop_body.h"
#include "measure.h"
#include "split_mix.h"

std::uint32_t TimedKernel::run() const {
    switch (figure) {
        case Figure::latency: return row->kernel();
        case Figure::throughput: return row->throughput();
        case Figure::array: return run_array_batches(*row);
        case Figure::call: return run_calls(*row, elements);
    }
    return 0;
}

bool reads_whole(double cycles) {
    const double whole = std::round(cycles);
    return whole >= 1 && std::fabs(cycles - whole) <= whole_tolerance * whole;
}

std::string not_whole_text(const NotWhole& chain) {
    const double whole = std::max(1.0, std::round(chain.cycles));
    char text[160];
    std::snprintf(text, sizeof text, "%s reads %.2f cycles, %.0f%% from a whole number", chain.chain.c_str(),
                  chain.cycles, std::fabs(chain.cycles - whole) / whole * 100);
    return text;
}

RoundsByState rounds_by_state(const std::vector<double>& round_disagreement) {
    RoundsByState states;
    for (std::size_t round = 0; round < round_disagreement.size(); ++round) {
        (std::fabs(round_disagreement[round]) > shared_threshold ? states.shared : states.at_rest).push_back(round);
    }
    return states;
}

std::optional<StateSplit> state_split(const std::vector<double>& per_round, const RoundsByState& states) {
    const std::vector<double> at_rest = picked(per_round, states.at_rest), shared = picked(per_round, states.shared);
    StateSplit split;
    for (auto [values, figure] : {std::pair{&at_rest, &split.at_rest}, std::pair{&shared, &split.shared}}) {
        if (values->empty()) continue;
        *figure = {summarize(*values).median, median_interval(*values), values->size()};
    }
    if (!split.moved()) return std::nullopt;
    return split;
}

bool RowStats::moved() const {
    for (const auto& [figure, split] : by_state) {
        if (split.moved()) return true;
    }
    return false;
}

bool RowStats::clock_moved() const {
    if (!clock_ratio || !clock_ratio_ci) return false;
    return clock_ratio_ci->lo > 1 + whole_tolerance || clock_ratio_ci->hi < 1 - whole_tolerance;
}

std::vector<std::string> RowStats::not_at_rest() const {
    std::vector<std::string> figures;
    for (const auto& [figure, split] : by_state) {
        if (!split.seen_at_rest) figures.push_back(figure);
    }
    return figures;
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
    const auto add = [&](const Row* row, Figure figure, std::size_t elements = 0) {
        if (row == nullptr || !can_run_row(*row, features)) return;
        if (figure == Figure::latency && row->kernel == nullptr) return;
        if (figure == Figure::throughput && row->throughput == nullptr) return;
        if ((figure == Figure::array || figure == Figure::call) && row->array == nullptr) return;
        for (const TimedKernel& t : plan) {
            if (t.row == row && t.figure == figure && t.elements == elements) return;
        }
        plan.push_back({row, figure, elements});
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
        if (measure.throughput && row->origin == MethodOrigin::dispatcher) {
            for (std::size_t elements : call_elements) add(row, Figure::call, elements);
        }
    }
    return plan;
}

namespace {

// One round's results, kept apart until it completes: a round cut short is
// dropped whole.
struct RoundResults {
    std::vector<std::optional<double>> ticks, cycles, clock_ratio;
    // Of each kernel, the place in `disagreements` of the reading before its
    // call (or its group's), which classes it with those near it.
    std::vector<std::size_t> reading_before;
    std::vector<double> disagreements, disagreements_after_wide;
    explicit RoundResults(std::size_t kernels)
        : ticks(kernels), cycles(kernels), clock_ratio(kernels), reading_before(kernels) {}
};

// Runs scalar code, the clock's one-cycle chain, until `cycles` have passed.
void run_scalar_code(const Clock& clock, std::uint64_t cycles) {
    for (double done = 0; done < static_cast<double>(cycles);) {
        done += clock.one_cycle.chain() * clock.one_cycle.cycles_per_instruction;
    }
}

// The kernels of AVX-512 code, timed together, a row's kernels one after
// another (the rows in the order their first kernel has in the round, the
// kernels of each in theirs), each row's first after an untimed call of
// itself; converted at the clock read before them (`before`, taken where
// no such code had just run) and after the scalar code that follows them
// has run long enough for the core to leave their clock; and the clock
// right after each row's code, against that one, its clock_ratio. Returns
// the reading after the group; `stopped` where told to stop.
ClockReading time_wide_group(const std::vector<TimedKernel>& plan, std::vector<std::size_t> wide,
                             const ClockReading& before, const Rounds& hooks, const Clock& clock,
                             RoundResults* results, bool* stopped) {
    std::vector<const Row*> rows;
    for (std::size_t k : wide) {
        if (std::find(rows.begin(), rows.end(), plan[k].row) == rows.end()) rows.push_back(plan[k].row);
    }
    std::stable_sort(wide.begin(), wide.end(), [&](std::size_t a, std::size_t b) {
        return std::find(rows.begin(), rows.end(), plan[a].row) < std::find(rows.begin(), rows.end(), plan[b].row);
    });
    std::vector<ClockReading> right_after(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if ((*stopped = hooks.stop())) return before;
        const std::size_t k = wide[i];
        const bool first_of_row = i == 0 || plan[wide[i - 1]].row != plan[k].row;
        const bool last_of_row = i + 1 == wide.size() || plan[wide[i + 1]].row != plan[k].row;
        if (first_of_row) {
            (void)plan[k].run();
        } else {
            hooks.warm_up(plan[k]);
        }
        results->ticks[k] = time_fenced([&] { return plan[k].run(); });
        if (last_of_row) {
            right_after[i] = read_clock(clock);
            results->disagreements_after_wide.push_back(disagreement(right_after[i]));
            for (std::size_t j = i; j-- > 0 && plan[wide[j]].row == plan[k].row;) right_after[j] = right_after[i];
        }
    }
    run_scalar_code(clock, scalar_settle_cycles);
    const ClockReading after = read_clock(clock);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const std::size_t k = wide[i];
        const bool scalar = plan[k].row->scalar();
        const double at_rest = ticks_per_cycle(before, after, scalar);
        results->cycles[k] = *results->ticks[k] / at_rest;
        results->clock_ratio[k] = ticks_per_cycle(right_after[i], right_after[i], scalar) / at_rest;
        // Classed by the readings the group is converted at: right after
        // wide code the chains may disagree for the code's own sake.
        results->reading_before[k] = results->disagreements.size() - 1;
    }
    results->disagreements.push_back(disagreement(after));
    return after;
}

}  // namespace

void start_rounds(const std::vector<TimedKernel>& plan, const Clock& clock) {
    bool wide_ran = false;
    for (const TimedKernel& t : plan) {
        (void)t.run();
        wide_ran = wide_ran || wide_code(*t.row);
    }
    if (wide_ran) run_scalar_code(clock, scalar_settle_cycles);
    (void)read_clock(clock);
}

// One function, though a long one: split around its timed calls, GCC kept
// `plan`'s address on the stack and loaded it again inside every timed
// window, which as one piece it keeps in a register.
bool time_round(const std::vector<TimedKernel>& plan, const std::vector<bool>& active, const Rounds& hooks,
                const Clock& clock, Timings* timings) {
    timings->ticks.resize(plan.size());
    timings->cycles.resize(plan.size());
    timings->shared.resize(plan.size());
    timings->clock_ratio.resize(plan.size());
    if (hooks.stop()) return false;
    hooks.before_round(timings->rounds);
    const auto timed = [&](std::size_t k) { return active.empty() || active[k]; };
    // The order of the whole plan, the kernels left out skipped: a kernel
    // keeps its neighbours whatever stops.
    std::vector<std::size_t> scalar_state, wide;
    for (std::size_t k : round_order(plan.size(), timings->rounds)) {
        if (timed(k)) (wide_code(*plan[k].row) ? wide : scalar_state).push_back(k);
    }
    // The group's place in the round, a shuffle's too.
    std::uint64_t state = ~std::uint64_t{timings->rounds};
    const std::size_t group_at = split_mix(state) % (scalar_state.size() + 1);
    RoundResults results(plan.size());
    ClockReading before = read_clock(clock);
    results.disagreements.push_back(disagreement(before));
    bool stopped = false;
    // Asked between kernels too, so that an interrupt ends the run within a
    // kernel's call; a round cut short is dropped whole.
    for (std::size_t i = 0; i <= scalar_state.size() && !stopped; ++i) {
        if (i == group_at && !wide.empty()) {
            before = time_wide_group(plan, wide, before, hooks, clock, &results, &stopped);
            if (stopped) break;
        }
        if (i == scalar_state.size()) break;
        if ((stopped = hooks.stop())) break;
        const std::size_t k = scalar_state[i];
        hooks.warm_up(plan[k]);
        const double ticks = time_fenced([&] { return plan[k].run(); });
        const ClockReading after = read_clock(clock);
        results.ticks[k] = ticks;
        results.cycles[k] = ticks / ticks_per_cycle(before, after, plan[k].row->scalar());
        results.reading_before[k] = results.disagreements.size() - 1;
        results.disagreements.push_back(disagreement(after));
        before = after;
    }
    if (stopped) return false;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        if (!results.ticks[k]) continue;
        timings->ticks[k].push_back(*results.ticks[k]);
        timings->cycles[k].push_back(*results.cycles[k]);
        timings->shared[k].push_back(shared_around(results.disagreements, results.reading_before[k]));
        if (results.clock_ratio[k]) timings->clock_ratio[k].push_back(*results.clock_ratio[k]);
    }
    // To four places, as a record keeps it, so that a reader classes each
    // round as the run did.
    timings->round_disagreement.push_back(std::round(summarize(results.disagreements).median * 1e4) / 1e4);
    timings->disagreements.insert(timings->disagreements.end(), results.disagreements.begin(),
                                  results.disagreements.end());
    timings->disagreements_after_wide.insert(timings->disagreements_after_wide.end(),
                                             results.disagreements_after_wide.begin(),
                                             results.disagreements_after_wide.end());
    ++timings->rounds;
    return true;
}

Timings time_rounds(const std::vector<TimedKernel>& plan, unsigned repeat, const Rounds& hooks,
                    const Clock& clock) {
    start_rounds(plan, clock);
    Timings timings;
    while (timings.rounds < repeat && time_round(plan, {}, hooks, clock, &timings)) {
    }
    timings.ticks.resize(plan.size());
    timings.cycles.resize(plan.size());
    timings.shared.resize(plan.size());
    timings.clock_ratio.resize(plan.size());
    return timings;
}

namespace {

// Which kernel of the plan times each figure of each row: its place in
// the plan.
struct KernelsOfRows {
    std::map<const Row*, std::size_t> latency, throughput, array;
    std::multimap<const Row*, std::size_t> calls;  // a dispatcher's, one per number of elements
};

KernelsOfRows kernels_of_rows(const std::vector<TimedKernel>& plan) {
    KernelsOfRows kernels;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Figure f = plan[i].figure;
        if (f == Figure::call) {
            kernels.calls.emplace(plan[i].row, i);
            continue;
        }
        (f == Figure::latency ? kernels.latency : f == Figure::throughput ? kernels.throughput
                                                                          : kernels.array)[plan[i].row] = i;
    }
    return kernels;
}

// Each baseline timed must read a whole number of cycles: those that did
// not, by row, each also added to `not_whole` where given.
std::map<const Row*, NotWhole> baselines_off_whole(const KernelsOfRows& kernels, const Timings& timings,
                                                   std::vector<NotWhole>* not_whole) {
    std::map<const Row*, NotWhole> off;
    for (const auto& [row, k] : kernels.latency) {
        if (!row->baseline || timings.cycles[k].empty()) continue;
        const double cycles = summarize(timings.cycles[k]).median;
        if (!reads_whole(cycles)) {
            off.emplace(row, NotWhole{row->name, cycles});
            if (not_whole != nullptr) not_whole->push_back({row->name, cycles});
        }
    }
    return off;
}

// What every row's figures are drawn from.
struct Derivation {
    std::span<const Row> table;
    const std::vector<TimedKernel>& plan;
    const Timings& timings;
    KernelsOfRows kernels;
    std::map<const Row*, NotWhole> not_whole_baselines{};

    // The place in the plan of `row`'s kernel among those `of` one figure,
    // where it completed a round.
    std::optional<std::size_t> timed_kernel(const std::map<const Row*, std::size_t>& of, const Row* row) const {
        const auto found = of.find(row);
        if (found == of.end() || timings.cycles[found->second].empty()) return std::nullopt;
        return found->second;
    }
    // A figure at rest, with both states' kept beside it in the row's by_state.
    ByState estimate(const std::vector<double>& per_round, const std::vector<bool>& shared, const char* figure,
                     RowStats* s) const {
        const ByState by = figure_by_state(per_round, shared, timings.confidence);
        s->by_state[figure] = by.split;
        return by;
    }
};

// The net figure: the median of the rounds' differences from the domain
// baseline's cycles; none (NaN) where the baseline read off a whole number
// or was not timed.
void derive_net(const Derivation& d, const Row& row, std::size_t k, RowStats* s) {
    const std::vector<double>& cycles = d.timings.cycles[k];
    const std::vector<bool>& shared = d.timings.shared[k];
    const Row* baseline_row = domain_baseline(d.table, row);
    const auto baseline = d.kernels.latency.find(baseline_row);
    const auto off = d.not_whole_baselines.find(baseline_row);
    if (off != d.not_whole_baselines.end()) {
        // A difference from a baseline that read wrong would be wrong.
        s->net = std::nan("");
        s->net_withheld = not_whole_text(off->second);
        return;
    }
    if (baseline == d.kernels.latency.end()) {
        s->net = std::nan("");
        return;
    }
    // Its rounds are the first of its baseline's, which runs as long as
    // any row of its domain does.
    const std::vector<double>& base = d.timings.cycles[baseline->second];
    const std::vector<bool>& base_shared = d.timings.shared[baseline->second];
    std::vector<double> differences;
    std::vector<bool> either_shared;
    for (std::size_t round = 0; round < cycles.size() && round < base.size(); ++round) {
        differences.push_back(cycles[round] - base[round]);
        either_shared.push_back(shared[round] || base_shared[round]);
    }
    const ByState n = d.estimate(differences, either_shared, "net", s);
    s->net = n.median;
    s->net_ci = n.interval;
    s->net_rounds = differences;
    s->net_shared = either_shared;
}

// The latency figures of latency kernel `k`: ticks, core cycles, net.
void derive_latency(const Derivation& d, const Row& row, std::size_t k, RowStats* s) {
    const std::vector<double>& cycles = d.timings.cycles[k];
    const std::vector<bool>& shared = d.timings.shared[k];
    const ByState e = d.estimate(cycles, shared, "cycles", s);
    s->measured = true;
    s->ticks = summarize(d.timings.ticks[k]);
    s->cycles = e.median;
    s->cycles_ci = e.interval;
    s->cycles_rounds = cycles;
    s->cycles_shared = shared;
    derive_net(d, row, k, s);
}

// The clock around its own code, by its first kernel timed in the AVX-512
// group.
void derive_clock_ratio(const Derivation& d, const Row* row, RowStats* s) {
    for (const auto* kernels : {&d.kernels.latency, &d.kernels.throughput, &d.kernels.array}) {
        const auto found = kernels->find(row);
        if (s->clock_ratio || found == kernels->end()) continue;
        const std::vector<double>& ratios = d.timings.clock_ratio[found->second];
        if (ratios.empty()) continue;
        s->clock_ratio = summarize(ratios).median;
        s->clock_ratio_ci = median_interval(ratios);
    }
}

// A throughput kernel's steps are those of all its chains, so its cycles
// per step are one chain's over their number.
void derive_throughput(const Derivation& d, const Row& row, std::size_t k, RowStats* s) {
    s->tput_rounds = d.timings.cycles[k];
    s->tput_shared = d.timings.shared[k];
    const ByState e = d.estimate(s->tput_rounds, s->tput_shared, "tput", s);
    s->throughput_measured = true;
    s->tput = e.median;
    s->tput_ci = e.interval;
    s->lanes_per_cycle = row.lanes / s->tput;
}

// Lanes per cycle over the array round by round: its median and interval
// are those of the figure itself.
void derive_array(const Derivation& d, const Row& row, std::size_t k, RowStats* s) {
    for (double cycles : d.timings.cycles[k]) s->array_rounds.push_back(row.lanes / cycles);
    s->array_shared = d.timings.shared[k];
    const ByState e = d.estimate(s->array_rounds, s->array_shared, "array", s);
    s->array_measured = true;
    s->array = e.median;
    s->array_ci = e.interval;
}

// A dispatcher's core cycles a call: each call's "step" is the call itself.
void derive_per_call(const Derivation& d, const Row* row, RowStats* s) {
    for (auto [at, end] = d.kernels.calls.equal_range(row); at != end; ++at) {
        const std::vector<double>& per_round = d.timings.cycles[at->second];
        if (per_round.empty()) continue;
        const std::vector<bool>& shared = d.timings.shared[at->second];
        const ByState e = figure_by_state(per_round, shared, d.timings.confidence);
        s->per_call.push_back({d.plan[at->second].elements, e.median, e.interval, per_round, shared});
    }
}

// One selected row's facts and figures: none but what it lacks where the
// processor cannot run it, none where no round was completed.
RowStats derive_row(const Derivation& d, const Row* row, const CpuFeatures& features) {
    RowStats s;
    static_cast<RowFacts&>(s) = facts_of(*row, row->origin == MethodOrigin::compiler ? what_it_does(*row) : std::string());
    if (!can_run_row(*row, features)) {
        s.missing = features_text(missing_for(*row, features));
        return s;
    }
    if (d.timings.rounds == 0) return s;
    if (const auto k = d.timed_kernel(d.kernels.latency, row)) derive_latency(d, *row, *k, &s);
    derive_clock_ratio(d, row, &s);
    if (const auto k = d.timed_kernel(d.kernels.throughput, row)) derive_throughput(d, *row, *k, &s);
    if (const auto k = d.timed_kernel(d.kernels.array, row)) derive_array(d, *row, *k, &s);
    derive_per_call(d, row, &s);
    return s;
}

}  // namespace

std::vector<RowStats> derive_stats(std::span<const Row> table, std::span<const Row* const> rows,
                                   const CpuFeatures& features, const std::vector<TimedKernel>& plan,
                                   const Timings& timings, std::vector<NotWhole>* not_whole) {
    Derivation d{.table = table, .plan = plan, .timings = timings, .kernels = kernels_of_rows(plan)};
    d.not_whole_baselines = baselines_off_whole(d.kernels, timings, not_whole);
    std::vector<RowStats> derived;
    for (const Row* row : rows) derived.push_back(derive_row(d, row, features));
    return derived;
}

Collected collect_stats(std::span<const Row> table, std::span<const Row* const> rows,
                        const CpuFeatures& features, unsigned repeat, const Rounds& hooks,
                        Measure measure, const Clock& clock) {
    const std::vector<TimedKernel> plan = plan_timings(table, rows, features, measure);
    Timings timings = time_rounds(plan, repeat, hooks, clock);
    if (timings.rounds == repeat) {
        (void)time_rounds_until_rest(table, plan, rest_search_for(repeat), hooks, clock, &timings);
    }
    return collected_from(table, rows, features, plan, timings, clock);
}

Collected collected_from(std::span<const Row> table, std::span<const Row* const> rows, const CpuFeatures& features,
                         const std::vector<TimedKernel>& plan, const Timings& timings, const Clock& clock) {
    Collected collected;
    collected.confidence = timings.confidence;
    collected.rows = derive_stats(table, rows, features, plan, timings, &collected.not_whole);
    collected.rounds = timings.rounds;
    collected.round_disagreement = timings.round_disagreement;
    for (const std::vector<bool>& kernel : timings.shared) {
        for (const bool shared : kernel) ++(shared ? collected.calls.shared : collected.calls.at_rest);
    }
    if (!timings.disagreements.empty()) collected.clock_disagreement = summarize(timings.disagreements).median;
    if (!timings.disagreements_after_wide.empty()) {
        collected.clock_disagreement_after_wide = summarize(timings.disagreements_after_wide).median;
    }
    // The clock chains, one against the other: the slower reads more than
    // its whole cycles.
    if (const std::optional<double> d = collected.clock_disagreement) {
        const double add = clock.one_cycle.cycles_per_instruction, imul = clock.three_cycle.cycles_per_instruction;
        const NotWhole chain = *d > 0 ? NotWhole{"the ADD clock chain", add * (1 + *d), true}
                                      : NotWhole{"the IMUL clock chain", imul / (1 + *d), true};
        if (!reads_whole(chain.cycles)) collected.not_whole.push_back(chain);
    }
    return collected;
}
