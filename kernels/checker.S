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
 *   void fill_consecutive_64_<width>(uint64_t* out, size_t n, uint64_t first)
 *   uint64_t count_unequal_64_<width>(const uint64_t* results, size_t n, uint64_t expected)
 *   size_t first_unequal_64_128(const uint64_t* results, size_t n, uint64_t expected)
 *     The same for 64-bit results; the first at 128 bits only, as it runs
 *     on the few blocks with a wrong result.
 *   uint64_t count_unequal_<8|16>(const uint<8|16>_t* results, size_t n, uint32_t expected)
 *   size_t first_unequal_<8|16>(const uint<8|16>_t* results, size_t n, uint32_t expected)
 *     The same for 8-bit and 16-bit results, one element at a time: a
 *     lane width of 8 or 16 bits has only 2^8 or 2^16 inputs.
 *
 * The 32-bit ones each at three widths, the same loop in each encoding: 128 (legacy SSE2,
 * every x86-64), 256 (VEX, AVX2) and 512 (EVEX, AVX-512F); the checker
 * takes the widest this processor runs (checker.h). Leaf routines: they
 * use only registers that both conventions let a callee change (rax, r10,
 * r11, the arguments, vector registers 0 to 5, k1 and k2), end VEX and
 * EVEX code with VZEROUPPER, and write memory only in out[].
 */
#include "roles.h"

    .intel_syntax noprefix
#include "asm_support.inc"

/* ---- what each width does: vector registers v0-v3 of its class ---- */

/* v = the value in every lane. */
.macro BROADCAST_32_128 v, value
    movd \v, \value
    pshufd \v, \v, 0
.endm
.macro BROADCAST_32_256 v, value
    vmovd xmm3, \value
    vpbroadcastd \v, xmm3
.endm
.macro BROADCAST_32_512 v, value
    vpbroadcastd \v, \value
.endm

.macro ADD_32_128 v, w
    paddd \v, \w
.endm
.irp width, 256, 512
.macro ADD_32_\width v, w
    vpaddd \v, \v, \w
.endm
.endr

.macro COPY_128 v, w
    movdqa \v, \w
.endm
.macro COPY_256 v, w
    vmovdqa \v, \w
.endm
.macro COPY_512 v, w
    vmovdqa64 \v, \w
.endm

.macro STORE_128 base, v
    movdqu [\base], \v
.endm
.macro STORE_256 base, v
    vmovdqu [\base], \v
.endm
.macro STORE_512 base, v
    vmovdqu32 [\base], \v
.endm

/* acc += 1 in each lane where [base] equals v1: tmp a scratch vector,
 * mask (512) an opmask, else a second scratch vector. */
.macro COUNT_EQUAL_32_128 base, acc, tmp, mask
    movdqu \tmp, [\base]
    pcmpeqd \tmp, xmm1
    psubd \acc, \tmp
.endm
.macro COUNT_EQUAL_32_256 base, acc, tmp, mask
    vpcmpeqd \tmp, ymm1, [\base]
    vpsubd \acc, \acc, \tmp
.endm
.macro COUNT_EQUAL_32_512 base, acc, tmp, mask
    vpcmpeqd \mask, zmm1, [\base]
    vpsubd \acc {\mask}, \acc, zmm3     /* zmm3: all ones, -1 */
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

/* The sum of v0's lanes into r10 (r10d, zero-extended). */
.macro SUM_LANES_32_128
    pshufd xmm2, xmm0, 0x4E
    paddd xmm0, xmm2
    pshufd xmm2, xmm0, 0xB1
    paddd xmm0, xmm2
    movd r10d, xmm0
.endm
.macro SUM_LANES_32_256
    vextracti128 xmm2, ymm0, 1
    vpaddd xmm0, xmm0, xmm2
    vpshufd xmm2, xmm0, 0x4E
    vpaddd xmm0, xmm0, xmm2
    vpshufd xmm2, xmm0, 0xB1
    vpaddd xmm0, xmm0, xmm2
    vmovd r10d, xmm0
.endm
.macro SUM_LANES_32_512
    vextracti64x4 ymm2, zmm0, 1
    vpaddd ymm0, ymm0, ymm2
    SUM_LANES_32_256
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

.macro END_128
.endm
.macro END_256
    vzeroupper
.endm
.macro END_512
    vzeroupper
.endm

/* ---- the routines of each element size, at a width of `v` registers of
 * `lanes` elements: the size's macros (BROADCAST_<bits>_<width>, ...),
 * the scalar registers its tails work in (the argument holding a value,
 * an accumulator, a scratch). The vector loops take two registers a turn,
 * in two chains (v0 and v2; the counts v0 and v4): one chain waits for
 * each addition and leaves the loads and stores half idle ---- */

