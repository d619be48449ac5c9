/*
 * A kernel that records what it finds in the vector registers, for the
 * tests of what the tools leave there before a timed call; and a routine
 * that fills them with ones, as code that ran before might leave them.
 *
 *   uint32_t records_vector_registers(void)   xmm0-15 to recorded_xmm
 *   uint32_t records_vector_registers_avx512(void)
 *                                              zmm0-31 to recorded_zmm
 *   void fill_vector_registers(void)           xmm0-15 all ones
 *   void fill_vector_registers_avx512(void)    zmm0-31 all ones
 */
    .intel_syntax noprefix

    .bss
    .p2align 6
    .globl recorded_xmm
recorded_xmm:
    .space 16 * 16
    .globl recorded_zmm
recorded_zmm:
    .space 32 * 64

    .text
    .globl records_vector_registers
records_vector_registers:
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movdqu [rip + recorded_xmm + 16 * \n], xmm\n
    .endr
    mov eax, 200000
    ret

    .globl records_vector_registers_avx512
records_vector_registers_avx512:
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vmovdqu64 [rip + recorded_zmm + 64 * \n], zmm\n
    .endr
    vzeroupper
    mov eax, 200000
    ret

    .globl fill_vector_registers
fill_vector_registers:
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    pcmpeqd xmm\n, xmm\n
    .endr
    ret

    .globl fill_vector_registers_avx512
fill_vector_registers_avx512:
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vpternlogd zmm\n, zmm\n, zmm\n, 0xFF
    .endr
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
