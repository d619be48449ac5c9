// Records made to show one property of a verdict each, for the atlas's and
// the fleet's tests: every row timed, its net~ with an interval of ±0.05,
// its lanes per cycle with one of ±1%, and checked over all 2^32 inputs,
// each in every lane.
#ifndef BSR_LATENCY_TESTS_ATLAS_FIXTURES_H
#define BSR_LATENCY_TESTS_ATLAS_FIXTURES_H

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "driver/platform/cpu.h"
#include "driver/records/exactness_record.h"
#include "driver/records/stats_record.h"

struct Timed {
    const char* name;
    double net, lanes;
    std::uint64_t wrong_below, wrong_from;  // wrong inputs below 2^31 and from it
    std::optional<std::int64_t> zero;       // what 0 gives; none: it varies
    bool crashed = false;                   // in its check, wrong at no input before
    std::optional<double> array{};          // array~, with an interval of ±1%
};

// Every extension up to AVX-512 (x86-64-v4).
Features every_level();

// The two records of a machine that runs `runs`, of the rows `rows`.
std::pair<StatsRecord, ExactnessRecord> records_of(const std::vector<Timed>& rows, Features runs = every_level());

#endif
