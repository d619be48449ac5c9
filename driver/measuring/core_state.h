// The state of the core at each timed call, and each figure by state.
//
// A virtual machine's core flips now and then, for seconds at a time,
// between being at rest and being shared with another guest's hardware
// thread. Shared, its one-cycle chains run 2 to 4% slow (which the clock,
// clock.h, corrects) and some steps cost otherwise beyond that: on the
// Zen 5 of the records sse_insext_pbsrd took 21.3 cycles at rest and 19.5
// shared, and batches over an array lost up to a third of their lanes per
// cycle. A figure taken over whatever mix of the two states a process met
// is that process's own, and a verdict drawn from it can change from one
// run to the next.
//
// So every timed call is classed by the clock chains read around it: at
// rest where they agree within shared_threshold, shared where they do not.
// One reading alone cannot tell: an interrupt during one of its chains
// moves it by far more (on the Zen 5 VM of the records, 4.5% of readings
// at rest were beyond the threshold, most by 5% to 100%), while a
// neighbour moves every reading for seconds by 2 to 4%. So a call is
// classed by the median of the readings nearest it, state_window on each
// side: an interrupt moves one of them, and a state lasts far longer than
// the few calls they span. A figure is the median of its samples at rest,
// with their interval; the shared state's is kept beside it. A figure with
// too few samples at rest is taken from the shared ones and marked as not
// seen at rest.
#ifndef BSR_LATENCY_DRIVER_MEASURING_CORE_STATE_H
#define BSR_LATENCY_DRIVER_MEASURING_CORE_STATE_H

#include <cstddef>
#include <optional>
#include <vector>

#include "clock.h"
#include "statistics.h"

// The readings on each side of a call that class it.
inline constexpr std::size_t state_window = 3;

// Whether the call between readings `before` and `before + 1` of
// `disagreements` (each reading's, in the order they were read: clock.h's
// disagreement) found the core shared: the median of the readings from
// state_window before it to state_window after it, those there are, apart
// beyond shared_threshold, either way.
bool shared_around(const std::vector<double>& disagreements, std::size_t before);

// A figure over the samples of one state: their median and interval (none
// below the samples an interval needs), and how many there were.
struct StateFigure {
    double median = 0;
    std::optional<Interval> interval{};
    std::size_t samples = 0;
};

// A figure in each state.
struct StateSplit {
    StateFigure at_rest, shared;
    // Enough samples at rest for the figure to be theirs (enough_at_rest).
    bool seen_at_rest = true;

    // Both states have an interval and they are apart: the figure moved
    // with the state beyond what the clock corrects.
    bool moved() const {
        return at_rest.interval && shared.interval && !at_rest.interval->overlaps(*shared.interval);
    }
};

// The fewest samples that have an interval of their median at `confidence`
// (6 at 95%).
std::size_t interval_minimum(double confidence);

// Whether `at_rest` of `all` samples make a figure of the core at rest:
// all of them, or as many as an interval needs (or half of them, where
// there are too few for one at all).
bool enough_at_rest(std::size_t at_rest, std::size_t all, double confidence);

// The samples (in their order) taken in the state asked for.
std::vector<double> samples_in(const std::vector<double>& samples, const std::vector<bool>& shared, bool in_shared);

// A figure from its samples in order and which of them were taken while
// the core was shared: its median and interval (run_interval) over those
// at rest, or over those while shared where it was not seen at rest; and
// both states' figures. Every sample is at rest where `shared` is empty.
struct ByState {
    double median = 0;
    std::optional<Interval> interval{};
    StateSplit split{};
};
ByState figure_by_state(const std::vector<double>& samples, const std::vector<bool>& shared, double confidence);

// How long a run looks for the core at rest: a kernel with fewer than
// `target` samples at rest once the rounds asked for are done gets more
// rounds, until it has them or the run has `cap` rounds in all.
struct RestSearch {
    unsigned target = 0;
    unsigned cap = 0;
};

// Half the rounds asked for at rest; up to twice as many rounds.
RestSearch rest_search_for(unsigned repeat);

#endif
