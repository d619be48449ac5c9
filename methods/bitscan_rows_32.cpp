// The functions of bsr/bitscan.h for 32-bit values and lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(gpr_bsr_cpp, bsr, gpr_bsr, "", std::uint32_t, 32, bsr::highest_bit_bsr, ZERO_UNDEFINED)
BITSCAN_ROW(gpr_lzcnt_cpp, lzcnt, gpr_lzcnt, "lzcnt", std::uint32_t, 32, bsr::highest_bit_lzcnt, ZERO_DEFINED)
BITSCAN_ROW(sse_cvtdq2ps_pbsrd_clampcare_cpp, cvtdq2ps_pbsrd_clampcare, sse_cvtdq2ps_pbsrd_clampcare,
            "", __m128i, 32,
            bsr::highest_bits_clamp_sse2, ZERO_DEFINED)
BITSCAN_ROW(sse_pshufb_pbsrd_cpp, pshufb_pbsrd, sse_pshufb_pbsrd,
            "ssse3", __m128i, 32,
            bsr::highest_bits_pshufb_ssse3, ZERO_DEFINED)
BITSCAN_ROW(sse_cvtdq2ps_pbsrd_bothcare_sse41_cpp, cvtdq2ps_pbsrd_bothcare, sse_cvtdq2ps_pbsrd_bothcare_sse41,
            "sse4.1", __m128i, 32,
            bsr::highest_bits_bothcare_sse41, ZERO_DEFINED)
BITSCAN_ROW(sse_vplzcntd_pbsrd_cpp, vplzcntd_pbsrd, sse_vplzcntd_pbsrd,
            "avx512f,avx512cd,avx512vl", __m128i, 32,
            bsr::highest_bits_vplzcntd_128, ZERO_DEFINED)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrd_clampcare_cpp, cvtdq2ps_pbsrd_clampcare, avx2_cvtdq2ps_pbsrd_clampcare,
            "avx2", __m256i, 32,
            bsr::highest_bits_clamp_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx2_pshufb_pbsrd_cpp, pshufb_pbsrd, avx2_pshufb_pbsrd,
            "avx2", __m256i, 32,
            bsr::highest_bits_pshufb_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx2_vplzcntd_pbsrd_cpp, vplzcntd_pbsrd, avx2_vplzcntd_pbsrd,
            "avx512f,avx512cd,avx512vl", __m256i, 32,
            bsr::highest_bits_vplzcntd_256, ZERO_DEFINED)
BITSCAN_ROW(avx512_vplzcntd_pbsrd_cpp, vplzcntd_pbsrd, avx512_vplzcntd_pbsrd,
            "avx512f,avx512cd", __m512i, 32,
            bsr::highest_bits_vplzcntd_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_vcvtudq2ps_pbsrd_rz_cpp, vcvtudq2ps_pbsrd_rz, avx512_vcvtudq2ps_pbsrd_rz,
            "avx512f", __m512i, 32,
            bsr::highest_bits_vcvtudq2ps_rz_512, ZERO_DEFINED)
