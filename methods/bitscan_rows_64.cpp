// The functions of bsr/bitscan.h for 64-bit values and lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(gpr64_bsr_cpp, "", std::uint64_t, bsr::highest_bit_bsr_64)
BITSCAN_ROW(gpr64_lzcnt_cpp, "lzcnt", std::uint64_t, bsr::highest_bit_lzcnt_64)
BITSCAN_ROW(sse_vplzcntq_pbsrq_cpp, "avx512f,avx512cd,avx512vl", __m128i, bsr::highest_bits_vplzcntq_128)
BITSCAN_ROW(avx2_vplzcntq_pbsrq_cpp, "avx512f,avx512cd,avx512vl", __m256i, bsr::highest_bits_vplzcntq_256)
BITSCAN_ROW(avx2_vcvtuqq2pd_pbsrq_roundcare_cpp, "avx512f,avx512dq,avx512vl", __m256i,
            bsr::highest_bits_vcvtuqq2pd_roundcare_256)
BITSCAN_ROW(avx512_vplzcntq_pbsrq_cpp, "avx512f,avx512cd", __m512i, bsr::highest_bits_vplzcntq_512)
BITSCAN_ROW(avx512_vcvtuqq2pd_pbsrq_rz_cpp, "avx512f,avx512dq", __m512i, bsr::highest_bits_vcvtuqq2pd_rz_512)
BITSCAN_ROW(avx512_vcvtuqq2pd_pbsrq_roundcare_cpp, "avx512f,avx512dq", __m512i,
            bsr::highest_bits_vcvtuqq2pd_roundcare_512)
BITSCAN_ROW(avx512_vcvtqq2pd_pbsrq_bothcare_cpp, "avx512f,avx512dq", __m512i,
            bsr::highest_bits_vcvtqq2pd_bothcare_512)
BITSCAN_ROW(sse_cvtdq2ps_pbsrq_clampcare_sse41_cpp, "sse4.1", __m128i, bsr::highest_bits_clamp_64_sse41)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrq_clampcare_cpp, "avx2", __m256i, bsr::highest_bits_clamp_64_avx2)
BITSCAN_ROW(sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp, "", __m128i, bsr::highest_bits_clamp_64_sse2)
BITSCAN_ROW(sse_pshufb_pbsrq_cpp, "ssse3", __m128i, bsr::highest_bits_pshufb_64_ssse3)
BITSCAN_ROW(avx2_pshufb_pbsrq_cpp, "avx2", __m256i, bsr::highest_bits_pshufb_64_avx2)
BITSCAN_ROW(avx2_magic_pbsrq_cpp, "avx2", __m256i, bsr::highest_bits_magic_64_avx2)
BITSCAN_ROW(avx2_insext_pbsrq_cpp, "avx2,lzcnt", __m256i, bsr::highest_bits_insext_64_avx2)
