// The index of the highest set bit, for one 32-bit or 64-bit integer or
// for every 8-, 16-, 32- or 64-bit lane of a vector: one function per
// exact method at each level, to copy. Each is right for every nonzero
// input, which bsr_exactness proves over every input of 8 and 16 bits (in
// every lane), all 2^32 for 32 bits, and for 64 bits checks on every input
// below 2^32 and a sweep of the inputs that decide a rounding beyond; each
// says what it gives for 0.
//
// Every function carries the target it needs, so it compiles in a file
// built for baseline x86-64 and inlines into code built (or attributed)
// for that target or more; called from code for less, it does not
// compile. Check the processor before you run it (bsr_latency_stats
// --list says which run here).
#ifndef BSR_BITSCAN_H
#define BSR_BITSCAN_H

#include <immintrin.h>
#include <x86intrin.h>  // _bit_scan_reverse and __bsrq, which Clang's immintrin.h leaves out

#include <cstdint>

namespace bsr {

#define BSR_BITSCAN_FUNCTION(isa) __attribute__((target(isa), always_inline)) inline

// ---- one integer ----

// LZCNT counts the zeros above the highest set bit; for a nonzero x the
// count is at most 31, so 31 XOR it is 31 minus it, the index. 0 counts
// 32 and gives 63. Without LZCNT the processor runs this encoding as BSR,
// silently: check CPUID.80000001h:ECX bit 5.
BSR_BITSCAN_FUNCTION("lzcnt") std::uint32_t highest_bit_lzcnt(std::uint32_t x) {
    return 31U ^ _lzcnt_u32(x);
}

// BSR gives the index itself. For 0 it is undefined: processors leave the
// destination as it was, so 0 gives whatever the register held.
BSR_BITSCAN_FUNCTION("sse2") std::uint32_t highest_bit_bsr(std::uint32_t x) {
    return static_cast<std::uint32_t>(_bit_scan_reverse(static_cast<int>(x)));
}

// The same for 64 bits: 63 XOR the count; 0 counts 64 and gives 127.
BSR_BITSCAN_FUNCTION("lzcnt") std::uint64_t highest_bit_lzcnt_64(std::uint64_t x) {
    return 63U ^ _lzcnt_u64(x);
}

// BSR of 64 bits. 0 gives whatever the register held. (Through an
// unsigned int, as the index is below 64: a signed int would cost a
// sign extension on the path.)
BSR_BITSCAN_FUNCTION("sse2") std::uint64_t highest_bit_bsr_64(std::uint64_t x) {
    return static_cast<unsigned>(__bsrq(static_cast<long long>(x)));
}

// ---- four lanes ----

// The float exponent, as Highway's HighestSetBitIndex does it below
// AVX-512. CVTDQ2PS rounds to 24 significant bits, and would round x up to
// 2^(k+1) where the 25 bits from its highest set bit k down are all set;
// x AND NOT (x >> 24) clears bit k - 24, so they never are, and the
// exponent is k. A lane with bit 31 set converts as a negative number:
// its sign lands in bit 8 of the shifted exponent (256 + 127 + a few),
// which the 16-bit minimum clamps to 158, 31 after the bias (the upper
// word of every lane is 0 here). 0 gives -127.
BSR_BITSCAN_FUNCTION("sse2") __m128i highest_bits_clamp_sse2(__m128i x) {
    const __m128i cleared = _mm_andnot_si128(_mm_srli_epi32(x, 24), x);
    const __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(cleared)), 23);
    return _mm_sub_epi32(_mm_min_epi16(exponent, _mm_set1_epi32(158)), _mm_set1_epi32(127));
}

