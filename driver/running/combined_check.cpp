#include "combined_check.h"

#include <algorithm>

std::optional<std::pair<std::string, CachedCheck>> answering_check(const CheckCache& cache, const Row& row,
                                                                   const CheckKeyParts& parts) {
    CheckKeyParts every_lane = parts;
    every_lane.every_lane = true;
    for (const CheckKeyParts& asked : {every_lane, parts}) {
        const std::optional<std::string> key = check_key(row, asked);
        if (!key) return std::nullopt;
        if (std::optional<CachedCheck> found = cache.find(*key)) return std::make_pair(*key, std::move(*found));
    }
    return std::nullopt;
}

namespace {

// Whether a check over `range` (and the sweep, where `swept`) ran `x`:
// an input beyond 2^32 only a sweep can have found, and every sweep is
// the same.
bool among_inputs(std::uint64_t x, Range range, bool swept) {
    return (x >= range.lo && x < range.hi) || (swept && x >= all_inputs);
}

}  // namespace

std::vector<EarlierFault> add_earlier_faults(RowCheck& check, Range range, unsigned lane_bits,
                                             const std::vector<CachedCheck>& others) {
    std::vector<EarlierFault> faults;
    for (const CachedCheck& other : others) {
        if (!other.check.first) continue;
        const WrongInput& found = *other.check.first;
        // Its own, or one a check in every lane counted with the wrong
        // inputs it found below it.
        if (check.first && (check.first->x == found.x ||
                            (check.every_lane && check.first->x < found.x && among_inputs(found.x, range, check.swept > 0)))) {
            continue;
        }
        const EarlierFault fault{found, other.check.every_lane, other.range, other.check.swept > 0, other.checked};
        const auto same = std::find_if(faults.begin(), faults.end(),
                                       [&](const EarlierFault& f) { return f.input.x == found.x; });
        if (same == faults.end()) {
            faults.push_back(fault);
        } else if (fault.every_lane && !same->every_lane) {
            *same = fault;  // the one that says in which lanes
        }
    }
    std::sort(faults.begin(), faults.end(),
              [](const EarlierFault& a, const EarlierFault& b) { return a.input.x < b.input.x; });
    // Below its own first wrong input the check found none: a fault there
    // is one it did not count.
    const std::optional<WrongInput> own_first = check.first;
    const std::uint64_t top_bit = 1ULL << (lane_bits - 1);
    for (const EarlierFault& fault : faults) {
        const std::uint64_t x = fault.input.x;
        if (!among_inputs(x, range, check.swept > 0) || (own_first && own_first->x < x)) continue;
        (x < top_bit ? check.wrong.below_top_bit : check.wrong.from_top_bit) += 1;
        if (!check.first || check.first->x > x) check.first = fault.input;
    }
    return faults;
}
