/*
 * Deliberately broken code that the kernel checks must catch: kernels that
 * return the right count but break the contract in one way each, and a
 * throughput kernel whose two chains share their chain value.
 */
#include "kernels/roles.h"

    .intel_syntax noprefix
#include "kernels/asm_support.inc"
#include "kernels/steps.inc"

    .text
    FUNCTION(clobbers_rbx)             /* a callee-saved register */
    mov ebx, 1
    mov eax, 200000
    ret

    FUNCTION(clobbers_xmm6)            /* callee-saved under Windows x64 */
    pxor xmm6, xmm6
    mov eax, 200000
    ret

    FUNCTION(writes_stack)             /* a spill below the return slot */
    push rbx
    pop rbx
    mov eax, 200000
    ret

    FUNCTION(writes_k1)                /* an opmask register */
    kxnorw k1, k1, k1
    mov eax, 200000
    ret

    FUNCTION(forgets_vzeroupper)       /* VEX code that leaves the upper state dirty */
    vpcmpeqd ymm1, ymm1, ymm1
    mov eax, 200000
    ret

    /* nocare on two chains that both carry xmm0 */
    START_KERNELS
    THROUGHPUT_KERNEL chains_share_x, LEGACY, XMMS, 128, 32, LOAD_CHAIN, STEP_SSE_CVTDQ2PS_PBSRD_NOCARE, \
        XT, 2, f32_exponent_bias, , , 16, xmm15, xmm14, xmm13, xmm0, xmm1, xmm0, xmm2

    END_KERNELS

    .text
    FUNCTION(reads_unwritten_xmm)      /* finds its result in a register it never wrote */
    movdqa xmm1, xmm7
    paddd xmm1, xmm1
    mov eax, 200000
    ret