// Without the float unit: two nibble lookups give each byte 24 plus the
// index of its highest set bit (0 for a zero byte), as if it were the
// lane's top byte; a saturating subtraction takes 8 for each byte below
// the top one, which leaves zero bytes at 0 and each nonzero byte at the
// index its bit has in the lane; the largest byte of the lane is the
// lane's index. No lookup masks its index: PSHUFB ignores index bits 4 to
// 6 and gives 0 where bit 7 is set, and then the high nibble, or the next
// byte up, outranks that byte anyway. Exact, there being no rounding.
// 0 gives 0.
BSR_BITSCAN_FUNCTION("ssse3") __m128i highest_bits_pshufb_ssse3(__m128i x) {
    const __m128i low_nibble =
        _mm_setr_epi8(0, 24, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27);
    const __m128i high_nibble =
        _mm_setr_epi8(0, 28, 29, 29, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31);
    const __m128i below_top = _mm_setr_epi8(24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0);
    __m128i best = _mm_max_epu8(_mm_shuffle_epi8(high_nibble, _mm_srli_epi16(x, 4)),
                                _mm_shuffle_epi8(low_nibble, x));
    best = _mm_subs_epu8(best, below_top);
    best = _mm_max_epu8(best, _mm_slli_epi32(best, 16));
    best = _mm_max_epu8(best, _mm_slli_epi32(best, 8));
    return _mm_srli_epi32(best, 24);
}

// The float exponent of x AND NOT (x >> 1), which keeps only the top bit
// of each run of set bits, the highest set bit k among them: the value
// lies below 1.5 x 2^k, nowhere near rounding up, and its exponent is k.
// A lane with bit 31 set becomes 31 by a blend on its sign. 0 gives -127.
BSR_BITSCAN_FUNCTION("sse4.1") __m128i highest_bits_bothcare_sse41(__m128i x) {
    const __m128i top_of_runs = _mm_andnot_si128(_mm_srli_epi32(x, 1), x);
    const __m128i exponent = _mm_sub_epi32(
        _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(top_of_runs)), 23), _mm_set1_epi32(127));
    return _mm_blendv_epi8(exponent, _mm_set1_epi32(31), _mm_srai_epi32(x, 31));
}

// VPLZCNTD counts each lane's leading zeros; 31 minus the count is the
// index. 0 counts 32 and gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl") __m128i highest_bits_vplzcntd_128(__m128i x) {
    return _mm_sub_epi32(_mm_set1_epi32(31), _mm_lzcnt_epi32(x));
}

// ---- eight 16-bit lanes, sixteen 8-bit lanes ----

// Each 16-bit half of a 32-bit lane, zero-extended, converts to float
// exactly (16 bits never round); the exponents go back to their halves
// and lose the bias in 16-bit lanes. No sign to care for. 0 gives -127.
BSR_BITSCAN_FUNCTION("sse2") __m128i highest_bits_16_cvt_sse2(__m128i x) {
    const __m128i low = _mm_castps_si128(_mm_cvtepi32_ps(_mm_and_si128(x, _mm_set1_epi32(0xFFFF))));
    const __m128i high = _mm_castps_si128(_mm_cvtepi32_ps(_mm_srli_epi32(x, 16)));
    const __m128i exponents = _mm_or_si128(_mm_srli_epi32(low, 23), _mm_slli_epi32(_mm_srli_epi32(high, 23), 16));
    return _mm_sub_epi16(exponents, _mm_set1_epi16(127));
}

