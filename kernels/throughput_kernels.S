/*
 * The throughput kernels of every hand-written row (rows.def): the row's
 * own step macro on K independent chains, one step of each in turn. Their
 * shape, contract and register plan are THROUGHPUT_KERNEL's
 * (asm_support.inc); K is the registry's.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx2.inc"
#include "steps_avx512.inc"

    START_KERNELS
#define CONSTANT(...)
#define ROW(name, bank, needs, lanes, start, step, consts, shape, chains, scan, text) \
    THROUGHPUT_KERNEL name, bank, start, step, shape, chains, BSR_FIRST3(BSR_UNPAREN consts), \
        POOL(bank);
#include "rows.def"
    END_KERNELS
