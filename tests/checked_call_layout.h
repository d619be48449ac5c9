/*
 * Layout of the register file that checked_call.S seeds before a call and
 * records after it; shared by the assembly and the C++ tests.
 */
#ifndef BSR_LATENCY_TESTS_CHECKED_CALL_LAYOUT_H
#define BSR_LATENCY_TESTS_CHECKED_CALL_LAYOUT_H

#define STATE_XMM 0          /* xmm0..xmm15, 16 bytes each */
#define STATE_GPR 256        /* rax rcx rdx rbx rsp rbp rsi rdi r8..r15, 8 bytes each */
#define STATE_MXCSR 384
#define STATE_RSP_AT_CALL 392 /* rsp just before the call instruction */
#define STATE_STACK 400      /* the bytes just below the return slot */
#define STATE_STACK_BYTES 256
/* AVX-512 only: zmm0..zmm31 whole (the low 128 bits of zmm0-15 are the
 * xmm above), then the opmask registers k0..k7, 16 bits each (KMOVW, so
 * AVX-512F alone will do). */
#define STATE_ZMM 704
#define STATE_K 2752
#define STATE_SIZE 2816

#define STACK_PATTERN 0xA5

#endif
