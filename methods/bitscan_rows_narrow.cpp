// The functions of bsr/bitscan.h for 8-bit and 16-bit lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(sse_cvtdq2ps_pbsrw_cpp, cvtdq2ps_pbsrw, sse_cvtdq2ps_pbsrw,
            "", __m128i, 16,
            bsr::highest_bits_16_cvt_sse2, ZERO_DEFINED)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrw_cpp, cvtdq2ps_pbsrw, avx2_cvtdq2ps_pbsrw,
            "avx2", __m256i, 16,
            bsr::highest_bits_16_cvt_avx2, ZERO_DEFINED)
BITSCAN_ROW(sse_pshufb_pbsrb_cpp, pshufb_pbsrb, sse_pshufb_pbsrb,
            "ssse3", __m128i, 8,
            bsr::highest_bits_8_pshufb_ssse3, ZERO_DEFINED)
BITSCAN_ROW(avx2_pshufb_pbsrb_cpp, pshufb_pbsrb, avx2_pshufb_pbsrb,
            "avx2", __m256i, 8,
            bsr::highest_bits_8_pshufb_avx2, ZERO_DEFINED)
BITSCAN_ROW(sse_vplzcntd_pbsrw_cpp, vplzcntd_pbsrw, sse_vplzcntd_pbsrw,
            "avx512f,avx512cd,avx512vl,avx512bw", __m128i, 16,
            bsr::highest_bits_16_vplzcntd_128, ZERO_DEFINED)
BITSCAN_ROW(avx2_vplzcntd_pbsrw_cpp, vplzcntd_pbsrw, avx2_vplzcntd_pbsrw,
            "avx512f,avx512cd,avx512vl,avx512bw", __m256i, 16,
            bsr::highest_bits_16_vplzcntd_256, ZERO_DEFINED)
BITSCAN_ROW(avx512_vplzcntd_pbsrw_cpp, vplzcntd_pbsrw, avx512_vplzcntd_pbsrw,
            "avx512f,avx512cd,avx512bw", __m512i, 16,
            bsr::highest_bits_16_vplzcntd_512, ZERO_DEFINED)
BITSCAN_ROW(sse_pshufb_signed_pbsrb_cpp, pshufb_signed_pbsrb, sse_pshufb_signed_pbsrb,
            "sse4.1", __m128i, 8,
            bsr::highest_bits_8_pshufb_signed_sse41, ZERO_DEFINED)
BITSCAN_ROW(avx2_pshufb_signed_pbsrb_cpp, pshufb_signed_pbsrb, avx2_pshufb_signed_pbsrb,
            "avx2", __m256i, 8,
            bsr::highest_bits_8_pshufb_signed_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx512_pshufb_signed_pbsrb_cpp, pshufb_signed_pbsrb, avx512_pshufb_signed_pbsrb,
            "avx512f,avx512bw", __m512i, 8,
            bsr::highest_bits_8_pshufb_signed_512, ZERO_DEFINED)
BITSCAN_ROW(sse_gfni_pbsrb_cpp, gfni_pbsrb, sse_gfni_pbsrb,
            "gfni", __m128i, 8,
            bsr::highest_bits_8_gfni_sse, ZERO_DEFINED)
BITSCAN_ROW(avx2_gfni_pbsrb_cpp, gfni_pbsrb, avx2_gfni_pbsrb,
            "gfni,avx2", __m256i, 8,
            bsr::highest_bits_8_gfni_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx512_pshufb_pbsrb_cpp, pshufb_pbsrb, avx512_pshufb_pbsrb,
            "avx512f,avx512bw", __m512i, 8,
            bsr::highest_bits_8_pshufb_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_gfni_pbsrb_cpp, gfni_pbsrb, avx512_gfni_pbsrb,
            "gfni,avx512f,avx512bw", __m512i, 8,
            bsr::highest_bits_8_gfni_512, ZERO_DEFINED)
BITSCAN_ROW(avx512_gfni_vpopcntb_pbsrb_cpp, gfni_vpopcntb_pbsrb, avx512_gfni_vpopcntb_pbsrb,
            "gfni,avx512f,avx512bw,avx512bitalg", __m512i, 8,
            bsr::highest_bits_8_gfni_vpopcntb_512, ZERO_DEFINED)
// AVX-512BW for the byte additions of the chains around it only.
BITSCAN_ROW(avx512_vplzcntd_pbsrb_cpp, vplzcntd_pbsrb, none,
            "avx512f,avx512cd,avx512bw", __m512i, 8,
            bsr::highest_bits_8_vplzcntd_512, ZERO_DEFINED)
BITSCAN_ROW(sse_pshufb_pbsrw_cpp, pshufb_pbsrw, sse_pshufb_pbsrw,
            "ssse3", __m128i, 16,
            bsr::highest_bits_16_pshufb_ssse3, ZERO_DEFINED)
BITSCAN_ROW(avx2_pshufb_pbsrw_cpp, pshufb_pbsrw, avx2_pshufb_pbsrw,
            "avx2", __m256i, 16,
            bsr::highest_bits_16_pshufb_avx2, ZERO_DEFINED)
BITSCAN_ROW(avx512_pshufb_pbsrw_cpp, pshufb_pbsrw, avx512_pshufb_pbsrw,
            "avx512f,avx512bw", __m512i, 16,
            bsr::highest_bits_16_pshufb_512, ZERO_DEFINED)
BITSCAN_ROW(sse_gfni_vpopcntb_pbsrb_cpp, gfni_vpopcntb_pbsrb, sse_gfni_vpopcntb_pbsrb,
            "gfni,avx512f,avx512vl,avx512bw,avx512bitalg", __m128i, 8,
            bsr::highest_bits_8_gfni_vpopcntb_128, ZERO_DEFINED)
BITSCAN_ROW(avx2_gfni_vpopcntb_pbsrb_cpp, gfni_vpopcntb_pbsrb, avx2_gfni_vpopcntb_pbsrb,
            "gfni,avx512f,avx512vl,avx512bw,avx512bitalg", __m256i, 8,
            bsr::highest_bits_8_gfni_vpopcntb_256, ZERO_DEFINED)
