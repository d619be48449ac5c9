#include "statistics.h"

#include <algorithm>
#include <cmath>

#include "text.h"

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
    return Interval{samples[*k - 1], samples[samples.size() - *k]};
}

std::string with_interval(double value, const std::optional<Interval>& interval) {
    if (!interval) return formatted("%.2f", value);
    return formatted("%.2f ±%.2f", value, std::max(value - interval->lo, interval->hi - value));
}