// Two nibble lookups: the high nibble's (4 + its scan, its index masked,
// as PSHUFB reads bit 7) and the low one's (unmasked: a byte with bit 7
// set looks up 0 there, and its high nibble wins), the larger of the two.
// Exact. 0 gives 0.
BSR_BITSCAN_FUNCTION("ssse3") __m128i highest_bits_8_pshufb_ssse3(__m128i x) {
    const __m128i low_nibble = _mm_setr_epi8(0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m128i high_nibble = _mm_setr_epi8(0, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(15));
    return _mm_max_epu8(_mm_shuffle_epi8(high_nibble, high), _mm_shuffle_epi8(low_nibble, x));
}

// The lookups of highest_bits_8_pshufb_ssse3 with -1 for a zero nibble in
// both tables, and the signed maximum (PMAXSB): a zero byte takes -1 from
// both, each other byte its index as before (a byte with bit 7 set looks
// up 0 in the low table, below its high nibble's 7). Exact. 0 gives -1,
// at no cost: what a batch needs where 0 must give -1.
BSR_BITSCAN_FUNCTION("sse4.1") __m128i highest_bits_8_pshufb_signed_sse41(__m128i x) {
    const __m128i low_nibble = _mm_setr_epi8(-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m128i high_nibble = _mm_setr_epi8(-1, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(15));
    return _mm_max_epi8(_mm_shuffle_epi8(high_nibble, high), _mm_shuffle_epi8(low_nibble, x));
}

// The nibble lookups of highest_bits_pshufb_ssse3 in 16-bit lanes: each
// byte gets 8 plus its scan (0 for a zero byte), the low byte loses 8
// (saturating), and the larger byte of the word is its scan, a nonzero
// high byte giving 8 or more. No lookup masks its index, for the same
// reasons. Exact. 0 gives 0.
BSR_BITSCAN_FUNCTION("ssse3") __m128i highest_bits_16_pshufb_ssse3(__m128i x) {
    const __m128i low_nibble = _mm_setr_epi8(0, 8, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11);
    const __m128i high_nibble = _mm_setr_epi8(0, 12, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15);
    __m128i best = _mm_max_epu8(_mm_shuffle_epi8(high_nibble, _mm_srli_epi16(x, 4)),
                                _mm_shuffle_epi8(low_nibble, x));
    best = _mm_subs_epu8(best, _mm_set1_epi16(8));  // 8 from the low byte
    return _mm_srli_epi16(_mm_max_epu8(best, _mm_slli_epi16(best, 8)), 8);
}

// VPLZCNTD of each 16-bit half made a dword whose low 16 bits are all set
// (the low half shifted up, the high half in place): its leading zeros are
// the half's, a zero half counting 16. The counts go back to their halves,
// and 15 minus each is the scan. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl,avx512bw") __m128i highest_bits_16_vplzcntd_128(__m128i x) {
    const __m128i ones = _mm_set1_epi32(0xFFFF);
    const __m128i low = _mm_lzcnt_epi32(_mm_or_si128(_mm_slli_epi32(x, 16), ones));
    const __m128i high = _mm_lzcnt_epi32(_mm_or_si128(x, ones));
    return _mm_sub_epi16(_mm_set1_epi16(15), _mm_or_si128(_mm_slli_epi32(high, 16), low));
}

// With GFNI, three steps: the bits of each byte reversed (an affine map),
// so its highest set bit becomes the lowest; Y AND -Y keeps that bit
// alone; a second affine map sends the one bit at j to 7 - j, the index
// it had before. Exact; 0 stays 0 and gives 0.
BSR_BITSCAN_FUNCTION("gfni") __m128i highest_bits_8_gfni_sse(__m128i x) {
    const __m128i reversal = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    const __m128i reversed = _mm_gf2p8affine_epi64_epi8(x, reversal, 0);
    const __m128i lowest = _mm_and_si128(reversed, _mm_sub_epi8(_mm_setzero_si128(), reversed));
    return _mm_gf2p8affine_epi64_epi8(lowest, _mm_set1_epi64x(0x55330F0000000000LL), 0);
}

// ---- two 64-bit lanes ----

// The same as highest_bits_clamp_64_sse41 below with SSE2 alone: the scans
// lie in -127 to 63, so the 16-bit maximum takes the larger, and a shift
// pair, a shuffle and an interleave put each lane's beside its sign.
// 0 gives -95.
BSR_BITSCAN_FUNCTION("sse2") __m128i highest_bits_clamp_64_sse2(__m128i x) {
    const __m128i halves = _mm_add_epi32(highest_bits_clamp_sse2(x), _mm_set_epi32(32, 0, 32, 0));
    const __m128i larger = _mm_max_epi16(halves, _mm_shuffle_epi32(halves, 0xB1));
    const __m128i both = _mm_shuffle_epi32(_mm_srai_epi32(_mm_slli_epi32(larger, 16), 16), 0x88);
    return _mm_unpacklo_epi32(both, _mm_srai_epi32(both, 31));
}

// A 64-bit lane from its 32-bit halves, as Highway does below AVX-512:
// clampcare of each, 32 added to the upper's, the larger of the two. A
// nonzero upper half scans to 32 or more, above anything the lower gives;
// a zero one to -127 + 32, below it. The sign of the result is written
// over the upper half, so the lane holds it as a 64-bit number. 0 gives -95.
BSR_BITSCAN_FUNCTION("sse4.1") __m128i highest_bits_clamp_64_sse41(__m128i x) {
    const __m128i halves = _mm_add_epi32(highest_bits_clamp_sse2(x), _mm_set_epi32(32, 0, 32, 0));
    const __m128i larger = _mm_max_epi32(halves, _mm_shuffle_epi32(halves, 0xB1));
    return _mm_blend_epi16(larger, _mm_srai_epi32(larger, 31), 0xCC);
}

// The nibble lookups of highest_bits_pshufb_ssse3 in 64-bit lanes: each
// byte gets 56 plus its scan (0 for a zero byte), loses 8 for each byte
// it lies below the top one, and the largest of the eight is the lane's
// scan. Exact. 0 gives 0.
BSR_BITSCAN_FUNCTION("ssse3") __m128i highest_bits_pshufb_64_ssse3(__m128i x) {
    const __m128i low_nibble = _mm_setr_epi8(0, 56, 57, 57, 58, 58, 58, 58, 59, 59, 59, 59, 59, 59, 59, 59);
    const __m128i high_nibble = _mm_setr_epi8(0, 60, 61, 61, 62, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63, 63);
    const __m128i below_top = _mm_set1_epi64x(0x0008101820283038);  // bytes 56, 48, ..., 0
    __m128i best = _mm_max_epu8(_mm_shuffle_epi8(high_nibble, _mm_srli_epi16(x, 4)),
                                _mm_shuffle_epi8(low_nibble, x));
    best = _mm_subs_epu8(best, below_top);
    best = _mm_max_epu8(best, _mm_slli_epi64(best, 32));
    best = _mm_max_epu8(best, _mm_slli_epi64(best, 16));
    best = _mm_max_epu8(best, _mm_slli_epi64(best, 8));
    return _mm_srli_epi64(best, 56);
}

// VPLZCNTQ, 63 minus the count. 0 counts 64 and gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl") __m128i highest_bits_vplzcntq_128(__m128i x) {
    return _mm_sub_epi64(_mm_set1_epi64x(63), _mm_lzcnt_epi64(x));
}