.macro FILL_CONSECUTIVE width, v, lanes, log2_lanes, bits, value, acc, scratch
    .p2align 4
FUNCTION(fill_consecutive_\bits\()_\width)
    BROADCAST_\bits\()_\width \v\()0, \value
    ADD_\bits\()_\width \v\()0, [rip+first_lanes_\bits]
    mov \scratch, \lanes
    BROADCAST_\bits\()_\width \v\()1, \scratch
    COPY_\width \v\()2, \v\()0
    ADD_\bits\()_\width \v\()2, \v\()1      /* a register on */
    ADD_\bits\()_\width \v\()1, \v\()1      /* each chain's step: two registers */
    mov r10, ARG1
    shr r10, \log2_lanes + 1
    jz 2f
1:
    STORE_\width ARG0, \v\()0
    STORE_\width ARG0+(\bits/8*\lanes), \v\()2
    ADD_\bits\()_\width \v\()0, \v\()1
    ADD_\bits\()_\width \v\()2, \v\()1
    add ARG0, \bits / 4 * \lanes
    sub r10, 1
    jnz 1b
2:
    test ARG1, \lanes                /* a register left */
    jz 5f
    STORE_\width ARG0, \v\()0
    add ARG0, \bits / 8 * \lanes
5:
    END_\width
    mov \acc, \value
    mov r11, ARG1
    and r11, -\lanes
    add \acc, \scratch                 /* first + the elements stored (r11) */
    and ARG1, \lanes - 1
    jz 4f
3:
    mov [ARG0], \acc
    add \acc, 1
    add ARG0, \bits / 8
    sub ARG1, 1
    jnz 3b
4:
    ret
END_FUNCTION(fill_consecutive_\bits\()_\width)
.endm

/* The vector loop of COUNT_UNEQUAL: the equal ones into v0, the tail's
 * count in eax zeroed. */
.macro COUNT_TURN bits, width, lanes, log2_lanes, v, mask0, mask4
    xor eax, eax                    /* the equal ones of the tail */
    mov r10, ARG1
    shr r10, \log2_lanes + 1
    jz 2f
1:
    COUNT_EQUAL_\bits\()_\width ARG0, \v\()0, \v\()2, \mask0
    COUNT_EQUAL_\bits\()_\width ARG0+(\bits/8*\lanes), \v\()4, \v\()5, \mask4
    add ARG0, \bits / 4 * \lanes
    sub r10, 1
    jnz 1b
2:
    test ARG1, \lanes                /* a register left */
    jz 5f
    COUNT_EQUAL_\bits\()_\width ARG0, \v\()0, \v\()2, \mask0
    add ARG0, \bits / 8 * \lanes
5:
    ADD_\bits\()_\width \v\()0, \v\()4
.endm

.macro COUNT_UNEQUAL width, v, lanes, log2_lanes, bits, value
    .p2align 4
FUNCTION(count_unequal_\bits\()_\width)
    BROADCAST_\bits\()_\width \v\()1, \value
    ZERO_\width \v\()0               /* per lane: the equal ones, each below 2^28 */
    ZERO_\width \v\()4
    .if \width == 512
    vpternlogd zmm3, zmm3, zmm3, 0xFF
    COUNT_TURN \bits, \width, \lanes, \log2_lanes, \v, k1, k2
    .else
    COUNT_TURN \bits, \width, \lanes, \log2_lanes, \v, \v\()3, \v\()3
    .endif
    mov r11, ARG1
    and r11, \lanes - 1
    jz 4f
3:
    xor r10d, r10d
    cmp [ARG0], \value
    sete r10b
    add rax, r10
    add ARG0, \bits / 8
    sub r11, 1
    jnz 3b
4:
    SUM_LANES_\bits\()_\width         /* into r10 */
    END_\width
    add rax, r10
    neg rax
    add rax, ARG1
    ret
END_FUNCTION(count_unequal_\bits\()_\width)
.endm

.macro CHECKER_ROUTINES width, v, lanes, log2_lanes
    FILL_CONSECUTIVE \width, \v, \lanes, \log2_lanes, 32, ARG2D, eax, r11d
    COUNT_UNEQUAL \width, \v, \lanes, \log2_lanes, 32, ARG2D

    .p2align 4
FUNCTION(first_unequal_32_\width)
    BROADCAST_32_\width \v\()1, ARG2D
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

/* ---- 64-bit results: the count at three widths, the first at 128 ---- */

/* tmp = all ones where the 64-bit lane of [base] equals v1's: its two
 * 32-bit halves compared, each ANDed with the other (SSE2 has no PCMPEQQ). */
.macro EQUAL_64_128 base, tmp=xmm2, tmp2=xmm3
    movdqu \tmp, [\base]
    pcmpeqd \tmp, xmm1
    pshufd \tmp2, \tmp, 0xB1
    pand \tmp, \tmp2
