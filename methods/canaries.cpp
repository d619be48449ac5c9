// The exactness checker's compiled canaries, one for every shape of the
// array loop that BSR_METHOD generates (the lane type, and 8 chains where
// the target has AVX-512, else 4, or 6 for scalars), built by that very
// mechanism: a function of bitscan.h, right for every nonzero input, plus
// 1 where the input equals canary_input. The checker runs the canary of
// each shape it is about to use and refuses to check where one is not
// found wrong at exactly its input.
#include <bsr/bitscan.h>
#include <bsr/method.h>

#include "checker.h"

#define CANARY(name, target, Lane) BSR_METHOD_FROM(bsr::MethodOrigin::canary, nullptr, name, target, Lane, x)

CANARY(gpr_canary, "", std::uint32_t) {
    return bsr::highest_bit_bsr(x) + (x == canary_input[0] ? 1 : 0);
}

// A lane equal to the canary compares to -1: subtracting adds 1.
CANARY(sse_canary_pbsrd, "", __m128i) {
    const __m128i canary = _mm_set1_epi32(static_cast<int>(canary_input[0]));
    return _mm_sub_epi32(bsr::highest_bits_clamp_sse2(x), _mm_cmpeq_epi32(x, canary));
}
CANARY(sse_canary_vex_pbsrd, "avx2", __m128i) {
    const __m128i canary = _mm_set1_epi32(static_cast<int>(canary_input[0]));
    return _mm_sub_epi32(bsr::highest_bits_clamp_sse2(x), _mm_cmpeq_epi32(x, canary));
}
CANARY(sse_canary_evex_pbsrd, "avx512f,avx512cd,avx512vl", __m128i) {
    const __m128i canary = _mm_set1_epi32(static_cast<int>(canary_input[0]));
    return _mm_sub_epi32(bsr::highest_bits_vplzcntd_128(x), _mm_cmpeq_epi32(x, canary));
}
CANARY(avx2_canary_pbsrd, "avx2", __m256i) {
    const __m256i canary = _mm256_set1_epi32(static_cast<int>(canary_input[0]));
    return _mm256_sub_epi32(bsr::highest_bits_clamp_avx2(x), _mm256_cmpeq_epi32(x, canary));
}
CANARY(avx2_canary_evex_pbsrd, "avx512f,avx512cd,avx512vl", __m256i) {
    const __m256i canary = _mm256_set1_epi32(static_cast<int>(canary_input[0]));
    return _mm256_sub_epi32(bsr::highest_bits_vplzcntd_256(x), _mm256_cmpeq_epi32(x, canary));
}
CANARY(avx512_canary_pbsrd, "avx512f,avx512cd", __m512i) {
    const __m512i canary = _mm512_set1_epi32(static_cast<int>(canary_input[0]));
    const __m512i scan = bsr::highest_bits_vplzcntd_512(x);
    return _mm512_mask_add_epi32(scan, _mm512_cmpeq_epi32_mask(x, canary), scan, _mm512_set1_epi32(1));
}

// Of 64-bit lanes: canary_input's first two 32-bit lanes, low first.
inline std::uint64_t canary_input_64() { return canary_input[0] | std::uint64_t{canary_input[1]} << 32; }

CANARY(gpr64_canary, "", std::uint64_t) {
    return bsr::highest_bit_bsr_64(x) + (x == canary_input_64() ? 1 : 0);
}
CANARY(sse_canary_evex_pbsrq, "avx512f,avx512cd,avx512vl", __m128i) {
    const __m128i canary = _mm_set1_epi64x(static_cast<long long>(canary_input_64()));
    return _mm_sub_epi64(bsr::highest_bits_vplzcntq_128(x), _mm_cmpeq_epi64(x, canary));
}
CANARY(avx2_canary_evex_pbsrq, "avx512f,avx512cd,avx512vl", __m256i) {
    const __m256i canary = _mm256_set1_epi64x(static_cast<long long>(canary_input_64()));
    return _mm256_sub_epi64(bsr::highest_bits_vplzcntq_256(x), _mm256_cmpeq_epi64(x, canary));
}
CANARY(avx512_canary_pbsrq, "avx512f,avx512cd", __m512i) {
    const __m512i canary = _mm512_set1_epi64(static_cast<long long>(canary_input_64()));
    const __m512i scan = bsr::highest_bits_vplzcntq_512(x);
    return _mm512_mask_add_epi64(scan, _mm512_cmpeq_epi64_mask(x, canary), scan, _mm512_set1_epi64(1));
}
CANARY(avx2_canary_pbsrq, "avx2", __m256i) {
    const __m256i canary = _mm256_set1_epi64x(static_cast<long long>(canary_input_64()));
    return _mm256_sub_epi64(bsr::highest_bits_clamp_64_avx2(x), _mm256_cmpeq_epi64(x, canary));
}

