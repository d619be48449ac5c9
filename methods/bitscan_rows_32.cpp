// The functions of bsr/bitscan.h for 32-bit values and lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(gpr_bsr_cpp, "", std::uint32_t, bsr::highest_bit_bsr)
BITSCAN_ROW(gpr_lzcnt_cpp, "lzcnt", std::uint32_t, bsr::highest_bit_lzcnt)
BITSCAN_ROW(sse_cvtdq2ps_pbsrd_clampcare_cpp, "", __m128i, bsr::highest_bits_clamp_sse2)
BITSCAN_ROW(sse_pshufb_pbsrd_cpp, "ssse3", __m128i, bsr::highest_bits_pshufb_ssse3)
BITSCAN_ROW(sse_cvtdq2ps_pbsrd_bothcare_sse41_cpp, "sse4.1", __m128i,
            bsr::highest_bits_bothcare_sse41)
BITSCAN_ROW(sse_vplzcntd_pbsrd_cpp, "avx512f,avx512cd,avx512vl", __m128i,
            bsr::highest_bits_vplzcntd_128)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrd_clampcare_cpp, "avx2", __m256i, bsr::highest_bits_clamp_avx2)
BITSCAN_ROW(avx2_pshufb_pbsrd_cpp, "avx2", __m256i, bsr::highest_bits_pshufb_avx2)
BITSCAN_ROW(avx2_vplzcntd_pbsrd_cpp, "avx512f,avx512cd,avx512vl", __m256i,
            bsr::highest_bits_vplzcntd_256)
BITSCAN_ROW(avx512_vplzcntd_pbsrd_cpp, "avx512f,avx512cd", __m512i, bsr::highest_bits_vplzcntd_512)
BITSCAN_ROW(avx512_vcvtudq2ps_pbsrd_rz_cpp, "avx512f", __m512i, bsr::highest_bits_vcvtudq2ps_rz_512)
