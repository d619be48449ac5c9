/*
 * Register roles of the kernels, named once for the assembly and for the
 * C++ tests that seed and read the registers.
 *
 * A latency kernel uses only registers that both the System V and the
 * Windows x64 conventions let a callee change, so none saves or restores
 * anything:
 *   - the general roles eax, ecx and edx (rax and rdx in 64-bit banks);
 *   - in the legacy SSE and the VEX banks, vector register numbers 0 to 5
 *     (xmm0-xmm5, ymm0-ymm5: Windows keeps only the low 128 bits of
 *     xmm6-xmm15, so their upper halves would do too, but not their low);
 *   - in the EVEX banks the same roles 16 higher (xmm16-xmm31 and up),
 *     a bank that no legacy or VEX instruction can reach and VZEROUPPER
 *     leaves alone, so a chain is still there after the call.
 * The constants take numbers 4, 5 and 0, as asm_support.inc assigns them.
 * No legacy-encoded instruction of the fifteen needs a REX prefix, so every
 * step keeps its nominal byte length.
 *
 * Vector roles are register numbers; general roles are numbers in the
 * hardware encoding order (0 = eax, 1 = ecx, 2 = edx).
 */
#ifndef BSR_LATENCY_KERNELS_ROLES_H
#define BSR_LATENCY_KERNELS_ROLES_H

/* M must be xmm0: the legacy PBLENDVB reads its selector there implicitly. */
#define ROLE_M_XMM 0
#define ROLE_X_XMM 1 /* chain vector */
#define ROLE_T_XMM 2 /* step result, added into X */
#define ROLE_U_XMM 3 /* second scratch */

/* The count is returned in eax, so S (dropped at return) lives there and
 * the chain word A stays readable after the call. */
#define ROLE_S_GPR 0 /* eax: scalar scratch, also the return register */
#define ROLE_C_GPR 1 /* ecx: loop counter */
#define ROLE_A_GPR 2 /* edx: scalar chain word */

/* EVEX banks: every vector role 16 higher. */
#define ROLE_EVEX_OFFSET 16

#if defined(__ASSEMBLER__)
#define BSR_CAT_(a, b) a##b
#define BSR_CAT(a, b) BSR_CAT_(a, b)

/* The roles in the legacy bank, by the names the fifteen kernels use. */
#define M xmm0
#define X BSR_CAT(xmm, ROLE_X_XMM)
#define T BSR_CAT(xmm, ROLE_T_XMM)
#define U BSR_CAT(xmm, ROLE_U_XMM)
#define S eax
#define C ecx
#define A edx
#endif

#endif
