/*
 * Register roles of the latency kernels, named once for the assembly and
 * for the C++ tests that seed and read the registers.
 *
 * The latency kernels use only registers that both the System V and the
 * Windows x64 conventions let a callee change (rax, rcx, rdx, xmm0-xmm5,
 * and in the AVX-512 kernels zmm16-zmm31), so none saves or restores
 * anything. No legacy-encoded instruction needs a REX prefix, so
 * every step keeps its nominal byte length.
 *
 * Vector roles are register numbers (xmm, or zmm in the AVX-512 kernels);
 * general roles are numbers in the hardware encoding order (0 = eax,
 * 1 = ecx, 2 = edx).
 */
#ifndef BSR_LATENCY_KERNELS_ROLES_H
#define BSR_LATENCY_KERNELS_ROLES_H

/* M must be xmm0: the legacy PBLENDVB reads its selector there implicitly. */
#define ROLE_M_XMM 0
#define ROLE_X_XMM 1 /* chain vector */
#define ROLE_T_XMM 2 /* step result, added into X */
#define ROLE_U_XMM 3 /* second scratch */
#define ROLE_K127_XMM 4
/* K31, K1023 and K158 never meet in one kernel; six vector registers is the limit. */
#define ROLE_K31_XMM 5
#define ROLE_K1023_XMM 5
#define ROLE_K158_XMM 5 /* 127 + 31: the clamp of clampcare */
/* The PSHUFB scan holds three tables and no sign mask, so M's register
 * serves as one of them. */
#define ROLE_KNIB_LO_XMM 0   /* per low nibble: 24 + its bit scan, 0 for 0 */
#define ROLE_KNIB_HI_XMM 4   /* per high nibble: 28 + its bit scan, 0 for 0 */
#define ROLE_KBYTE_POS_XMM 5 /* per byte of a lane: 24, 16, 8, 0 */

/* The same roles, 512 bits wide, in the AVX-512 kernels, in the upper bank
 * (16 + the xmm role's number): these registers are volatile under both
 * conventions and VZEROUPPER leaves them alone, so the whole 16-lane chain
 * is still there after the call. */
#define ROLE_ZX_ZMM 17
#define ROLE_ZT_ZMM 18
#define ROLE_ZK127_ZMM 20
#define ROLE_ZK31_ZMM 21

/* The count is returned in eax, so S (dropped at return) lives there and
 * the chain word A stays readable after the call. */
#define ROLE_S_GPR 0 /* eax: scalar scratch, also the return register */
#define ROLE_C_GPR 1 /* ecx: loop counter */
#define ROLE_A_GPR 2 /* edx: scalar chain word */

#if defined(__ASSEMBLER__)
#define ROLE_XMM_(n) xmm##n
#define ROLE_XMM(n) ROLE_XMM_(n)
#define ROLE_ZMM_(n) zmm##n
#define ROLE_ZMM(n) ROLE_ZMM_(n)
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
#define K158 ROLE_XMM(ROLE_K158_XMM)
#define KNIB_LO ROLE_XMM(ROLE_KNIB_LO_XMM)
#define KNIB_HI ROLE_XMM(ROLE_KNIB_HI_XMM)
#define KBYTE_POS ROLE_XMM(ROLE_KBYTE_POS_XMM)
#define A ROLE_GPR32(ROLE_A_GPR)
#define S ROLE_GPR32(ROLE_S_GPR)
#define C ROLE_GPR32(ROLE_C_GPR)

#define ZX ROLE_ZMM(ROLE_ZX_ZMM)
#define ZT ROLE_ZMM(ROLE_ZT_ZMM)
#define ZK127 ROLE_ZMM(ROLE_ZK127_ZMM)
#define ZK31 ROLE_ZMM(ROLE_ZK31_ZMM)
#endif

#endif
