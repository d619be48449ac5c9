/*
 * void checked_call(void* routine, const MachineState* before,
 *                   MachineState* after)
 * void checked_call_avx(...)      -- the same with ymm0-15, only with AVX
 * void checked_call_avx512(...)   -- zmm0-31 and k0-k7, only with AVX-512F
 *
 * Loads every general register but rsp, every vector register and MXCSR
 * from `before` (arguments to the routine go in there too, in the
 * registers of the convention), calls the routine, and stores them all
 * into `after`, with rsp just before the call and the 256 bytes below the
 * return slot, which were filled with STACK_PATTERN first. A routine that
 * pushes, spills or writes its caller's registers shows up in `after`.
 *
 * checked_call moves xmm0-xmm15; checked_call_avx ymm0-ymm15, their low
 * 256 bits in the zmm fields; checked_call_avx512 zmm0-zmm31 whole and the
 * opmask registers. The wider ones copy the low 128 bits into the xmm
 * fields too, so that all record the same xmm view.
 *
 * Built for System V and for Windows x64: it keeps for its own caller what
 * that convention has a callee keep, and gives the routine the convention's
 * stack (under Windows, 32 bytes of shadow space above the return slot).
 */
#include "kernels/roles.h"
#include "checked_call_layout.h"

    .intel_syntax noprefix
#include "kernels/asm_support.inc"

#if defined(_WIN32)
#define FRAME 64   /* keeps rsp a multiple of 16 at the call */
#else
#define FRAME 56
#endif
#define SLOT_ROUTINE 32
#define SLOT_AFTER 40
#define SLOT_RAX 48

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

.macro LOAD_YMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    vmovdqu ymm\n, [rsi + STATE_ZMM + 64 * \n]
    .endr
.endm

.macro STORE_YMM_STATE
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    vmovdqu [rax + STATE_ZMM + 64 * \n], ymm\n
    vmovdqu [rax + STATE_XMM + 16 * \n], xmm\n
    .endr
    vzeroupper                   /* recorded: the C++ after it is SSE code */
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
    vzeroupper
.endm

.macro CHECKED_CALL name, load_vectors, store_vectors
    FUNCTION(\name)
    SAVE_NONVOLATILE 1, 1
    sub rsp, FRAME
    mov [rsp + SLOT_ROUTINE], ARG0
    mov [rsp + SLOT_AFTER], ARG2
    mov rsi, ARG1
    mov rax, ARG2
    mov [rax + STATE_RSP_AT_CALL], rsp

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

    call qword ptr [rsp + SLOT_ROUTINE]

    mov [rsp + SLOT_RAX], rax
    mov rax, [rsp + SLOT_AFTER]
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
    mov rcx, [rsp + SLOT_RAX]
    mov [rax + STATE_GPR + 8 * 0], rcx
    \store_vectors
    stmxcsr [rax + STATE_MXCSR]

    lea rsi, [rsp - 8 - STATE_STACK_BYTES]
    lea rdi, [rax + STATE_STACK]
    mov ecx, STATE_STACK_BYTES
    rep movsb

    add rsp, FRAME
    RESTORE_NONVOLATILE 1, 1
    ret
    END_FUNCTION(\name)
.endm

    .text
    CHECKED_CALL checked_call, LOAD_XMM_STATE, STORE_XMM_STATE
    CHECKED_CALL checked_call_avx, LOAD_YMM_STATE, STORE_YMM_STATE
    CHECKED_CALL checked_call_avx512, LOAD_ZMM_STATE, STORE_ZMM_STATE

/*
 * uint32_t upper_state_after(kernel_fn kernel): calls the kernel and
 * returns XGETBV(1), the state components in use, at once: bit 2 (the
 * upper halves of ymm0-15) and bit 6 (of zmm0-15) must be clear after a
 * VZEROUPPER. Only where CPUID.(0Dh,1):EAX bit 2 lists XGETBV with ECX=1.
 */
    FUNCTION(upper_state_after)
    SAVE_NONVOLATILE 1, 1
    sub rsp, FRAME
    call ARG0
    mov ecx, 1
    xgetbv
    add rsp, FRAME
    RESTORE_NONVOLATILE 1, 1
    ret
    END_FUNCTION(upper_state_after)

    END_KERNELS
