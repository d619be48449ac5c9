/*
 * Reduces repeated timings to medians with intervals that assume no distribution, and compares two
 * samples by rank. The interval code first finds a rank from the sample count alone, then reads
 * the bounds off the sorted samples. run_interval builds on this and widens the result by the
 * medians of blocks and groups of rounds, so it needs the samples in the order they were taken.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>

#include "driver/platform/text.h"

Summary summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median =
        n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    return {samples.front(), median, samples.back()};
}

std::optional<std::size_t> median_interval_rank(std::size_t n, double confidence) {
    const double tail = (1.0 - confidence) / 2.0;
    // P(B <= j), summed in logarithms: 2^-n underflows long before n does.
    const double nn = static_cast<double>(n);
    double below = 0;
    std::size_t k = 0;
    // Adds up the chances of 0, 1, 2... samples below the median until they exceed one tail. At
    // 95% the tail is 0.025: n = 6 passes j = 0 (1/64) and fails at j = 1 (7/64), so k = 1. With n
    // = 5, 1/32 is already too much and k stays 0.
    for (std::size_t j = 0; j <= n / 2; ++j) {
        const double jj = static_cast<double>(j);
        below += std::exp(std::lgamma(nn + 1) - std::lgamma(jj + 1) - std::lgamma(nn - jj + 1) -
                          nn * std::log(2.0));
        if (below > tail) break;
        k = j + 1;
    }
    if (k == 0) return std::nullopt;
    return k;
}

std::optional<Interval> median_interval(std::vector<double> samples, double confidence) {
    const std::optional<std::size_t> k = median_interval_rank(samples.size(), confidence);
    if (!k) return std::nullopt;
    std::sort(samples.begin(), samples.end());
    // Ranks k and n + 1 - k, counted from 0: n = 10 with k = 2 takes places 1 and 8.
    return Interval{samples[*k - 1], samples[samples.size() - *k]};
}

std::vector<double> block_medians(const std::vector<double>& samples, std::size_t blocks) {
    // Keeps each block at one sample or more, as summarize needs; no samples give no blocks.
    blocks = std::min(blocks, samples.size());
    std::vector<double> medians;
    std::size_t start = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        // The remainder goes to the first blocks: 22 samples in 5 blocks make 5, 5, 4, 4, 4.
        const std::size_t length = samples.size() / blocks + (b < samples.size() % blocks ? 1 : 0);
        const std::vector<double> block(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                        samples.begin() + static_cast<std::ptrdiff_t>(start + length));
        medians.push_back(summarize(block).median);
        start += length;
    }
    return medians;
}

std::vector<double> picked(const std::vector<double>& samples, const std::vector<std::size_t>& at) {
    std::vector<double> values;
    for (const std::size_t i : at) {
        if (i < samples.size()) values.push_back(samples[i]);
    }
    return values;
}

double looks_confidence(unsigned looks, double confidence) {
    // The allowed error is split evenly: 5 looks at 0.95 give 0.99 each. Zero looks count as one.
    return 1 - (1 - confidence) / std::max(1U, looks);
}

std::optional<Interval> run_interval(const std::vector<double>& per_round,
                                     const std::vector<std::vector<std::size_t>>& groups, double confidence) {
    std::optional<Interval> interval = median_interval(per_round, confidence);
    if (!interval) return interval;
    const auto cover = [&](double m) {
        interval->lo = std::min(interval->lo, m);
        interval->hi = std::max(interval->hi, m);
    };
    // 13 rounds make 3 blocks; below 8 there are fewer than two, and nothing to compare.
    const std::size_t blocks = std::min(run_blocks, per_round.size() / rounds_per_block);
    if (blocks >= 2) {
        for (const double m : block_medians(per_round, blocks)) cover(m);
    }
    for (const std::vector<std::size_t>& group : groups) {
        const std::vector<double> values = picked(per_round, group);
        if (median_interval_rank(values.size(), confidence)) cover(summarize(values).median);
    }
    return interval;
}

double mann_whitney_p(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return 1.0;
    // Every value with the sample it came from, in order; ties take the
    // mean of the ranks they span.
    std::vector<std::pair<double, bool>> all;
    for (double x : a) all.emplace_back(x, true);
    for (double x : b) all.emplace_back(x, false);
    std::sort(all.begin(), all.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    const double n1 = static_cast<double>(a.size()), n2 = static_cast<double>(b.size());
    const double n = n1 + n2;
    double rank_sum_a = 0, ties = 0;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j].first == all[i].first) ++j;
        const double t = static_cast<double>(j - i);
        // Places i to j - 1 hold ranks i + 1 to j. A tie at places 1 and 2 spans ranks 2 and 3, so
        // both get 2.5.
        const double mean_rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
        for (std::size_t k = i; k < j; ++k) rank_sum_a += all[k].second ? mean_rank : 0.0;
        ties += t * t * t - t;
        i = j;
    }
    const double u1 = rank_sum_a - n1 * (n1 + 1) / 2.0;
    const double u = std::max(u1, n1 * n2 - u1);
    const double mean = n1 * n2 / 2.0;
    // Ties shrink the variance. When all n values are equal, ties is n³ - n, the bracket becomes
    // 0, and the check below avoids dividing by it.
    const double variance = n1 * n2 / 12.0 * ((n + 1) - ties / (n * (n - 1)));
    if (variance <= 0) return 1.0;  // every value the same
    const double z = (u - mean - 0.5) / std::sqrt(variance);
    // u is the larger of the two U values, so erfc gives both tails. If u equals the mean, the 0.5
    // correction makes z negative and erfc exceeds 1, hence the cap.
    return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

std::string with_interval(double value, const std::optional<Interval>& interval) {
    if (std::isnan(value)) return "-";
    if (!interval) return formatted("%.2f", value);
    // The interval need not be centred on the value: 13.31 in [13.30, 13.34] prints ±0.03, the
    // wider side.
    return formatted("%.2f ±%.2f", value, std::max(value - interval->lo, interval->hi - value));
}
