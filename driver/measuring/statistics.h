// Order statistics of repeated timings: the minimum, median and maximum,
// and a distribution-free confidence interval of the median.
#ifndef BSR_LATENCY_DRIVER_STATISTICS_H
#define BSR_LATENCY_DRIVER_STATISTICS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct Summary {
    double min;
    double median;  // the mean of the two middle samples when their number is even
    double max;
};

// `samples` must not be empty.
Summary summarize(std::vector<double> samples);

struct Interval {
    double lo, hi;
    bool overlaps(const Interval& other) const { return lo <= other.hi && other.lo <= hi; }
};

// The 1-based rank k of the interval [x(k), x(n+1-k)] of n sorted samples
// that covers their population's median with at least `confidence`,
// whatever the distribution: the largest k with P(B <= k - 1) <= (1 -
// confidence) / 2 for B ~ Binomial(n, 1/2), as each sample lies below the
// median with chance 1/2. Nothing where even [min, max] is not sure
// enough: at 95%, below 6 samples.
std::optional<std::size_t> median_interval_rank(std::size_t n, double confidence = 0.95);

// That interval of `samples`.
std::optional<Interval> median_interval(std::vector<double> samples, double confidence = 0.95);

// The medians of `blocks` runs of consecutive samples, as even in length
// as they divide (the first ones one longer); fewer blocks where there are
// fewer samples than blocks.
std::vector<double> block_medians(const std::vector<double>& samples, std::size_t blocks);

// The blocks a run's rounds are cut into to see whether it drifted, and
// the fewest rounds each must hold.
inline constexpr std::size_t run_blocks = 5;
inline constexpr std::size_t rounds_per_block = 4;

// The interval of a run's median over its rounds in their order:
// median_interval, widened where needed to cover the medians of the run's
// blocks of consecutive rounds (up to run_blocks of rounds_per_block or
// more), and those of each of `groups` (the places of some of the rounds)
// that holds enough rounds for an interval of its own. The order
// statistics assume rounds that are alike; a machine that changes state
// within the run makes its blocks, or the groups of rounds in each state,
// disagree, and the interval then spans them. None where median_interval
// has none.
std::optional<Interval> run_interval(const std::vector<double>& per_round,
                                     const std::vector<std::vector<std::size_t>>& groups = {},
                                     double confidence = 0.95);

// The confidence of each of `looks` intervals such that all of them cover
// their medians at once with `confidence` (Bonferroni): an interval taken
// at whichever look a data-driven rule stopped at covers with at least
// `confidence`. 1 look: `confidence` itself.
double looks_confidence(unsigned looks, double confidence = 0.95);

// The values of `samples` at the places `at`.
std::vector<double> picked(const std::vector<double>& samples, const std::vector<std::size_t>& at);

// The two-sided Mann-Whitney U test of whether two samples come from one
// distribution, as google/benchmark's compare.py runs it (SciPy's
// mannwhitneyu): the p-value by the normal approximation, with the ties'
// correction and the continuity correction. 1 where either sample is empty.
double mann_whitney_p(const std::vector<double>& a, const std::vector<double>& b);

// Below it, the two samples differ: google/benchmark's alpha.
inline constexpr double rank_test_alpha = 0.05;

// A figure as the reports print it, with the larger half of its interval
// where it has one: "13.31 ±0.03", "13.31"; "-" for none (NaN).
std::string with_interval(double value, const std::optional<Interval>& interval);

#endif
