/*
 * The exactness checker's own comparison and counting, for results that a
 * row's array kernel (hand-written or compiled) wrote to memory: no
 * compiler sees these loops, so none can merge, reorder or drop a
 * comparison. Every lane of every element is compared.
 *
 *   void fill_consecutive_32_<width>(uint32_t* out, size_t n, uint32_t first)
 *     out[i] = first + i, modulo 2^32, for i < n.
 *   uint64_t count_unequal_32_<width>(const uint32_t* results, size_t n, uint32_t expected)
 *     How many of results[0..n) are not `expected`; n below 2^32.
 *   size_t first_unequal_32_<width>(const uint32_t* results, size_t n, uint32_t expected)
 *     The index of the first of results[0..n) that is not `expected`, or n.
 *
 * Each at three widths, the same loop in each encoding: 128 (legacy SSE2,
 * every x86-64), 256 (VEX, AVX2) and 512 (EVEX, AVX-512F); the checker
 * takes the widest this processor runs (checker.h). Leaf routines: they
 * use only registers that both conventions let a callee change (rax, r10,
 * r11, the arguments, vector registers 0 to 3, k1), end VEX and EVEX code
 * with VZEROUPPER, and write memory only in out[].
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"

/* ---- what each width does: vector registers v0-v3 of its class ---- */

/* v = the value in every lane. */
.macro BROADCAST_128 v, value
    movd \v, \value
    pshufd \v, \v, 0
.endm
.macro BROADCAST_256 v, value
    vmovd xmm3, \value
    vpbroadcastd \v, xmm3
.endm
.macro BROADCAST_512 v, value
    vpbroadcastd \v, \value
.endm

.macro ADD_128 v, w
    paddd \v, \w
.endm
.irp width, 256, 512
.macro ADD_\width v, w
    vpaddd \v, \v, \w
.endm
.endr

.macro STORE_128 base, v
    movdqu [\base], \v
.endm
.macro STORE_256 base, v
    vmovdqu [\base], \v
.endm
.macro STORE_512 base, v
    vmovdqu32 [\base], \v
.endm

/* count (v0) += 1 in each lane where [base] equals v1 (v2 scratch). */
.macro COUNT_EQUAL_128 base
    movdqu xmm2, [\base]
    pcmpeqd xmm2, xmm1
    psubd xmm0, xmm2
.endm
.macro COUNT_EQUAL_256 base
    vpcmpeqd ymm2, ymm1, [\base]
    vpsubd ymm0, ymm0, ymm2
.endm
.macro COUNT_EQUAL_512 base
    vpcmpeqd k1, zmm1, [\base]
    vpsubd zmm0 {k1}, zmm0, zmm3     /* zmm3: all ones, -1 */
.endm

/* ZF clear where a lane of [base] differs from v1. */
.macro ANY_UNEQUAL_128 base
    movdqu xmm2, [\base]
    pcmpeqd xmm2, xmm1
    pmovmskb r11d, xmm2
    cmp r11d, 0xFFFF
.endm
.macro ANY_UNEQUAL_256 base
    vpcmpeqd ymm2, ymm1, [\base]
    vpmovmskb r11d, ymm2
    cmp r11d, -1
.endm
.macro ANY_UNEQUAL_512 base
    vpcmpeqd k1, zmm1, [\base]
    kmovw r11d, k1
    cmp r11d, 0xFFFF
.endm

/* The sum of v0's lanes into r10d. */
.macro SUM_LANES_128
    pshufd xmm2, xmm0, 0x4E
    paddd xmm0, xmm2
    pshufd xmm2, xmm0, 0xB1
    paddd xmm0, xmm2
    movd r10d, xmm0
.endm
.macro SUM_LANES_256
    vextracti128 xmm2, ymm0, 1
    vpaddd xmm0, xmm0, xmm2
    vpshufd xmm2, xmm0, 0x4E
    vpaddd xmm0, xmm0, xmm2
    vpshufd xmm2, xmm0, 0xB1
    vpaddd xmm0, xmm0, xmm2
    vmovd r10d, xmm0
