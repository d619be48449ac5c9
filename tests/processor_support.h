// Skipping a test that needs an extension this processor lacks, saying so.
#ifndef BSR_LATENCY_TESTS_PROCESSOR_SUPPORT_H
#define BSR_LATENCY_TESTS_PROCESSOR_SUPPORT_H

#include <gtest/gtest.h>

#include "driver/platform/cpu.h"

inline bool this_processor_runs(Features needs) { return can_run(detect_cpu_features(), needs); }

#define SKIP_UNLESS_PROCESSOR_RUNS(needs)                                                    \
    do {                                                                                     \
        if (!this_processor_runs(needs)) {                                                   \
            GTEST_SKIP() << "this processor lacks "                                          \
                         << features_text(missing_features(detect_cpu_features(), needs));   \
        }                                                                                    \
    } while (0)

#endif
