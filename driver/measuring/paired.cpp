/*
 * Pairs two rows' figures by round index, up to the end of the shorter list, and reduces the
 * differences to a median and its interval, on which apart_by then decides.
 */
#include "paired.h"

#include <algorithm>
#include <cmath>

namespace {

// A round past the end of the record counts as not shared.
bool shared_at(const std::vector<bool>& shared, std::size_t round) { return round < shared.size() && shared[round]; }

}  // namespace

std::optional<Paired> paired_difference(RoundsOf a, RoundsOf b, bool in_shared, double confidence) {
    std::vector<double> differences;
    const std::size_t rounds = std::min(a.values->size(), b.values->size());
    for (std::size_t i = 0; i < rounds; ++i) {
        if (shared_at(*a.shared, i) != in_shared || shared_at(*b.shared, i) != in_shared) continue;
        differences.push_back((*b.values)[i] - (*a.values)[i]);
    }
    if (differences.empty()) return std::nullopt;
    return Paired{summarize(differences).median, median_interval(differences, confidence), differences.size()};
}

bool apart_by(const Paired& paired, double margin, double scale) {
    if (!paired.interval) return false;
    const double gap = margin * std::fabs(scale);
    // Strict on both sides: with a gap of 0.15, [0.2, 0.4] stands apart and [0.1, 0.4] does not.
    return paired.interval->lo > gap || paired.interval->hi < -gap;
}