// ---- eight lanes ----

// highest_bits_clamp_sse2 at 256 bits. 0 gives -127.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_clamp_avx2(__m256i x) {
    const __m256i cleared = _mm256_andnot_si256(_mm256_srli_epi32(x, 24), x);
    const __m256i exponent =
        _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(cleared)), 23);
    return _mm256_sub_epi32(_mm256_min_epi16(exponent, _mm256_set1_epi32(158)),
                            _mm256_set1_epi32(127));
}

// highest_bits_pshufb_ssse3 at 256 bits: VPSHUFB looks up within each
// 128-bit half, with the tables in both. 0 gives 0.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_pshufb_avx2(__m256i x) {
    const __m256i low_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 24, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27));
    const __m256i high_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 28, 29, 29, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31));
    const __m256i below_top = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0));
    __m256i best = _mm256_max_epu8(_mm256_shuffle_epi8(high_nibble, _mm256_srli_epi16(x, 4)),
                                   _mm256_shuffle_epi8(low_nibble, x));
    best = _mm256_subs_epu8(best, below_top);
    best = _mm256_max_epu8(best, _mm256_slli_epi32(best, 16));
    best = _mm256_max_epu8(best, _mm256_slli_epi32(best, 8));
    return _mm256_srli_epi32(best, 24);
}

// highest_bits_vplzcntd_128 at 256 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl") __m256i highest_bits_vplzcntd_256(__m256i x) {
    return _mm256_sub_epi32(_mm256_set1_epi32(31), _mm256_lzcnt_epi32(x));
}

// ---- sixteen 16-bit lanes, thirty-two 8-bit lanes ----

// highest_bits_16_cvt_sse2 at 256 bits. 0 gives -127.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_16_cvt_avx2(__m256i x) {
    const __m256i low =
        _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_and_si256(x, _mm256_set1_epi32(0xFFFF))));
    const __m256i high = _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_srli_epi32(x, 16)));
    const __m256i exponents =
        _mm256_or_si256(_mm256_srli_epi32(low, 23), _mm256_slli_epi32(_mm256_srli_epi32(high, 23), 16));
    return _mm256_sub_epi16(exponents, _mm256_set1_epi16(127));
}

// highest_bits_8_pshufb_ssse3 at 256 bits, the tables in both halves. 0 gives 0.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_8_pshufb_avx2(__m256i x) {
    const __m256i low_nibble =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i high_nibble =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(15));
    return _mm256_max_epu8(_mm256_shuffle_epi8(high_nibble, high), _mm256_shuffle_epi8(low_nibble, x));
}

