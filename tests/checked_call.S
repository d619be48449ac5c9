/*
 * void checked_call(kernel_fn kernel, const MachineState* before,
 *                   MachineState* after)       -- System V, test use only
 *
 * Loads every general register but rsp, every xmm register and MXCSR from
 * `before`, calls the kernel, and stores them all into `after`, together
 * with rsp before the call and the 256 bytes below the return slot, which
 * were filled with STACK_PATTERN first. A kernel that pushes, spills or
 * writes its caller's registers shows up in `after`.
 */
#include "checked_call_layout.h"

    .intel_syntax noprefix
    .text
    .globl checked_call
    .type checked_call, @function
checked_call:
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
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    movdqu xmm\n, [rsi + STATE_XMM + 16 * \n]
    .endr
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
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    movdqu [rax + STATE_XMM + 16 * \n], xmm\n
    .endr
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
    .size checked_call, . - checked_call

    .section .note.GNU-stack, "", @progbits
