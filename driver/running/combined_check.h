// What a run reports of a row whose code the check cache has seen before:
// every check kept of that code on this processor counts. A wrong input
// that any of them found (one lane or every lane, any range) is reported
// by every later run until the code changes, and a check in every lane
// answers a run that asks for one lane, which it supersedes. Without this,
// a fault that only a check in every lane saw would be forgotten by the
// next run side by side, which finds its own entry of 0 wrong.
#ifndef BSR_LATENCY_DRIVER_RECORDS_COMBINED_CHECK_H
#define BSR_LATENCY_DRIVER_RECORDS_COMBINED_CHECK_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/records/check_cache.h"
#include "driver/records/exactness_record.h"

// The kept check that answers a run asking for `parts` of the row, with
// its key: one of the same inputs in every lane where the cache has one
// (it supersedes a check side by side), else one of the same inputs and
// lanes; none where the cache has neither.
std::optional<std::pair<std::string, CachedCheck>> answering_check(const CheckCache& cache, const Row& row,
                                                                   const CheckKeyParts& parts);

// Adds to `check` (a check over `range` and, where check.swept, the sweep,
// of lanes of `lane_bits`) the faults that `others` found, the other
// checks of the same code on this processor, and returns those it did not
// hold itself, smallest input first, one per input. A fault among its
// inputs that it cannot have counted (it found no wrong input at or below
// it) is counted in its half and becomes its first wrong input, so that a
// fault seen once is never reported away; one that it may have counted is
// listed only. Its own first wrong input, and one above that a check in
// every lane counted with the others it found, are not listed.
std::vector<EarlierFault> add_earlier_faults(RowCheck& check, Range range, unsigned lane_bits,
                                             const std::vector<CachedCheck>& others);

#endif
