/*
 * Routines whose code digests a test compares: the same code at two
 * places (its constant and its callee elsewhere too, so every displacement
 * differs), and copies that differ from it only in a constant's value or
 * in where a branch goes.
 */
    .intel_syntax noprefix

.macro DIGEST_ROUTINE name, constant, callee, branch_to
    .text
    .globl \name
\name:
    movdqu xmm0, [rip + \constant]
    test eax, eax
    jz \branch_to
    call \callee
    add eax, 1
    add eax, 2
    ret
.endm

.macro DIGEST_CALLEE name
    .text
\name:
    lea eax, [rax + 7]
    ret
.endm

    DIGEST_ROUTINE digest_routine_here, constant_here, callee_here, 1f
1:  ret
    .section .rodata
    .p2align 4
constant_here:
    .long 1, 2, 3, 4
    DIGEST_CALLEE callee_here

    .section .rodata
    .fill 48, 1, 0
    .p2align 4
constant_there:
    .long 1, 2, 3, 4
    .text
    .fill 37, 1, 0xCC
    DIGEST_CALLEE callee_there
    .fill 11, 1, 0xCC
    DIGEST_ROUTINE digest_routine_there, constant_there, callee_there, 1f
1:  ret

    .section .rodata
    .p2align 4
constant_other:
    .long 1, 2, 3, 5
    DIGEST_ROUTINE digest_routine_other_constant, constant_other, callee_there, 1f
1:  ret

    // The branch goes to the second addition, where the others' go past
    // the end.
    .text
    .globl digest_routine_other_branch
digest_routine_other_branch:
    movdqu xmm0, [rip + constant_here]
    test eax, eax
    jz 2f
    call callee_here
    add eax, 1
2:  add eax, 2
    ret

/* A routine that jumps through a register: where it goes, its code does
 * not say, so it has no digest and no lines to read before a call. */
    .text
    .globl digest_routine_indirect
digest_routine_indirect:
    lea rax, [rip + 1f]
    jmp rax
1:  mov eax, 1
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
