/*
 * The latency kernels of every hand-written row (rows.def), and the
 * constants they load.
 *
 * Contract of every kernel (uint32_t kernel(void), C linkage):
 *   - leaf routine: no stack frame, no push, no memory write; it reads only
 *     the constants (and the return address at RET), and of its caller's
 *     registers only the addend that gpr_nothing (S), sse_nothing and
 *     avx512_nothing (T) and sse_insext_pbsrd_half (lanes 2 and 3 of T)
 *     never write;
 *   - it writes only eax, ecx, edx, the arithmetic flags and the vector
 *     registers of its roles (roles.h): numbers 0 to 5 in the legacy SSE
 *     and VEX banks, 16 to 21 in the EVEX ones; registers that both the
 *     System V and the Windows x64 conventions let a callee change. MXCSR
 *     is left alone;
 *   - a VEX or EVEX kernel ends with VZEROUPPER, which zeroes the upper
 *     halves of ymm0-15 and zmm0-15, volatile under both conventions too;
 *   - it runs 1000 iterations of 200 back-to-back copies of its step and
 *     returns the constant 200000, the number of steps;
 *   - its entry lies on a 64-byte boundary, the gaps filled with
 *     single-byte NOPs; the loop head follows the prologue without fill.
 *
 * Layout: the 64-byte constant block (chain_start and the first three
 * constants of rows.def) on a 64-byte boundary, then the kernels in the
 * order of rows.def, the fifteen of bsr_latency first, all in the one code
 * section (read-only); the other constants in read-only data.
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"
#include "steps.inc"
#include "steps_modern.inc"
#include "steps_avx2.inc"
#include "steps_avx512.inc"

/* The first three constants make up the block; the rest go to data. */
.set .Lconstants_in_block, 0
.macro DEFINE_CONSTANT name, unit, values:vararg
    .if .Lconstants_in_block < 3
    DATA(\name, 16)
    .\unit \values
    .set .Lconstants_in_block, .Lconstants_in_block + 1
    .else
    .section READ_ONLY_DATA
    .p2align 4
    DATA(\name, 16)
    .\unit \values
    .text
    .endif
.endm

    START_KERNELS
    DATA(chain_start, 16)
    .long 2, 5, 9, 11
#define CONSTANT(name, unit, ...) DEFINE_CONSTANT name, unit, __VA_ARGS__;
#define ROW(...)
#include "rows.def"
#undef CONSTANT
#undef ROW
    .if . - kernels_base != 64
    .error "the constant block is not 64 bytes"
    .endif

#define CONSTANT(...)
#define ROW(name, method, bank, lane_bits, needs, step, consts, shape, scan, text, ...) \
    ROW_LATENCY_KERNEL name, bank, lane_bits, step, BSR_FIRST3(BSR_UNPAREN consts), __VA_ARGS__;
#include "rows.def"

    END_KERNELS
