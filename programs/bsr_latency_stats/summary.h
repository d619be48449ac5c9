// Order statistics of repeated timings.
#ifndef BSR_LATENCY_STATS_SUMMARY_H
#define BSR_LATENCY_STATS_SUMMARY_H

#include <vector>

struct Summary {
    double min;
    double median;  // the mean of the two middle samples when their number is even
    double max;
};

// `samples` must not be empty.
Summary summarize(std::vector<double> samples);

#endif
