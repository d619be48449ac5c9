// The methods of bsr::highest_bits (bsr/dispatch.h), one per lane width and level of
// x86-64: the most lanes per cycle over an array among those right for every nonzero
// input, each by the row of its bsr/bitscan.h function; a method of one value (VALUES)
// on each element where it does more, or no vector method runs. Written by
// bsr_atlas --format dispatch (docs/dispatch.md) from the records of
//   zen-5: Oxide Virtual Turin-like Processor (Zen 5), timed 2026-12-15T01:12:28Z
//   golden-cove: Intel(R) Xeon(R) Processor, timed 2026-12-14T12:08:47Z
//
// BSR_DISPATCH_PICK(lane bits, level, LANES or VALUES, row, function, register,
//                   target, what the function gives for 0)

// 8-bit elements at x86_64: one value at a time, gpr_bsr_cpp, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(8, x86_64, VALUES, gpr_bsr_cpp, bsr::highest_bit_bsr, std::uint32_t, "sse2", "varies")

// 8-bit elements at ssse3: sse_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(8, ssse3, LANES, sse_pshufb_pbsrb_cpp, bsr::highest_bits_8_pshufb_ssse3, __m128i, "ssse3", "0")

// 8-bit elements at sse41: sse_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(8, sse41, LANES, sse_pshufb_pbsrb_cpp, bsr::highest_bits_8_pshufb_ssse3, __m128i, "ssse3", "0")

// 8-bit elements at avx2: avx2_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(8, avx2, LANES, avx2_pshufb_pbsrb_cpp, bsr::highest_bits_8_pshufb_avx2, __m256i, "avx2", "0")

// 8-bit elements at avx512: avx512_pshufb_pbsrb, at worst 1.01x a machine's best (zen-5)
BSR_DISPATCH_PICK(8, avx512, LANES, avx512_pshufb_pbsrb_cpp, bsr::highest_bits_8_pshufb_512, __m512i, "avx512bw", "0")

// 16-bit elements at x86_64: sse_cvtdq2ps_pbsrw_cpp, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(16, x86_64, LANES, sse_cvtdq2ps_pbsrw_cpp, bsr::highest_bits_16_cvt_sse2, __m128i, "sse2", "-127")

// 16-bit elements at ssse3: sse_pshufb_pbsrw, at worst 1.00x a machine's best (golden-cove)
BSR_DISPATCH_PICK(16, ssse3, LANES, sse_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_ssse3, __m128i, "ssse3", "0")

// 16-bit elements at sse41: sse_pshufb_pbsrw, at worst 1.00x a machine's best (golden-cove)
BSR_DISPATCH_PICK(16, sse41, LANES, sse_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_ssse3, __m128i, "ssse3", "0")

// 16-bit elements at avx2: avx2_pshufb_pbsrw_cpp, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(16, avx2, LANES, avx2_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_avx2, __m256i, "avx2", "0")

// 16-bit elements at avx512: avx512_vplzcntd_pbsrw, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(16, avx512, LANES, avx512_vplzcntd_pbsrw_cpp, bsr::highest_bits_16_vplzcntd_512, __m512i, "avx512cd,avx512bw", "-1")

// 32-bit elements at x86_64: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(32, x86_64, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at ssse3: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(32, ssse3, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at sse41: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(32, sse41, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at avx2: avx2_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(32, avx2, LANES, avx2_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_avx2, __m256i, "avx2", "-127")

// 32-bit elements at avx512: avx512_vplzcntd_pbsrd_cpp, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(32, avx512, LANES, avx512_vplzcntd_pbsrd_cpp, bsr::highest_bits_vplzcntd_512, __m512i, "avx512cd", "-1")

// 64-bit elements at x86_64: one value at a time, gpr64_bsr, at worst 1.01x a machine's best (golden-cove)
BSR_DISPATCH_PICK(64, x86_64, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at ssse3: one value at a time, gpr64_bsr, at worst 1.01x a machine's best (golden-cove)
BSR_DISPATCH_PICK(64, ssse3, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at sse41: one value at a time, gpr64_bsr, at worst 1.01x a machine's best (golden-cove)
BSR_DISPATCH_PICK(64, sse41, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at avx2: avx2_magic_pbsrq, at worst 1.07x a machine's best (golden-cove)
BSR_DISPATCH_PICK(64, avx2, LANES, avx2_magic_pbsrq_cpp, bsr::highest_bits_magic_64_avx2, __m256i, "avx2", "-1023")

// 64-bit elements at avx512: avx512_vplzcntq_pbsrq_cpp, at worst 1.00x a machine's best (zen-5)
BSR_DISPATCH_PICK(64, avx512, LANES, avx512_vplzcntq_pbsrq_cpp, bsr::highest_bits_vplzcntq_512, __m512i, "avx512cd", "-1")
