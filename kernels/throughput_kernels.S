/*
 * The throughput kernels of every hand-written row (rows.def): the row's
 * own step macro on K independent chains, one step of each in turn. Their
 * shape, contract and register plan are THROUGHPUT_KERNEL's
 * (asm_support.inc), K as many chains as the bank holds.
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
#define ROW(name, method, bank, lane_bits, needs, step, consts, shape, scan, text, ...) \
    ROW_THROUGHPUT_KERNEL name, bank, lane_bits, step, shape, BSR_FIRST3(BSR_UNPAREN consts), \
        __VA_ARGS__;
#include "rows.def"
    END_KERNELS