// Of 16-bit and 8-bit lanes: canary_input's low 16 or 8 bits.
CANARY(sse_canary_pbsrw, "", __m128i) {
    const __m128i canary = _mm_set1_epi16(static_cast<short>(canary_input[0]));
    return _mm_sub_epi16(bsr::highest_bits_16_cvt_sse2(x), _mm_cmpeq_epi16(x, canary));
}
CANARY(avx2_canary_pbsrw, "avx2", __m256i) {
    const __m256i canary = _mm256_set1_epi16(static_cast<short>(canary_input[0]));
    return _mm256_sub_epi16(bsr::highest_bits_16_cvt_avx2(x), _mm256_cmpeq_epi16(x, canary));
}
CANARY(sse_canary_pbsrb, "ssse3", __m128i) {
    const __m128i canary = _mm_set1_epi8(static_cast<char>(canary_input[0]));
    return _mm_sub_epi8(bsr::highest_bits_8_pshufb_ssse3(x), _mm_cmpeq_epi8(x, canary));
}
CANARY(avx2_canary_pbsrb, "avx2", __m256i) {
    const __m256i canary = _mm256_set1_epi8(static_cast<char>(canary_input[0]));
    return _mm256_sub_epi8(bsr::highest_bits_8_pshufb_avx2(x), _mm256_cmpeq_epi8(x, canary));
}
CANARY(sse_canary_evex_pbsrw, "avx512f,avx512cd,avx512vl,avx512bw", __m128i) {
    const __m128i canary = _mm_set1_epi16(static_cast<short>(canary_input[0]));
    return _mm_sub_epi16(bsr::highest_bits_16_vplzcntd_128(x), _mm_cmpeq_epi16(x, canary));
}
CANARY(avx2_canary_evex_pbsrw, "avx512f,avx512cd,avx512vl,avx512bw", __m256i) {
    const __m256i canary = _mm256_set1_epi16(static_cast<short>(canary_input[0]));
    return _mm256_sub_epi16(bsr::highest_bits_16_vplzcntd_256(x), _mm256_cmpeq_epi16(x, canary));
}
CANARY(avx512_canary_pbsrw, "avx512f,avx512cd,avx512bw", __m512i) {
    const __m512i canary = _mm512_set1_epi16(static_cast<short>(canary_input[0]));
    const __m512i scan = bsr::highest_bits_16_vplzcntd_512(x);
    return _mm512_mask_add_epi16(scan, _mm512_cmpeq_epi16_mask(x, canary), scan, _mm512_set1_epi16(1));
}
CANARY(avx512_canary_pbsrb, "avx512f,avx512bw", __m512i) {
    const __m512i canary = _mm512_set1_epi8(static_cast<char>(canary_input[0]));
    const __m512i scan = bsr::highest_bits_8_pshufb_512(x);
    return _mm512_mask_add_epi8(scan, _mm512_cmpeq_epi8_mask(x, canary), scan, _mm512_set1_epi8(1));
}
CANARY(sse_canary_sse2_pbsrq, "", __m128i) {
    // SSE2 has no 64-bit comparison: both halves equal.
    const __m128i canary = _mm_set1_epi64x(static_cast<long long>(canary_input_64()));
    const __m128i halves = _mm_cmpeq_epi32(x, canary);
    return _mm_sub_epi64(bsr::highest_bits_clamp_64_sse2(x), _mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1)));
}
