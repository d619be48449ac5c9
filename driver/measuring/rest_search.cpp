/*
 * Goes on timing rounds until the kernels have enough of them at rest or the cap is met. Each pass
 * rebuilds a mask from the rounds recorded so far and hands it to time_round, which times the
 * marked kernels and appends to the same Timings. Kernels that reach the target drop out.
 */
#include <algorithm>

#include "timing.h"

namespace {

// The place in `plan` of the latency kernel of `row`'s domain baseline, if
// the plan has it.
std::optional<std::size_t> baseline_of(std::span<const Row> table, const std::vector<TimedKernel>& plan,
                                       const Row& row) {
    const Row* baseline = domain_baseline(table, row);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        if (plan[k].row == baseline && plan[k].figure == Figure::latency) return k;
    }
    return std::nullopt;
}

std::size_t at_rest_count(const std::vector<bool>& shared, const std::vector<bool>* beside) {
    std::size_t count = 0;
    for (std::size_t round = 0; round < shared.size(); ++round) {
        // A round past the end of the baseline's record counts as shared. Shared {0,0,1} beside
        // {0,1} gives 1, for round 0.
        const bool beside_shared = beside != nullptr && (round >= beside->size() || (*beside)[round]);
        if (!shared[round] && !beside_shared) ++count;
    }
    return count;
}

}  // namespace

std::vector<bool> short_of_rest(std::span<const Row> table, const std::vector<TimedKernel>& plan,
                                const Timings& timings, unsigned target) {
    std::vector<bool> mask(plan.size(), false);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        if (k >= timings.shared.size() || timings.shared[k].empty()) continue;  // never timed: nothing to add to
        std::optional<std::size_t> baseline;
        if (plan[k].figure == Figure::latency && !plan[k].row->baseline) baseline = baseline_of(table, plan, *plan[k].row);
        const std::vector<bool>* beside = baseline ? &timings.shared[*baseline] : nullptr;
        if (at_rest_count(timings.shared[k], beside) >= target) continue;
        mask[k] = true;
        // The net figure pairs row and baseline by round index, so the baseline must run whenever
        // its row does, even with enough rest of its own.
        if (baseline) mask[*baseline] = true;
    }
    return mask;
}

bool time_rounds_until_rest(std::span<const Row> table, const std::vector<TimedKernel>& plan, RestSearch search,
                            const Rounds& hooks, const Clock& clock, Timings* timings) {
    while (timings->rounds < search.cap) {
        const std::vector<bool> mask = short_of_rest(table, plan, *timings, search.target);
        if (std::none_of(mask.begin(), mask.end(), [](bool b) { return b; })) return true;
        if (!time_round(plan, mask, hooks, clock, timings)) return false;
    }
    // The cap gives true as well; false means that a round was stopped.
    return true;
}
