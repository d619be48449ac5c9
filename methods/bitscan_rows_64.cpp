// The functions of bsr/bitscan.h for 64-bit values and lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(gpr64_bsr_cpp, bsr, gpr64_bsr, "", std::uint64_t, 64, bsr::highest_bit_bsr_64, ZERO_UNDEFINED)
BITSCAN_ROW(gpr64_lzcnt_cpp, lzcnt, gpr64_lzcnt,
            "lzcnt", std::uint64_t, 64,
            bsr::highest_bit_lzcnt_64, ZERO_DEFINED)
BITSCAN_ROW(sse_vplzcntq_pbsrq_cpp, vplzcntq_pbsrq, sse_vplzcntq_pbsrq,
            "avx512f,avx512cd,avx512vl", __m128i, 64,
            bsr::highest_bits_vplzcntq_128, ZERO_DEFINED)
BITSCAN_ROW(avx2_vplzcntq_pbsrq_cpp, vplzcntq_pbsrq, avx2_vplzcntq_pbsrq,
            "avx512f,avx512cd,avx512vl", __m256i, 64,
            bsr::highest_bits_vplzcntq_256, ZERO_DEFINED)
BITSCAN_ROW(avx2_vcvtuqq2pd_pbsrq_roundcare_cpp, vcvtuqq2pd_pbsrq_roundcare, avx2_vcvtuqq2pd_pbsrq_roundcare,
            "avx512f,avx512dq,avx512vl", __m256i, 64,
            bsr::highest_bits_vcvtuqq2pd_roundcare_256, ZERO_DEFINED)
BITSCAN_ROW(avx512_vplzcntq_pbsrq_cpp, vplzcntq_pbsrq, avx512_vplzcntq_pbsrq,
            "avx512f,avx512cd", __m512i, 64,
            bsr::highest_bits_vplzcntq_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_vcvtuqq2pd_pbsrq_rz_cpp, vcvtuqq2pd_pbsrq_rz, avx512_vcvtuqq2pd_pbsrq_rz,
            "avx512f,avx512dq", __m512i, 64,
            bsr::highest_bits_vcvtuqq2pd_rz_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_vcvtuqq2pd_pbsrq_roundcare_cpp, vcvtuqq2pd_pbsrq_roundcare, avx512_vcvtuqq2pd_pbsrq_roundcare,
            "avx512f,avx512dq", __m512i, 64,
            bsr::highest_bits_vcvtuqq2pd_roundcare_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_vcvtqq2pd_pbsrq_bothcare_cpp, vcvtqq2pd_pbsrq_bothcare, avx512_vcvtqq2pd_pbsrq_bothcare,
            "avx512f,avx512dq", __m512i, 64,
            bsr::highest_bits_vcvtqq2pd_bothcare_512, ZERO_DEFINED)
BITSCAN_ROW(sse_cvtdq2ps_pbsrq_clampcare_sse41_cpp, cvtdq2ps_pbsrq_clampcare, sse_cvtdq2ps_pbsrq_clampcare_sse41,
            "sse4.1", __m128i, 64,
            bsr::highest_bits_clamp_64_sse41, ZERO_DEFINED)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrq_clampcare_cpp, cvtdq2ps_pbsrq_clampcare, avx2_cvtdq2ps_pbsrq_clampcare,
            "avx2", __m256i, 64,
            bsr::highest_bits_clamp_64_avx2, ZERO_DEFINED)
BITSCAN_ROW(sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp, cvtdq2ps_pbsrq_clampcare, sse_cvtdq2ps_pbsrq_clampcare_sse2,
            "", __m128i, 64,
            bsr::highest_bits_clamp_64_sse2, ZERO_DEFINED)
BITSCAN_ROW(sse_pshufb_pbsrq_cpp, pshufb_pbsrq, sse_pshufb_pbsrq,
            "ssse3", __m128i, 64,
            bsr::highest_bits_pshufb_64_ssse3, ZERO_DEFINED)
BITSCAN_ROW(avx2_pshufb_pbsrq_cpp, pshufb_pbsrq, avx2_pshufb_pbsrq,
            "avx2", __m256i, 64,
            bsr::highest_bits_pshufb_64_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx2_magic_pbsrq_cpp, magic_pbsrq, avx2_magic_pbsrq,
            "avx2", __m256i, 64,
            bsr::highest_bits_magic_64_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx2_insext_pbsrq_cpp, insext_pbsrq, none,
            "avx2,lzcnt", __m256i, 64,
            bsr::highest_bits_insext_64_avx2, ZERO_DEFINED)
