// The statistics of repeated timings: order statistics and the
// distribution-free interval of the median, on samples whose order
// statistics are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "driver/measuring/statistics.h"

namespace {

TEST(Summary, MinimumMedianMaximum) {
    struct Case {
        std::vector<double> samples;
        double min, median, max;
    };
    const Case cases[] = {
        {{5.0}, 5.0, 5.0, 5.0},
        {{3.0, 1.0, 2.0}, 1.0, 2.0, 3.0},
        {{4.0, 1.0, 3.0, 2.0}, 1.0, 2.5, 4.0},  // even: mean of the middle two
        {{2.0, 9.0, 2.0, 2.0, 7.0}, 2.0, 2.0, 9.0},
    };
    for (const Case& c : cases) {
        const Summary s = summarize(c.samples);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.max, c.max);
    }
}

// The ranks against the binomial tail: the largest k with
// P(B(n, 1/2) <= k - 1) <= 2.5%, e.g. n = 6: P(B = 0) = 1/64 = 1.6%, while
// n = 5: 1/32 = 3.1%, so 6 is the smallest count with an interval.
TEST(MedianInterval, RanksFromTheBinomialTail) {
    const std::pair<std::size_t, std::size_t> ranks[] = {
        {6, 1}, {7, 1}, {8, 1}, {9, 2}, {10, 2}, {20, 6}, {21, 6}, {101, 41}, {201, 87}};
    for (const auto& [n, k] : ranks) EXPECT_EQ(median_interval_rank(n), k) << n;
    for (const std::size_t n : {0, 1, 2, 5}) EXPECT_FALSE(median_interval_rank(n)) << n;
    EXPECT_EQ(median_interval_rank(20, 0.99), 4u);  // P(B <= 3) = 0.13%, P(B <= 4) = 0.59%
}

TEST(MedianInterval, TheOrderStatisticsOfTheRanks) {
    struct Case {
        std::size_t n;
        double lo, hi;  // x(k) and x(n+1-k) of the samples 1, 2, ..., n
    };
    const Case cases[] = {
        {6, 1, 6},    // the smallest count: the whole range
        {9, 2, 8},    // odd
        {10, 2, 9},   // even
        {101, 41, 61},
    };
    for (const Case& c : cases) {
        std::vector<double> samples(c.n);
        std::iota(samples.begin(), samples.end(), 1.0);
        std::reverse(samples.begin(), samples.end());  // the order they come in does not count
        std::rotate(samples.begin(), samples.begin() + c.n / 3, samples.end());
        const auto interval = median_interval(samples);
        ASSERT_TRUE(interval) << c.n;
        EXPECT_EQ(interval->lo, c.lo) << c.n;
        EXPECT_EQ(interval->hi, c.hi) << c.n;
    }
    EXPECT_FALSE(median_interval({1, 2, 3, 4, 5}));
    // Ties hold: an interval of one value.
    const auto flat = median_interval(std::vector<double>(10, 2.5));
    EXPECT_EQ(flat->lo, 2.5);
    EXPECT_EQ(flat->hi, 2.5);
}

}  // namespace

// Worked by hand, as SciPy's mannwhitneyu(use_continuity=True,
// method="asymptotic") reports them:
// - 1..5 against 6..10: U = 25, mean 12.5, variance 25 * 11 / 12,
//   z = 12 / 4.787 = 2.507, p = 0.01219;
// - {1, 2, 2, 3} against {2, 3, 3, 4}: mid-ranks 1, 3, 3, 6 give U = 13,
//   the two triple ties take 48 off: variance 16 / 12 * (9 - 48 / 56),
//   z = 4.5 / 3.295 = 1.366, p = 0.1720.
TEST(RankTest, TwoSidedPValueWithTiesAndContinuity) {
    struct Case {
        std::vector<double> a, b;
        double p;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0.012186},
        {{1, 2, 2, 3}, {2, 3, 3, 4}, 0.172034},
        {{4, 4, 4}, {4, 4, 4}, 1.0},           // every value the same
        {{1, 5, 2, 6}, {6, 1, 5, 2}, 1.0},     // one sample in another order
        {{}, {1, 2}, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(mann_whitney_p(c.a, c.b), c.p, 1e-6);
        EXPECT_NEAR(mann_whitney_p(c.b, c.a), c.p, 1e-6);  // two-sided: either order
    }
}

// A run's interval: the order statistics' where its blocks of rounds
// agree; widened to their medians where the machine changed state midway.
TEST(RunInterval, WidensToTheBlocksOfRoundsWhereTheyDisagree) {
    std::vector<double> steady, shifted;
    for (int i = 0; i < 100; ++i) {
        const double wobble = 0.001 * (i % 7);
        steady.push_back(2.0 + wobble);
        shifted.push_back((i < 80 ? 2.0 : 1.95) + wobble);
    }
    EXPECT_EQ(run_interval(steady)->lo, median_interval(steady)->lo);
    EXPECT_EQ(run_interval(steady)->hi, median_interval(steady)->hi);
    // Five blocks of 20, the last after the change: their medians.
    const std::vector<double> medians = block_medians(shifted, 5);
    const double expected[] = {2.003, 2.003, 2.003, 2.003, 1.953};
    ASSERT_EQ(medians.size(), 5u);
    for (std::size_t b = 0; b < 5; ++b) EXPECT_NEAR(medians[b], expected[b], 1e-12);
    const Interval within = *median_interval(shifted), widened = *run_interval(shifted);
    EXPECT_GT(within.lo, 1.99);  // the order statistics see the first state only
    EXPECT_NEAR(widened.lo, 1.953, 1e-12);
    EXPECT_EQ(widened.hi, std::max(within.hi, medians[0]));
    // Too few rounds for blocks of four: the order statistics alone; too
    // few for an interval: none.
    const std::vector<double> seven{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(run_interval(seven)->lo, median_interval(seven)->lo);
    EXPECT_FALSE(run_interval({1, 2, 3}));
    EXPECT_EQ(block_medians({1, 2, 3, 4, 5, 6, 7}, 3), (std::vector<double>{2, 4.5, 6.5}));
}
