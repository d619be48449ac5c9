// Every function of bsr/bitscan.h as a row, so that the tools prove it
// over all 2^32 inputs (64-bit ones: check it on those and the sweep) and
// time it beside its hand-written twin (the row
// of the same name without _cpp).
#include <bsr/bitscan.h>
#include <bsr/method.h>

#define BITSCAN_ROW(name, target, Lane, function) \
    BSR_METHOD_FROM(bsr::MethodOrigin::bitscan_h, #function, name, target, Lane, x) { return function(x); }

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
BITSCAN_ROW(sse_cvtdq2ps_pbsrw_cpp, "", __m128i, bsr::highest_bits_16_cvt_sse2)
BITSCAN_ROW(avx2_cvtdq2ps_pbsrw_cpp, "avx2", __m256i, bsr::highest_bits_16_cvt_avx2)
BITSCAN_ROW(sse_pshufb_pbsrb_cpp, "ssse3", __m128i, bsr::highest_bits_8_pshufb_ssse3)
BITSCAN_ROW(avx2_pshufb_pbsrb_cpp, "avx2", __m256i, bsr::highest_bits_8_pshufb_avx2)
BITSCAN_ROW(sse_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512vl,avx512bw", __m128i, bsr::highest_bits_16_vplzcntd_128)
BITSCAN_ROW(avx2_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512vl,avx512bw", __m256i, bsr::highest_bits_16_vplzcntd_256)
BITSCAN_ROW(avx512_vplzcntd_pbsrw_cpp, "avx512f,avx512cd,avx512bw", __m512i, bsr::highest_bits_16_vplzcntd_512)
BITSCAN_ROW(sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp, "", __m128i, bsr::highest_bits_clamp_64_sse2)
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
BITSCAN_ROW(sse_pshufb_pbsrq_cpp, "ssse3", __m128i, bsr::highest_bits_pshufb_64_ssse3)
BITSCAN_ROW(avx2_pshufb_pbsrq_cpp, "avx2", __m256i, bsr::highest_bits_pshufb_64_avx2)
BITSCAN_ROW(avx2_magic_pbsrq_cpp, "avx2", __m256i, bsr::highest_bits_magic_64_avx2)
BITSCAN_ROW(avx2_insext_pbsrq_cpp, "avx2,lzcnt", __m256i, bsr::highest_bits_insext_64_avx2)