.endm
.macro SUM_LANES_512
    vextracti64x4 ymm2, zmm0, 1
    vpaddd ymm0, ymm0, ymm2
    SUM_LANES_256
.endm

.macro ZERO_128 v
    pxor \v, \v
.endm
.macro ZERO_256 v
    vpxor \v, \v, \v
.endm
.macro ZERO_512 v
    vpxord \v, \v, \v
.endm

/* Lane 0 of v0 into a general register. */
.macro LOW_LANE_128 r
    movd \r, xmm0
.endm
.macro LOW_LANE_256 r
    vmovd \r, xmm0
.endm
.macro LOW_LANE_512 r
    vmovd \r, xmm0
.endm

.macro END_128
.endm
.macro END_256
    vzeroupper
.endm
.macro END_512
    vzeroupper
.endm

/* ---- the three routines, at a width of `v` registers of `lanes` lanes ---- */

.macro CHECKER_ROUTINES width, v, lanes, log2_lanes
    .p2align 4
FUNCTION(fill_consecutive_32_\width)
    BROADCAST_\width \v\()0, ARG2D
    ADD_\width \v\()0, [rip+first_lanes]
    mov r11d, \lanes
    BROADCAST_\width \v\()1, r11d
    mov r10, ARG1
    shr r10, \log2_lanes
    jz 2f
1:
    STORE_\width ARG0, \v\()0
    ADD_\width \v\()0, \v\()1
    add ARG0, 4 * \lanes
    sub r10, 1
    jnz 1b
2:
    LOW_LANE_\width eax
    and ARG1, \lanes - 1
    jz 4f
3:
    mov [ARG0], eax
    add eax, 1
    add ARG0, 4
    sub ARG1, 1
    jnz 3b
4:
    END_\width
    ret
END_FUNCTION(fill_consecutive_32_\width)

    .p2align 4
FUNCTION(count_unequal_32_\width)
    BROADCAST_\width \v\()1, ARG2D
    ZERO_\width \v\()0               /* per lane: the equal ones, each below 2^28 */
    .if \width == 512
    vpternlogd zmm3, zmm3, zmm3, 0xFF
    .endif
    xor eax, eax                    /* the equal ones of the tail */
    mov r10, ARG1
    shr r10, \log2_lanes
    jz 2f
1:
    COUNT_EQUAL_\width ARG0
    add ARG0, 4 * \lanes
    sub r10, 1
    jnz 1b
2:
    mov r11, ARG1
    and r11, \lanes - 1
    jz 4f
3:
    xor r10d, r10d
    cmp [ARG0], ARG2D
    sete r10b
    add rax, r10
    add ARG0, 4
    sub r11, 1
    jnz 3b
4:
    SUM_LANES_\width
    END_\width
    add rax, r10
    neg rax
    add rax, ARG1
    ret
END_FUNCTION(count_unequal_32_\width)

    .p2align 4
FUNCTION(first_unequal_32_\width)
    BROADCAST_\width \v\()1, ARG2D
    xor eax, eax                    /* the index */
    mov r10, ARG1
    shr r10, \log2_lanes
    jz 2f
1:
    ANY_UNEQUAL_\width ARG0+4*rax
    jne 2f                          /* one of these differs */
    add rax, \lanes
    sub r10, 1
    jnz 1b
2:
    END_\width
    cmp rax, ARG1
    jae 4f
3:
    cmp [ARG0 + 4 * rax], ARG2D
    jne 5f
    add rax, 1
    cmp rax, ARG1
    jb 3b
4:
    mov rax, ARG1
5:
    ret
END_FUNCTION(first_unequal_32_\width)
.endm

    .text
    CHECKER_ROUTINES 128, xmm, 4, 2
    CHECKER_ROUTINES 256, ymm, 8, 3
    CHECKER_ROUTINES 512, zmm, 16, 4

    .section READ_ONLY_DATA
    .p2align 6
first_lanes:
    .long 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15

    END_KERNELS
