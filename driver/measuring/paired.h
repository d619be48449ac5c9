// Two rows compared round by round. The rows of one run share its rounds:
// round i of one and of the other ran in the same round robin, a fraction
// of a second apart, in one state of the core. Their difference round by
// round leaves out what moved both (the state, the host, a drifting
// clock), which figures over different rounds cannot; where candidates
// are close, a verdict ranks them so.
#ifndef BSR_LATENCY_DRIVER_MEASURING_PAIRED_H
#define BSR_LATENCY_DRIVER_MEASURING_PAIRED_H

#include <cstddef>
#include <optional>
#include <vector>

#include "statistics.h"

struct Paired {
    double difference = 0;  // the median of b - a over the pairs
    std::optional<Interval> interval{};  // its interval; none with too few pairs
    std::size_t pairs = 0;
};

// A row's figure of each round and which of them were taken while the
// core was shared (empty: not known, a record made before they were kept).
struct RoundsOf {
    const std::vector<double>* values;
    const std::vector<bool>* shared;
};

// b - a over the rounds that both have (a row's rounds are a prefix of the
// run's) where both were taken in the state asked for (`in_shared`); where
// the states are not known, every round counts as at rest. None where no
// round pairs.
std::optional<Paired> paired_difference(RoundsOf a, RoundsOf b, bool in_shared, double confidence);

// Whether the two stand apart by more than `margin` of `scale`: the
// interval of their difference clear of [-margin * scale, margin * scale].
bool apart_by(const Paired& paired, double margin, double scale);

#endif
