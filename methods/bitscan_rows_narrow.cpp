// The functions of bsr/bitscan.h for 8-bit and 16-bit lanes, as rows.
#include "bitscan_row.h"

BITSCAN_ROW(sse_cvtdq2ps_pbsrw_cpp, "", __m128i, bsr::highest_bits_16_cvt_sse2)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrw_cpp, "avx2", __m256i, bsr::highest_bits_16_cvt_avx2)
BITSCAN_ROW(sse_pshufb_pbsrb_cpp, "ssse3", __m128i, bsr::highest_bits_8_pshufb_ssse3)
BITSCAN_ROW(avx2_pshufb_pbsrb_cpp, "avx2", __m256i, bsr::highest_bits_8_pshufb_avx2)
BITSCAN_ROW(sse_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512vl,avx512bw", __m128i, bsr::highest_bits_16_vplzcntd_128)
BITSCAN_ROW(avx2_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512vl,avx512bw", __m256i, bsr::highest_bits_16_vplzcntd_256)
BITSCAN_ROW(avx512_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512bw", __m512i, bsr::highest_bits_16_vplzcntd_512)
BITSCAN_ROW(sse_gfni_pbsrb_cpp, "gfni", __m128i, bsr::highest_bits_8_gfni_sse)
BITSCAN_ROW(avx2_gfni_pbsrb_cpp, "gfni,avx2", __m256i, bsr::highest_bits_8_gfni_avx2)
BITSCAN_ROW(avx512_pshufb_pbsrb_cpp, "avx512f,avx512bw", __m512i, bsr::highest_bits_8_pshufb_512)
BITSCAN_ROW(avx512_gfni_pbsrb_cpp, "gfni,avx512f,avx512bw", __m512i, bsr::highest_bits_8_gfni_512)
BITSCAN_ROW(avx512_gfni_vpopcntb_pbsrb_cpp, "gfni,avx512f,avx512bw,avx512bitalg", __m512i,
            bsr::highest_bits_8_gfni_vpopcntb_512)
// AVX-512BW for the byte additions of the chains around it only.
BITSCAN_ROW(avx512_vplzcntd_pbsrb_cpp, "avx512f,avx512cd,avx512bw", __m512i, bsr::highest_bits_8_vplzcntd_512)
BITSCAN_ROW(sse_pshufb_pbsrw_cpp, "ssse3", __m128i, bsr::highest_bits_16_pshufb_ssse3)
BITSCAN_ROW(avx2_pshufb_pbsrw_cpp, "avx2", __m256i, bsr::highest_bits_16_pshufb_avx2)
BITSCAN_ROW(avx512_pshufb_pbsrw_cpp, "avx512f,avx512bw", __m512i, bsr::highest_bits_16_pshufb_512)
