/*
 * An independent harness's own chains: the fifteen kernels of bsr_latency,
 * the baselines and the 32-bit AVX-512 rows, each step written out here
 * again from the instruction lists the kernels must run, sharing no macro
 * with the tools. A kernel first loads every vector register it may touch
 * from integer data (so that no register has a floating-point history),
 * then runs 1000 x 200 dependent steps and returns 200000.
 *
 * Registers: X xmm1, T xmm2, U xmm3, M xmm0, K127 xmm4, K31 xmm5,
 * K1023 xmm5; A edx, S eax, C ecx; zmm rows: X zmm17, T zmm18, K zmm20.
 */
    .intel_syntax noprefix
    .section .rodata
    .p2align 6
start_lanes:  .long 2, 5, 9, 11, 2, 5, 9, 11, 2, 5, 9, 11, 2, 5, 9, 11
bias127:      .long 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127
top31:        .long 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31
bias1023:     .long 1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0
ones:         .long 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1

    .text
/* Every xmm register (and with AVX-512 every zmm one) from integer data. */
.macro LOAD_EVERY_XMM
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movdqu xmm\n, [rip + ones]
    .endr
.endm
.macro LOAD_EVERY_ZMM
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vmovdqu32 zmm\n, [rip + ones]
    .endr
.endm

/* A kernel: the loads, then 1000 iterations of 200 copies of `step`, a
 * macro of the step's instructions. */
.macro KERNEL name, vex, loads, step
    .globl h_\name
    .p2align 6
h_\name:
    .if \vex
    LOAD_EVERY_ZMM
    .else
    LOAD_EVERY_XMM
    .endif
    mov ecx, 1000
    \loads
1:
    .rept 200
    \step
    .endr
    sub ecx, 1
    jne 1b
    .if \vex
    vzeroupper
    .endif
    mov eax, 200000
    ret
.endm

.macro LOADS_A
    mov edx, [rip + start_lanes]
    mov eax, 1
.endm
.macro LOADS_X
    movdqa xmm1, [rip + start_lanes]
.endm
.macro LOADS_ZERO
    pxor xmm1, xmm1
.endm
.macro LOADS_X127
    movdqa xmm1, [rip + start_lanes]
    movdqa xmm4, [rip + bias127]
.endm
.macro LOADS_X127_31
    movdqa xmm1, [rip + start_lanes]
    movdqa xmm4, [rip + bias127]
    movdqa xmm5, [rip + top31]
.endm
.macro LOADS_X1023
    movdqa xmm1, [rip + start_lanes]
    movdqa xmm5, [rip + bias1023]
.endm
.macro LOADS_Z
    vmovdqu32 zmm17, [rip + start_lanes]
.endm
.macro LOADS_Z31
    vmovdqu32 zmm17, [rip + start_lanes]
    vmovdqu32 zmm20, [rip + top31]
.endm
.macro LOADS_Z127
    vmovdqu32 zmm17, [rip + start_lanes]
    vmovdqu32 zmm20, [rip + bias127]
.endm
.macro LOADS_Y
    vmovdqu ymm1, [rip + start_lanes]
.endm

.macro LANE n
    pextrd eax, xmm1, \n
    bsr eax, eax
    pinsrd xmm2, eax, \n
.endm

.macro STEP_gpr_nothing
    add edx, eax
.endm
    KERNEL gpr_nothing, 0, LOADS_A, STEP_gpr_nothing
.macro STEP_gpr_bsr
    bsr eax, edx
    add edx, eax
.endm
    KERNEL gpr_bsr, 0, LOADS_A, STEP_gpr_bsr
.macro STEP_sse_nothing
    paddd xmm1, xmm2
.endm
    KERNEL sse_nothing, 0, LOADS_X, STEP_sse_nothing
.macro STEP_sse_cvtdq2ps_only
    cvtdq2ps xmm2, xmm1
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_only, 0, LOADS_X, STEP_sse_cvtdq2ps_only
.macro STEP_sse_cvtps2dq_only
    cvtps2dq xmm2, xmm1
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtps2dq_only, 0, LOADS_ZERO, STEP_sse_cvtps2dq_only
.macro STEP_sse_cvtdq2ps_cvtps2dq
    cvtdq2ps xmm3, xmm1
    cvtps2dq xmm2, xmm3
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_cvtps2dq, 0, LOADS_X, STEP_sse_cvtdq2ps_cvtps2dq
.macro STEP_sse_cvtdq2pd_only
    cvtdq2pd xmm2, xmm1
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2pd_only, 0, LOADS_X, STEP_sse_cvtdq2pd_only
.macro STEP_sse_insext_pbsrd
    LANE 0
    LANE 1
    LANE 2
    LANE 3
    paddd xmm1, xmm2
.endm
    KERNEL sse_insext_pbsrd, 0, LOADS_X, STEP_sse_insext_pbsrd
.macro STEP_sse_insext_pbsrd_half
    LANE 0
    LANE 1
    paddd xmm1, xmm2
