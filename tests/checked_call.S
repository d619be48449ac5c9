/*
 * void checked_call(kernel_fn kernel, const MachineState* before,
 *                   MachineState* after)       -- System V, test use only
 * void checked_call_avx512(...)                -- the same, AVX-512 only
 *
 * Loads every general register but rsp, every vector register and MXCSR
 * from `before`, calls the kernel, and stores them all into `after`,
 * together with rsp before the call and the 256 bytes below the return
 * slot, which were filled with STACK_PATTERN first. A kernel that pushes,
 * spills or writes its caller's registers shows up in `after`.
 *
 * checked_call moves xmm0-xmm15; checked_call_avx512 moves zmm0-zmm31
 * whole and the opmask registers, and copies the low 128 bits of
 * zmm0-zmm15 into the xmm fields as well, so that both record the same
 * xmm view.
 */
#include "checked_call_layout.h"

    .intel_syntax noprefix

.macro LOAD_XMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    movdqu xmm\n, [rsi + STATE_XMM + 16 * \n]
    .endr
.endm

.macro STORE_XMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    movdqu [rax + STATE_XMM + 16 * \n], xmm\n
    .endr
.endm

.macro LOAD_ZMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    vmovdqu64 zmm\n, [rsi + STATE_ZMM + 64 * \n]
    .endr
    .irp n, 0,1,2,3,4,5,6,7
    kmovw k\n, [rsi + STATE_K + 8 * \n]
    .endr
.endm

.macro STORE_ZMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    vmovdqu64 [rax + STATE_ZMM + 64 * \n], zmm\n
    .endr
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    vmovdqu [rax + STATE_XMM + 16 * \n], xmm\n
    .endr
    .irp n, 0,1,2,3,4,5,6,7
    kmovw [rax + STATE_K + 8 * \n], k\n
    .endr
    vzeroupper                   /* recorded: the C++ after it is SSE code */
.endm

.macro CHECKED_CALL name, load_vectors, store_vectors
    .globl \name
    .type \name, @function
\name:
    push rbx
    push rbp
    push r12
    push r13
    push r14
    push r15
    sub rsp, 24                  /* [rsp] kernel, [rsp+8] after, [rsp+16] spill */
    mov [rsp], rdi
    mov [rsp + 8], rdx
    mov [rdx + STATE_RSP_AT_CALL], rsp

    lea rdi, [rsp - 8 - STATE_STACK_BYTES]
    mov ecx, STATE_STACK_BYTES
    mov al, STACK_PATTERN
    rep stosb

    ldmxcsr [rsi + STATE_MXCSR]
    \load_vectors
    mov rax, [rsi + STATE_GPR + 8 * 0]
    mov rcx, [rsi + STATE_GPR + 8 * 1]
    mov rdx, [rsi + STATE_GPR + 8 * 2]
    mov rbx, [rsi + STATE_GPR + 8 * 3]
    mov rbp, [rsi + STATE_GPR + 8 * 5]
    mov rdi, [rsi + STATE_GPR + 8 * 7]
    .irp n, 8,9,10,11,12,13,14,15
    mov r\n, [rsi + STATE_GPR + 8 * \n]
    .endr
    mov rsi, [rsi + STATE_GPR + 8 * 6]

    call qword ptr [rsp]

    mov [rsp + 16], rax
    mov rax, [rsp + 8]
    mov [rax + STATE_GPR + 8 * 1], rcx
    mov [rax + STATE_GPR + 8 * 2], rdx
    mov [rax + STATE_GPR + 8 * 3], rbx
    mov [rax + STATE_GPR + 8 * 4], rsp
    mov [rax + STATE_GPR + 8 * 5], rbp
    mov [rax + STATE_GPR + 8 * 6], rsi
    mov [rax + STATE_GPR + 8 * 7], rdi
    .irp n, 8,9,10,11,12,13,14,15
    mov [rax + STATE_GPR + 8 * \n], r\n
    .endr
    mov rcx, [rsp + 16]
    mov [rax + STATE_GPR + 8 * 0], rcx
    \store_vectors
    stmxcsr [rax + STATE_MXCSR]

    lea rsi, [rsp - 8 - STATE_STACK_BYTES]
    lea rdi, [rax + STATE_STACK]
    mov ecx, STATE_STACK_BYTES
    rep movsb

    add rsp, 24
    pop r15
    pop r14
    pop r13
    pop r12
    pop rbp
    pop rbx
    ret
    .size \name, . - \name
.endm

    .text
    CHECKED_CALL checked_call, LOAD_XMM_STATE, STORE_XMM_STATE
    CHECKED_CALL checked_call_avx512, LOAD_ZMM_STATE, STORE_ZMM_STATE

    .section .note.GNU-stack, "", @progbits