// highest_bits_8_pshufb_signed_sse41 at 256 bits, the tables in both
// halves. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_8_pshufb_signed_avx2(__m256i x) {
    const __m256i low_nibble =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i high_nibble =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(-1, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(15));
    return _mm256_max_epi8(_mm256_shuffle_epi8(high_nibble, high), _mm256_shuffle_epi8(low_nibble, x));
}

// highest_bits_16_pshufb_ssse3 at 256 bits, the tables in both halves. 0 gives 0.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_16_pshufb_avx2(__m256i x) {
    const __m256i low_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 8, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11));
    const __m256i high_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 12, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15));
    __m256i best = _mm256_max_epu8(_mm256_shuffle_epi8(high_nibble, _mm256_srli_epi16(x, 4)),
                                   _mm256_shuffle_epi8(low_nibble, x));
    best = _mm256_subs_epu8(best, _mm256_set1_epi16(8));
    return _mm256_srli_epi16(_mm256_max_epu8(best, _mm256_slli_epi16(best, 8)), 8);
}

// highest_bits_16_vplzcntd_128 at 256 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl,avx512bw") __m256i highest_bits_16_vplzcntd_256(__m256i x) {
    const __m256i ones = _mm256_set1_epi32(0xFFFF);
    const __m256i low = _mm256_lzcnt_epi32(_mm256_or_si256(_mm256_slli_epi32(x, 16), ones));
    const __m256i high = _mm256_lzcnt_epi32(_mm256_or_si256(x, ones));
    return _mm256_sub_epi16(_mm256_set1_epi16(15), _mm256_or_si256(_mm256_slli_epi32(high, 16), low));
}

// highest_bits_8_gfni_sse at 256 bits, in VEX form. 0 gives 0.
BSR_BITSCAN_FUNCTION("gfni,avx2") __m256i highest_bits_8_gfni_avx2(__m256i x) {
    const __m256i reversed =
        _mm256_gf2p8affine_epi64_epi8(x, _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL)), 0);
    const __m256i lowest = _mm256_and_si256(reversed, _mm256_sub_epi8(_mm256_setzero_si256(), reversed));
    return _mm256_gf2p8affine_epi64_epi8(lowest, _mm256_set1_epi64x(0x55330F0000000000LL), 0);
}

// ---- four 64-bit lanes ----

// highest_bits_clamp_64_sse41 at 256 bits. 0 gives -95.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_clamp_64_avx2(__m256i x) {
    const __m256i halves =
        _mm256_add_epi32(highest_bits_clamp_avx2(x), _mm256_set_epi32(32, 0, 32, 0, 32, 0, 32, 0));
    const __m256i larger = _mm256_max_epi32(halves, _mm256_shuffle_epi32(halves, 0xB1));
    return _mm256_blend_epi32(larger, _mm256_srai_epi32(larger, 31), 0xAA);
}

// highest_bits_pshufb_64_ssse3 at 256 bits, the tables in both halves. 0 gives 0.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_pshufb_64_avx2(__m256i x) {
    const __m256i low_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 56, 57, 57, 58, 58, 58, 58, 59, 59, 59, 59, 59, 59, 59, 59));
    const __m256i high_nibble = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 60, 61, 61, 62, 62, 62, 62, 63, 63, 63, 63, 63, 63, 63, 63));
    const __m256i below_top = _mm256_set1_epi64x(0x0008101820283038);
    __m256i best = _mm256_max_epu8(_mm256_shuffle_epi8(high_nibble, _mm256_srli_epi16(x, 4)),
                                   _mm256_shuffle_epi8(low_nibble, x));
    best = _mm256_subs_epu8(best, below_top);
    best = _mm256_max_epu8(best, _mm256_slli_epi64(best, 32));
    best = _mm256_max_epu8(best, _mm256_slli_epi64(best, 16));
    best = _mm256_max_epu8(best, _mm256_slli_epi64(best, 8));
    return _mm256_srli_epi64(best, 56);
}

