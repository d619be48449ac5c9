/*
 * Register roles of the kernels, named once for the assembly and for the
 * C++ tests that seed and read the registers.
 *
 * A latency kernel uses only registers that both the System V and the
 * Windows x64 conventions let a callee change, so none saves or restores
 * anything:
 *   - the general roles eax, ecx and edx;
 *   - in the legacy SSE and the VEX (AVX2) kernels, register numbers 0 to 5
 *     (xmm0-xmm5, ymm0-ymm5: Windows keeps only the low 128 bits of
 *     xmm6-xmm15, so their upper halves would do too, but not their low);
 *   - in the EVEX kernels the same roles 16 higher (xmm16-xmm31 and up),
 *     a bank that no legacy or VEX instruction can reach and VZEROUPPER
 *     leaves alone, so a chain is still there after the call.
 * No legacy-encoded instruction of the fifteen needs a REX prefix, so every
 * step keeps its nominal byte length.
 *
 * A bank names the registers a row works in: gpr (32-bit general), xmm
 * (legacy SSE), ymm (VEX), exmm, eymm and zmm (EVEX at 128, 256 and 512
 * bits). Vector roles are register numbers; general roles are numbers in
 * the hardware encoding order (0 = eax, 1 = ecx, 2 = edx).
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

/* The register of vector role number n in a bank. */
#define VREG(bank, n) VREG_##bank(n)
#define VREG_xmm(n) BSR_CAT(xmm, n)
#define VREG_ymm(n) BSR_CAT(ymm, n)
#define VREG_exmm(n) BSR_CAT(xmm, BSR_CAT(EVEX_, n))
#define VREG_eymm(n) BSR_CAT(ymm, BSR_CAT(EVEX_, n))
#define VREG_zmm(n) BSR_CAT(zmm, BSR_CAT(EVEX_, n))
#define EVEX_0 16
#define EVEX_1 17
#define EVEX_2 18
#define EVEX_3 19
#define EVEX_4 20
#define EVEX_5 21

/* The roles in the legacy bank, by the names the fifteen kernels use. */
#define M xmm0
#define X VREG(xmm, ROLE_X_XMM)
#define T VREG(xmm, ROLE_T_XMM)
#define U VREG(xmm, ROLE_U_XMM)
#define S eax
#define C ecx
#define A edx
#endif

#endif
