/*
 * Every vector register that a callee may change, made zero by the zero
 * idiom before each call that a tool times: a register's history can cost
 * latency on some cores (an integer instruction that reads a register a
 * floating-point instruction wrote pays extra for as long as the register
 * keeps that value), and the two baselines add a register that the call
 * finds, T, which otherwise holds what the driver's own arithmetic left.
 * After the clear every register was last written by the idiom, which no
 * core treats as a floating-point result.
 *
 *   void clear_vector_registers_sse(void)     PXOR of xmm0-15
 *   void clear_vector_registers_avx(void)     VPXOR of xmm0-15 (the whole of
 *                                             ymm0-15), VZEROUPPER
 *   void clear_vector_registers_avx512(void)  the same, and VPXORD of
 *                                             xmm16-31 (the whole of zmm16-31)
 *
 * Under Windows x64 the low halves of xmm6-xmm15 belong to the caller:
 * there they are left alone (their upper halves VZEROUPPER clears), and
 * every kernel keeps its roles in xmm0-5 or xmm16-31 anyway. Leaf
 * routines: no memory, no stack, no general register.
 */
    .intel_syntax noprefix
    .text

#if defined(_WIN32)
#define CALLER_MAY_CHANGE 0, 1, 2, 3, 4, 5
#else
#define CALLER_MAY_CHANGE 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
#endif

.macro FUNCTION name
    .globl \name
    .p2align 4
\name:
.endm

    FUNCTION clear_vector_registers_sse
    .irp n, CALLER_MAY_CHANGE
    pxor xmm\n, xmm\n
    .endr
    ret

    FUNCTION clear_vector_registers_avx
    .irp n, CALLER_MAY_CHANGE
    vpxor xmm\n, xmm\n, xmm\n
    .endr
    vzeroupper
    ret

    FUNCTION clear_vector_registers_avx512
    .irp n, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vpxord xmm\n, xmm\n, xmm\n
    .endr
    .irp n, CALLER_MAY_CHANGE
    vpxor xmm\n, xmm\n, xmm\n
    .endr
    vzeroupper
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
