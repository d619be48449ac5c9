/*
 * Deliberately broken kernels that the checked call must catch: each
 * returns the right count but breaks the contract in one way.
 */
    .intel_syntax noprefix
    .text

    .globl clobbers_rbx            /* a callee-saved register */
clobbers_rbx:
    mov ebx, 1
    mov eax, 200000
    ret

    .globl clobbers_xmm6           /* callee-saved under Windows x64 */
clobbers_xmm6:
    pxor xmm6, xmm6
    mov eax, 200000
    ret

    .globl writes_stack            /* a spill below the return slot */
writes_stack:
    push rbx
    pop rbx
    mov eax, 200000
    ret

    .globl writes_k1                /* an opmask register */
writes_k1:
    kxnorw k1, k1, k1
    mov eax, 200000
    ret

    .globl forgets_vzeroupper       /* as a zmm kernel: leaves the upper state */
forgets_vzeroupper:
    mov eax, 200000
    ret

    .section .note.GNU-stack, "", @progbits
