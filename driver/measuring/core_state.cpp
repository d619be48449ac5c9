/*
 * Classes each timed call by the median clock disagreement around it, then summarizes a figure's
 * samples separately for each state. Flags and samples are matched by index, so both must keep the
 * same order.
 */
#include "core_state.h"

#include <algorithm>
#include <cmath>

bool shared_around(const std::vector<double>& disagreements, std::size_t before) {
    // With a window of 3, call 5 takes readings 3 to 8, three on each side; the test keeps the
    // unsigned subtraction from wrapping for the earliest calls.
    const std::size_t first = before >= state_window - 1 ? before - (state_window - 1) : 0;
    const std::size_t end = std::min(disagreements.size(), before + 1 + state_window);
    if (first >= end) return false;
    const std::vector<double> near(disagreements.begin() + static_cast<std::ptrdiff_t>(first),
                                   disagreements.begin() + static_cast<std::ptrdiff_t>(end));
    return std::fabs(summarize(near).median) > shared_threshold;
}

std::size_t interval_minimum(double confidence) {
    std::size_t n = 1;
    while (!median_interval_rank(n, confidence)) ++n;
    return n;
}

bool enough_at_rest(std::size_t at_rest, std::size_t all, double confidence) {
    if (at_rest == all) return true;
    // At 95%, where an interval needs 6 samples, 20 in all ask for 6 at rest, while 8 in all ask
    // for only 4.
    const std::size_t needed = std::min(interval_minimum(confidence), (all + 1) / 2);
    return at_rest >= std::max<std::size_t>(needed, 1);
}

std::vector<double> samples_in(const std::vector<double>& samples, const std::vector<bool>& shared, bool in_shared) {
    std::vector<double> kept;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample beyond the end of the flags counts as at rest.
        const bool was_shared = i < shared.size() && shared[i];
        if (was_shared == in_shared) kept.push_back(samples[i]);
    }
    return kept;
}

namespace {

StateFigure state_figure(const std::vector<double>& samples, double confidence) {
    if (samples.empty()) return {};
    return {summarize(samples).median, run_interval(samples, {}, confidence), samples.size()};
}

}  // namespace

ByState figure_by_state(const std::vector<double>& samples, const std::vector<bool>& shared, double confidence) {
    ByState by;
    by.split.at_rest = state_figure(samples_in(samples, shared, false), confidence);
    by.split.shared = state_figure(samples_in(samples, shared, true), confidence);
    by.split.seen_at_rest = enough_at_rest(by.split.at_rest.samples, samples.size(), confidence);
    const StateFigure& headline = by.split.seen_at_rest ? by.split.at_rest : by.split.shared;
    by.median = headline.median;
    by.interval = headline.interval;
    return by;
}

// The half is rounded up: 5 rounds give a target of 3 and a cap of 10.
RestSearch rest_search_for(unsigned repeat) { return {(repeat + 1) / 2, 2 * repeat}; }