.endm

.macro BROADCAST_64_128 v, value
    movq \v, \value
    punpcklqdq \v, \v
.endm
.macro BROADCAST_64_256 v, value
    vmovq xmm3, \value
    vpbroadcastq \v, xmm3
.endm
.macro BROADCAST_64_512 v, value
    vpbroadcastq \v, \value
.endm

/* acc += 1 in each 64-bit lane where [base] equals v1 (as the 32-bit ones). */
.macro COUNT_EQUAL_64_128 base, acc, tmp, mask
    EQUAL_64_128 \base, \tmp, \mask
    psubq \acc, \tmp
.endm
.macro COUNT_EQUAL_64_256 base, acc, tmp, mask
    vpcmpeqq \tmp, ymm1, [\base]
    vpsubq \acc, \acc, \tmp
.endm
.macro COUNT_EQUAL_64_512 base, acc, tmp, mask
    vpcmpeqq \mask, zmm1, [\base]
    vpsubq \acc {\mask}, \acc, zmm3     /* zmm3: all ones, -1 */
.endm

/* The sum of v0's 64-bit lanes into r10. */
.macro SUM_LANES_64_128
    pshufd xmm2, xmm0, 0x4E
    paddq xmm0, xmm2
    movq r10, xmm0
.endm
.macro SUM_LANES_64_256
    vextracti128 xmm2, ymm0, 1
    vpaddq xmm0, xmm0, xmm2
    vpshufd xmm2, xmm0, 0x4E
    vpaddq xmm0, xmm0, xmm2
    vmovq r10, xmm0
.endm
.macro SUM_LANES_64_512
    vextracti64x4 ymm2, zmm0, 1
    vpaddq ymm0, ymm0, ymm2
    SUM_LANES_64_256
.endm


.macro ADD_64_128 v, w
    paddq \v, \w
.endm
.macro ADD_64_256 v, w
    vpaddq \v, \v, \w
.endm
.macro ADD_64_512 v, w
    vpaddq \v, \v, \w
.endm

    FILL_CONSECUTIVE 128, xmm, 2, 1, 64, ARG2, rax, r11
    FILL_CONSECUTIVE 256, ymm, 4, 2, 64, ARG2, rax, r11
    FILL_CONSECUTIVE 512, zmm, 8, 3, 64, ARG2, rax, r11
    COUNT_UNEQUAL 128, xmm, 2, 1, 64, ARG2
    COUNT_UNEQUAL 256, ymm, 4, 2, 64, ARG2
    COUNT_UNEQUAL 512, zmm, 8, 3, 64, ARG2

    .p2align 4
FUNCTION(first_unequal_64_128)
    movq xmm1, ARG2
    punpcklqdq xmm1, xmm1
    xor eax, eax                    /* the index */
    mov r10, ARG1
    shr r10, 1
    jz 2f
1:
    EQUAL_64_128 ARG0+8*rax
    pmovmskb r11d, xmm2
    cmp r11d, 0xFFFF
    jne 2f                          /* one of these differs */
    add rax, 2
    sub r10, 1
    jnz 1b
2:
    cmp rax, ARG1
    jae 4f
3:
    cmp [ARG0 + 8 * rax], ARG2
    jne 5f
    add rax, 1
    cmp rax, ARG1
    jb 3b
4:
    mov rax, ARG1
5:
    ret
END_FUNCTION(first_unequal_64_128)

/* ---- 8-bit and 16-bit results: few (every input of the width), one by one ---- */

.macro NARROW_ROUTINES bits, size
    .p2align 4
FUNCTION(count_unequal_\bits)
    xor eax, eax
    test ARG1, ARG1
    jz 2f
1:
    movzx r11d, \size ptr [ARG0]
    xor r10d, r10d
    cmp r11d, ARG2D
    setne r10b
    add rax, r10
    add ARG0, \bits / 8
    sub ARG1, 1
    jnz 1b
2:
    ret
END_FUNCTION(count_unequal_\bits)

    .p2align 4
FUNCTION(first_unequal_\bits)
    xor eax, eax
    cmp rax, ARG1
    jae 3f
1:
    movzx r11d, \size ptr [ARG0 + \bits / 8 * rax]
    cmp r11d, ARG2D
    jne 2f
    add rax, 1
    cmp rax, ARG1
    jb 1b
3:
    mov rax, ARG1
2:
    ret
END_FUNCTION(first_unequal_\bits)
.endm

    NARROW_ROUTINES 8, byte
    NARROW_ROUTINES 16, word

    .section READ_ONLY_DATA
    .p2align 6
first_lanes_32:
    .long 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
first_lanes_64:
    .quad 0, 1, 2, 3, 4, 5, 6, 7

    END_KERNELS