// Without a 64-bit conversion: the upper 32-bit half, or the lower where
// it is 0, made a double exactly by the 2^52 trick (0x43300000 over its
// upper dword reads as 2^52 + v; subtracting 2^52 leaves v, which the
// 52-bit mantissa holds whole, so nothing rounds). Its exponent less
// 1023 - 32 is the upper half's scan + 32; a lane of the lower half takes
// 1023 away instead. 0 leaves 0.0, exponent 0, and gives -1023.
BSR_BITSCAN_FUNCTION("avx2") __m256i highest_bits_magic_64_avx2(__m256i x) {
    const __m256i high = _mm256_srli_epi64(x, 32);
    const __m256i low_lanes = _mm256_cmpeq_epi64(high, _mm256_setzero_si256());
    const __m256i half = _mm256_blendv_epi8(high, x, low_lanes);
    const __m256i two_pow_52 = _mm256_set1_epi64x(0x4330000000000000LL);
    const __m256d exact = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_blend_epi32(half, two_pow_52, 0xAA)),
                                        _mm256_castsi256_pd(two_pow_52));
    const __m256i bias = _mm256_sub_epi64(_mm256_set1_epi64x(1023 - 32), _mm256_slli_epi64(low_lanes, 5));
    return _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(exact), 52), bias);
}

// Each lane taken out to a general register, scanned by LZCNT as
// highest_bit_lzcnt_64 does, and put back: exact, and the baseline the
// vector methods must beat. 0 counts 64 and gives 127.
BSR_BITSCAN_FUNCTION("avx2,lzcnt") __m256i highest_bits_insext_64_avx2(__m256i x) {
    const __m128i low = _mm256_castsi256_si128(x);
    const __m128i high = _mm256_extracti128_si256(x, 1);
    return _mm256_setr_epi64x(
        static_cast<long long>(highest_bit_lzcnt_64(static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)))),
        static_cast<long long>(highest_bit_lzcnt_64(static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)))),
        static_cast<long long>(highest_bit_lzcnt_64(static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)))),
        static_cast<long long>(highest_bit_lzcnt_64(static_cast<std::uint64_t>(_mm_extract_epi64(high, 1)))));
}

// highest_bits_vplzcntq_128 at 256 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512vl") __m256i highest_bits_vplzcntq_256(__m256i x) {
    return _mm256_sub_epi64(_mm256_set1_epi64x(63), _mm256_lzcnt_epi64(x));
}

// The double exponent of x AND NOT (x >> 1): as for the float, the value
// keeps its highest set bit k and lies below 1.5 x 2^k, so rounding to
// 53 bits cannot carry it up to 2^(k+1), and the unsigned conversion
// knows no sign. (Without the correction, the 2047 inputs whose 54 bits
// from k down are all set give k + 1.) 0 gives -1023.
BSR_BITSCAN_FUNCTION("avx512f,avx512dq,avx512vl") __m256i highest_bits_vcvtuqq2pd_roundcare_256(__m256i x) {
    const __m256i top_of_runs = _mm256_andnot_si256(_mm256_srli_epi64(x, 1), x);
    const __m256i bits = _mm256_castpd_si256(_mm256_cvtepu64_pd(top_of_runs));
    return _mm256_sub_epi64(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(1023));
}

// ---- sixteen lanes, eight 64-bit lanes ----

// GCC 12's AVX-512 intrinsics warn of the undefined vector they start
// from (GCC bug 105593); nothing here reads it. (Clang neither warns nor
// knows the second warning.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// highest_bits_vplzcntd_128 at 512 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd") __m512i highest_bits_vplzcntd_512(__m512i x) {
    return _mm512_sub_epi32(_mm512_set1_epi32(31), _mm512_lzcnt_epi32(x));
}

// The unsigned conversion knows no sign bit, and rounding toward zero
// never carries up to the next power of two: the biased exponent of every
// nonzero lane is exactly 127 plus its index. Embedded rounding needs
// 512-bit operands. 0 gives -127.
BSR_BITSCAN_FUNCTION("avx512f") __m512i highest_bits_vcvtudq2ps_rz_512(__m512i x) {
    const __m512 toward_zero = _mm512_cvt_roundepu32_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm512_sub_epi32(_mm512_srli_epi32(_mm512_castps_si512(toward_zero), 23),
                            _mm512_set1_epi32(127));
}

// highest_bits_16_pshufb_ssse3 at 512 bits, the tables in every quarter.
// 0 gives 0.
BSR_BITSCAN_FUNCTION("avx512f,avx512bw") __m512i highest_bits_16_pshufb_512(__m512i x) {
    const __m512i low_nibble = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 8, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11));
    const __m512i high_nibble = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 12, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15));
    __m512i best = _mm512_max_epu8(_mm512_shuffle_epi8(high_nibble, _mm512_srli_epi16(x, 4)),
                                   _mm512_shuffle_epi8(low_nibble, x));
    best = _mm512_subs_epu8(best, _mm512_set1_epi16(8));
    return _mm512_srli_epi16(_mm512_max_epu8(best, _mm512_slli_epi16(best, 8)), 8);
}

