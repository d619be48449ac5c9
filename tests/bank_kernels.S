/*
 * One kernel of each shape in every bank of banks.def, with the step that
 * leaves T alone, so that each kernel is the bank's own code and nothing
 * else: its registers, its loads, its feedback addition, its saves and the
 * VZEROUPPER of VEX and EVEX code, checked by the checked call under both
 * conventions whatever rows the bank has (bank_probes.h).
 */
#include "kernels/roles.h"

    .intel_syntax noprefix
#include "kernels/asm_support.inc"
#include "kernels/steps.inc"

    START_KERNELS
#define BANK(name, ...)                                                             \
    ROW_LATENCY_KERNEL probe_##name##_nothing, name, 32, STEP_NOTHING, , , ;        \
    ROW_THROUGHPUT_KERNEL probe_##name##_nothing, name, 32, STEP_NOTHING, X_T, , , ;
#include "kernels/banks.def"
#undef BANK

#define BANK(name, ...) ROW_STEP_ONCE probe_##name##_nothing, name, 32, STEP_NOTHING, , , ;
#include "kernels/banks.def"
#undef BANK
    END_KERNELS
