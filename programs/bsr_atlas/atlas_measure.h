// What bsr_atlas measures on this machine: in full (every row checked,
// then every row timed for every round) or the quick way (quick.h: time,
// check what the verdict needs, time on what is near a leader); then the
// picks tried in every lane where the cache has done so or --every-lane
// asks.
#ifndef BSR_ATLAS_ATLAS_MEASURE_H
#define BSR_ATLAS_ATLAS_MEASURE_H

#include <csignal>
#include <optional>
#include <vector>

#include "atlas_options.h"
#include "driver/platform/cpu.h"
#include "driver/records/exactness_record.h"
#include "driver/records/stats_record.h"

struct Measured {
    std::optional<StatsRecord> stats;  // none where interrupted before a round was timed
    ExactnessRecord exactness;
    bool interrupted_while_checking = false;
};

Measured measure_in_full(const AtlasOptions& options, const CpuFeatures& features,
                         volatile std::sig_atomic_t* interrupted);
Measured measure_quickly(const AtlasOptions& options, const CpuFeatures& features,
                         volatile std::sig_atomic_t* interrupted);

#endif
