/*
 * Every hand-written row's step outside its kernel: step_once_<row> for
 * each (STEP_ONCE, asm_support.inc), which the exactness checker and the
 * tests call; and where the step computes a whole bit scan, scan_<row>
 * (scanner_macros.inc), which the exactness checker runs on every input,
 * and <row>_array (ARRAY_KERNEL), which it runs where it needs each
 * result. All run the row's own step macro, the one its kernels repeat.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx2.inc"
#include "steps_avx512.inc"
#include "scanner_macros.inc"

    .text
#define CONSTANT(...)
#define WHOLE_SCAN_NO_SCAN(name, bank, lane_bits, step, consts, shape)
#define WHOLE_SCAN_SCAN(name, bank, lane_bits, step, consts, shape)         \
    ROW_SCANNER_##lane_bits name, bank, step, BSR_FIRST3(BSR_UNPAREN consts); \
    ROW_ARRAY_KERNEL name, bank, lane_bits, step, shape, BSR_FIRST3(BSR_UNPAREN consts);
#define ROW(name, method, bank, lane_bits, needs, step, consts, shape, scan, text, ...)                 \
    ROW_STEP_ONCE name, bank, lane_bits, step, BSR_FIRST3(BSR_UNPAREN consts), __VA_ARGS__; \
    WHOLE_SCAN_##scan(name, bank, lane_bits, step, consts, shape)
#include "rows.def"

    SCANNER_CONSTANTS
    END_KERNELS
