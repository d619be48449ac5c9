/*
 * Register roles of the latency kernels, named once for the assembly and
 * for the C++ tests that seed and read the registers.
 *
 * Only legacy registers are used, so no instruction needs a REX prefix and
 * every step keeps its nominal byte length. All of them are volatile under
 * both the System V and the Windows x64 calling conventions (rax, rcx, rdx,
 * xmm0-xmm5), so a kernel saves and restores nothing.
 *
 * Vector roles are xmm numbers, general roles are numbers in the hardware
 * encoding order (0 = eax, 1 = ecx, 2 = edx).
 */
#ifndef BSR_LATENCY_KERNELS_ROLES_H
#define BSR_LATENCY_KERNELS_ROLES_H

/* M must be xmm0: the legacy PBLENDVB reads its selector there implicitly. */
#define ROLE_M_XMM 0
#define ROLE_X_XMM 1 /* chain vector */
#define ROLE_T_XMM 2 /* step result, added into X */
#define ROLE_U_XMM 3 /* second scratch */
#define ROLE_K127_XMM 4
#define ROLE_K31_XMM 5
/* K31 and K1023 never meet in one kernel; six vector registers is the limit. */
#define ROLE_K1023_XMM 5

/* The count is returned in eax, so S (dropped at return) lives there and
 * the chain word A stays readable after the call. */
#define ROLE_S_GPR 0 /* eax: scalar scratch, also the return register */
#define ROLE_C_GPR 1 /* ecx: loop counter */
#define ROLE_A_GPR 2 /* edx: scalar chain word */

#if defined(__ASSEMBLER__)
#define ROLE_XMM_(n) xmm##n
#define ROLE_XMM(n) ROLE_XMM_(n)
#define ROLE_GPR32_0 eax
#define ROLE_GPR32_1 ecx
#define ROLE_GPR32_2 edx
#define ROLE_GPR32_(n) ROLE_GPR32_##n
#define ROLE_GPR32(n) ROLE_GPR32_(n)

#define X ROLE_XMM(ROLE_X_XMM)
#define T ROLE_XMM(ROLE_T_XMM)
#define U ROLE_XMM(ROLE_U_XMM)
#define M ROLE_XMM(ROLE_M_XMM)
#define K127 ROLE_XMM(ROLE_K127_XMM)
#define K31 ROLE_XMM(ROLE_K31_XMM)
#define K1023 ROLE_XMM(ROLE_K1023_XMM)
#define A ROLE_GPR32(ROLE_A_GPR)
#define S ROLE_GPR32(ROLE_S_GPR)
#define C ROLE_GPR32(ROLE_C_GPR)
#endif

#endif