.endm
    KERNEL sse_insext_pbsrd_half, 0, LOADS_X, STEP_sse_insext_pbsrd_half
.macro STEP_sse_cvtdq2ps_pbsrd_nocare
    cvtdq2ps xmm2, xmm1
    psrld xmm2, 23
    psubd xmm2, xmm4
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_pbsrd_nocare, 0, LOADS_X127, STEP_sse_cvtdq2ps_pbsrd_nocare
.macro STEP_sse_cvtdq2ps_pbsrd_msbcare_sse2
    cvtdq2ps xmm2, xmm1
    psrld xmm2, 23
    psubd xmm2, xmm4
    movdqa xmm3, xmm1
    psrad xmm3, 31
    por xmm2, xmm3
    pand xmm2, xmm5
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse2, 0, LOADS_X127_31, STEP_sse_cvtdq2ps_pbsrd_msbcare_sse2
.macro STEP_sse_cvtdq2ps_pbsrd_msbcare_sse41
    cvtdq2ps xmm2, xmm1
    psrld xmm2, 23
    psubd xmm2, xmm4
    movdqa xmm0, xmm1
    psrad xmm0, 31
    pblendvb xmm2, xmm5, xmm0
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_pbsrd_msbcare_sse41, 0, LOADS_X127_31, STEP_sse_cvtdq2ps_pbsrd_msbcare_sse41
.macro STEP_sse_cvtdq2ps_pbsrd_roundcare
    movdqa xmm3, xmm1
    psrld xmm3, 1
    pandn xmm3, xmm1
    cvtdq2ps xmm2, xmm3
    psrld xmm2, 23
    psubd xmm2, xmm4
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_pbsrd_roundcare, 0, LOADS_X127, STEP_sse_cvtdq2ps_pbsrd_roundcare
.macro STEP_sse_cvtdq2ps_pbsrd_bothcare_sse41
    movdqa xmm3, xmm1
    psrld xmm3, 1
    pandn xmm3, xmm1
    cvtdq2ps xmm2, xmm3
    psrld xmm2, 23
    psubd xmm2, xmm4
    movdqa xmm0, xmm1
    psrad xmm0, 31
    pblendvb xmm2, xmm5, xmm0
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2ps_pbsrd_bothcare_sse41, 0, LOADS_X127_31, STEP_sse_cvtdq2ps_pbsrd_bothcare_sse41
.macro STEP_sse_cvtdq2pd_pbsrd_nocare
    pshufd xmm2, xmm1, 0x0D
    pshufd xmm3, xmm1, 0x08
    cvtdq2pd xmm3, xmm3
    psrlq xmm3, 52
    psubd xmm3, xmm5
    cvtdq2pd xmm2, xmm2
    psrlq xmm2, 52
    psubd xmm2, xmm5
    psllq xmm2, 32
    por xmm2, xmm3
    paddd xmm1, xmm2
.endm
    KERNEL sse_cvtdq2pd_pbsrd_nocare, 0, LOADS_X1023, STEP_sse_cvtdq2pd_pbsrd_nocare
.macro STEP_avx2_nothing
    vpaddd ymm1, ymm1, ymm2
.endm
    KERNEL avx2_nothing, 1, LOADS_Y, STEP_avx2_nothing
.macro STEP_avx512_nothing
    vpaddd zmm17, zmm17, zmm18
.endm
    KERNEL avx512_nothing, 1, LOADS_Z, STEP_avx512_nothing
.macro STEP_avx512_vplzcntd_pbsrd
    vplzcntd zmm18, zmm17
    vpsubd zmm18, zmm20, zmm18
    vpaddd zmm17, zmm17, zmm18
.endm
    KERNEL avx512_vplzcntd_pbsrd, 1, LOADS_Z31, STEP_avx512_vplzcntd_pbsrd
.macro STEP_avx512_vcvtudq2ps_pbsrd_rz
    vcvtudq2ps zmm18, zmm17, {rz-sae}
    vpsrld zmm18, zmm18, 23
    vpsubd zmm18, zmm18, zmm20
    vpaddd zmm17, zmm17, zmm18
.endm
    KERNEL avx512_vcvtudq2ps_pbsrd_rz, 1, LOADS_Z127, STEP_avx512_vcvtudq2ps_pbsrd_rz

/* The clock: a chain of dependent ADDs, one cycle each on every x86-64 core. */
    .globl h_add_chain
    .p2align 6
h_add_chain:
    mov ecx, 1000
    mov eax, 1
    xor edx, edx
1:
    .rept 200
    add edx, eax
    .endr
    sub ecx, 1
    jne 1b
    mov eax, 200000
    ret

/* And one of dependent IMULs, three cycles each: a core shared with other
 * work slows one-cycle chains and leaves it alone. */
    .globl h_imul_chain
    .p2align 6
h_imul_chain:
    mov ecx, 1000
    mov edx, 3
1:
    .rept 200
    imul edx, edx
    .endr
    sub ecx, 1
    jne 1b
    mov eax, 600000
    ret

    .section .note.GNU-stack, "", @progbits