// highest_bits_16_vplzcntd_128 at 512 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd,avx512bw") __m512i highest_bits_16_vplzcntd_512(__m512i x) {
    const __m512i ones = _mm512_set1_epi32(0xFFFF);
    const __m512i low = _mm512_lzcnt_epi32(_mm512_or_si512(_mm512_slli_epi32(x, 16), ones));
    const __m512i high = _mm512_lzcnt_epi32(_mm512_or_si512(x, ones));
    return _mm512_sub_epi16(_mm512_set1_epi16(15), _mm512_or_si512(_mm512_slli_epi32(high, 16), low));
}

// highest_bits_8_pshufb_ssse3 at 512 bits, the tables in every quarter.
// 0 gives 0.
BSR_BITSCAN_FUNCTION("avx512f,avx512bw") __m512i highest_bits_8_pshufb_512(__m512i x) {
    const __m512i low_nibble =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m512i high_nibble =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7));
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(x, 4), _mm512_set1_epi8(15));
    return _mm512_max_epu8(_mm512_shuffle_epi8(high_nibble, high), _mm512_shuffle_epi8(low_nibble, x));
}

// highest_bits_8_pshufb_signed_sse41 at 512 bits, the tables in every
// quarter. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512bw") __m512i highest_bits_8_pshufb_signed_512(__m512i x) {
    const __m512i low_nibble =
        _mm512_broadcast_i32x4(_mm_setr_epi8(-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m512i high_nibble =
        _mm512_broadcast_i32x4(_mm_setr_epi8(-1, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7));
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(x, 4), _mm512_set1_epi8(15));
    return _mm512_max_epi8(_mm512_shuffle_epi8(high_nibble, high), _mm512_shuffle_epi8(low_nibble, x));
}

// highest_bits_8_gfni_sse at 512 bits, in EVEX form. 0 gives 0.
BSR_BITSCAN_FUNCTION("gfni,avx512f,avx512bw") __m512i highest_bits_8_gfni_512(__m512i x) {
    const __m512i reversal = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
    const __m512i reversed = _mm512_gf2p8affine_epi64_epi8(x, reversal, 0);
    const __m512i lowest = _mm512_and_si512(reversed, _mm512_sub_epi8(_mm512_setzero_si512(), reversed));
    return _mm512_gf2p8affine_epi64_epi8(lowest, _mm512_set1_epi64(0x55330F0000000000LL), 0);
}

// With GFNI and VPOPCNTB (AVX-512 BITALG): the bit reversal puts the
// highest set bit k of a byte at 7 - k, the lowest set bit of the
// reversed byte r; NOT r AND (r - 1) keeps the 7 - k bits below it, and 7
// minus their count is k. Exact. 0 reverses to 0, all 8 bits are kept,
// and it gives -1.
BSR_BITSCAN_FUNCTION("gfni,avx512f,avx512bw,avx512bitalg") __m512i highest_bits_8_gfni_vpopcntb_512(__m512i x) {
    const __m512i reversal = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
    const __m512i reversed = _mm512_gf2p8affine_epi64_epi8(x, reversal, 0);
    const __m512i below = _mm512_andnot_si512(reversed, _mm512_sub_epi8(reversed, _mm512_set1_epi8(1)));
    return _mm512_sub_epi8(_mm512_set1_epi8(7), _mm512_popcnt_epi8(below));
}

// highest_bits_8_gfni_vpopcntb_512 at 128 and 256 bits (AVX-512VL). 0
// gives -1.
BSR_BITSCAN_FUNCTION("gfni,avx512f,avx512vl,avx512bw,avx512bitalg")
__m128i highest_bits_8_gfni_vpopcntb_128(__m128i x) {
    const __m128i reversal = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    const __m128i reversed = _mm_gf2p8affine_epi64_epi8(x, reversal, 0);
    const __m128i below = _mm_andnot_si128(reversed, _mm_sub_epi8(reversed, _mm_set1_epi8(1)));
    return _mm_sub_epi8(_mm_set1_epi8(7), _mm_popcnt_epi8(below));
}
BSR_BITSCAN_FUNCTION("gfni,avx512f,avx512vl,avx512bw,avx512bitalg")
__m256i highest_bits_8_gfni_vpopcntb_256(__m256i x) {
    const __m256i reversal = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    const __m256i reversed = _mm256_gf2p8affine_epi64_epi8(x, reversal, 0);
    const __m256i below = _mm256_andnot_si256(reversed, _mm256_sub_epi8(reversed, _mm256_set1_epi8(1)));
    return _mm256_sub_epi8(_mm256_set1_epi8(7), _mm256_popcnt_epi8(below));
}

// Sixteen bytes widened to dwords in one register (VPMOVZXBD), where
// VPLZCNTD counts each byte's leading zeros plus 24 exactly, and 31 minus
// the count, narrowed back (VPMOVDB, truncating), is the byte's scan.
// 0 counts 32 and gives -1. The quarter of highest_bits_8_vplzcntd_512.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd") __m128i highest_bits_8_vplzcntd_128(__m128i x) {
    const __m512i dwords = _mm512_cvtepu8_epi32(x);
    return _mm512_cvtepi32_epi8(_mm512_sub_epi32(_mm512_set1_epi32(31), _mm512_lzcnt_epi32(dwords)));
}

// 64 bytes, a quarter at a time: a widened quarter fills a register.
// 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd") __m512i highest_bits_8_vplzcntd_512(__m512i x) {
    __m512i scans = _mm512_zextsi128_si512(highest_bits_8_vplzcntd_128(_mm512_castsi512_si128(x)));
    scans = _mm512_inserti32x4(scans, highest_bits_8_vplzcntd_128(_mm512_extracti32x4_epi32(x, 1)), 1);
    scans = _mm512_inserti32x4(scans, highest_bits_8_vplzcntd_128(_mm512_extracti32x4_epi32(x, 2)), 2);
    return _mm512_inserti32x4(scans, highest_bits_8_vplzcntd_128(_mm512_extracti32x4_epi32(x, 3)), 3);
}

// highest_bits_vplzcntq_128 at 512 bits. 0 gives -1.
BSR_BITSCAN_FUNCTION("avx512f,avx512cd") __m512i highest_bits_vplzcntq_512(__m512i x) {
    return _mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(x));
}

// The unsigned 64-bit conversion rounding toward zero: never up to the
// next power of two. 0 gives -1023.
BSR_BITSCAN_FUNCTION("avx512f,avx512dq") __m512i highest_bits_vcvtuqq2pd_rz_512(__m512i x) {
    const __m512d toward_zero = _mm512_cvt_roundepu64_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm512_sub_epi64(_mm512_srli_epi64(_mm512_castpd_si512(toward_zero), 52),
                            _mm512_set1_epi64(1023));
}

// highest_bits_vcvtuqq2pd_roundcare_256 at 512 bits. 0 gives -1023.
BSR_BITSCAN_FUNCTION("avx512f,avx512dq") __m512i highest_bits_vcvtuqq2pd_roundcare_512(__m512i x) {
    const __m512i top_of_runs = _mm512_andnot_si512(_mm512_srli_epi64(x, 1), x);
    const __m512i bits = _mm512_castpd_si512(_mm512_cvtepu64_pd(top_of_runs));
    return _mm512_sub_epi64(_mm512_srli_epi64(bits, 52), _mm512_set1_epi64(1023));
}

// With the signed conversion only: a lane with bit 63 set converts
// negative, its sign landing above the exponent (2048 + 1086 after the
// shift), and the unsigned minimum clamps it to 1086, 63 after the bias.
// 0 gives -1023.
BSR_BITSCAN_FUNCTION("avx512f,avx512dq") __m512i highest_bits_vcvtqq2pd_bothcare_512(__m512i x) {
    const __m512i top_of_runs = _mm512_andnot_si512(_mm512_srli_epi64(x, 1), x);
    const __m512i bits = _mm512_castpd_si512(_mm512_cvtepi64_pd(top_of_runs));
    return _mm512_sub_epi64(_mm512_min_epu64(_mm512_srli_epi64(bits, 52), _mm512_set1_epi64(1086)),
                            _mm512_set1_epi64(1023));
}

#pragma GCC diagnostic pop

#undef BSR_BITSCAN_FUNCTION

}  // namespace bsr

#endif
