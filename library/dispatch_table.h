// The methods of bsr::highest_bits (bsr/dispatch.h), one per lane width and level of
// x86-64: the most lanes per cycle over an array among those right for every nonzero
// input, each by the row of its bsr/bitscan.h function; a method of one value (VALUES)
// on each element where it does more, or no vector method runs. Written by
// bsr_atlas --format dispatch (docs/dispatch.md) from the records of
//   zen-5: AMD EPYC (Zen 5), timed 2027-01-04T10:49:31Z
//   golden-cove: Intel(R) Xeon(R) Processor, timed 2026-12-14T12:08:47Z
//     caveat: record: made by the tools at commit 2742cb9, before the faults named here were found and
//       corrected; remake these records with the current build on a Golden Cove-class machine
//
// BSR_DISPATCH_PICK(lane bits, level, LANES or VALUES, row, function, register,
//                   target, what the function gives for 0)

// 8-bit elements at x86_64: one value at a time, gpr_bsr_cpp, at worst 1.00x a machine's best (zen-5); one
//   32-bit value at a time, each element widened: no exact vector method of 8-bit lanes runs at this level
//   rests on zen-5, golden-cove
BSR_DISPATCH_PICK(8, x86_64, VALUES, gpr_bsr_cpp, bsr::highest_bit_bsr, std::uint32_t, "sse2", "varies")

// 8-bit elements at ssse3: sse_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
BSR_DISPATCH_PICK(8, ssse3, LANES, sse_pshufb_pbsrb_cpp, bsr::highest_bits_8_pshufb_ssse3, __m128i, "ssse3", "0")

// 8-bit elements at sse41: sse_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5);
//   sse_pshufb_signed_pbsrb_cpp as fast, 0 giving -1, on zen-5 (measured there alone)
//   rests on zen-5, golden-cove
//   PARTIAL (--fleet-partial): golden-cove did not measure sse_pshufb_signed_pbsrb,
//     sse_pshufb_signed_pbsrb_cpp (8-bit lanes, SSE4.1)
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
BSR_DISPATCH_PICK(8, sse41, LANES, sse_pshufb_signed_pbsrb_cpp, bsr::highest_bits_8_pshufb_signed_sse41, __m128i, "sse4.1", "-1")

// 8-bit elements at avx2: avx2_pshufb_pbsrb, at worst 1.00x a machine's best (zen-5);
//   avx2_pshufb_signed_pbsrb_cpp as fast, 0 giving -1, on zen-5 (measured there alone)
//   rests on zen-5, golden-cove
//   PARTIAL (--fleet-partial): golden-cove did not measure sse_pshufb_signed_pbsrb, avx2_pshufb_signed_pbsrb,
//     sse_pshufb_signed_pbsrb_cpp, avx2_pshufb_signed_pbsrb_cpp (8-bit lanes, AVX2)
//   caveat: golden-cove: ymm rows: net~ reads 0.67 cycles low: avx2_nothing read 1.67 cycles where the
//     dependent VPADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools
//     since clear)
BSR_DISPATCH_PICK(8, avx2, LANES, avx2_pshufb_signed_pbsrb_cpp, bsr::highest_bits_8_pshufb_signed_avx2, __m256i, "avx2", "-1")

// 8-bit elements at avx512: avx512_pshufb_pbsrb, at worst 1.00x a machine's best (golden-cove);
//   avx512_pshufb_signed_pbsrb_cpp as fast, 0 giving -1, on zen-5 (measured there alone)
//   rests on zen-5, golden-cove
//   PARTIAL (--fleet-partial): golden-cove did not measure sse_pshufb_signed_pbsrb, avx2_pshufb_signed_pbsrb,
//     avx512_pshufb_signed_pbsrb, sse_pshufb_signed_pbsrb_cpp, 2 more (8-bit lanes, AVX-512)
//   caveat: golden-cove: zmm rows: cycles~ and net~ read about 11% high: the AVX-512 rows were timed in the
//     core's slow start after scalar code, which tools since keep apart
BSR_DISPATCH_PICK(8, avx512, LANES, avx512_pshufb_signed_pbsrb_cpp, bsr::highest_bits_8_pshufb_signed_512, __m512i, "avx512bw", "-1")

// 16-bit elements at x86_64: sse_cvtdq2ps_pbsrw, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
BSR_DISPATCH_PICK(16, x86_64, LANES, sse_cvtdq2ps_pbsrw_cpp, bsr::highest_bits_16_cvt_sse2, __m128i, "sse2", "-127")

// 16-bit elements at ssse3: sse_pshufb_pbsrw, at worst 1.00x a machine's best (golden-cove)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
BSR_DISPATCH_PICK(16, ssse3, LANES, sse_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_ssse3, __m128i, "ssse3", "0")

// 16-bit elements at sse41: sse_pshufb_pbsrw, at worst 1.00x a machine's best (golden-cove)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
BSR_DISPATCH_PICK(16, sse41, LANES, sse_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_ssse3, __m128i, "ssse3", "0")

// 16-bit elements at avx2: avx2_pshufb_pbsrw_cpp, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: ymm rows: net~ reads 0.67 cycles low: avx2_nothing read 1.67 cycles where the
//     dependent VPADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools
//     since clear)
BSR_DISPATCH_PICK(16, avx2, LANES, avx2_pshufb_pbsrw_cpp, bsr::highest_bits_16_pshufb_avx2, __m256i, "avx2", "0")

// 16-bit elements at avx512: avx512_vplzcntd_pbsrw, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: zmm rows: cycles~ and net~ read about 11% high: the AVX-512 rows were timed in the
//     core's slow start after scalar code, which tools since keep apart
BSR_DISPATCH_PICK(16, avx512, LANES, avx512_vplzcntd_pbsrw_cpp, bsr::highest_bits_16_vplzcntd_512, __m512i, "avx512cd,avx512bw", "-1")

// 32-bit elements at x86_64: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
//   tried in one lane of its register only on golden-cove: sse_cvtdq2ps_pbsrd_clampcare,
//     sse_cvtdq2ps_pbsrd_clampcare_cpp
BSR_DISPATCH_PICK(32, x86_64, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at ssse3: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
//   tried in one lane of its register only on golden-cove: sse_cvtdq2ps_pbsrd_clampcare,
//     sse_cvtdq2ps_pbsrd_clampcare_cpp
BSR_DISPATCH_PICK(32, ssse3, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at sse41: sse_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: xmm rows: net~ reads 0.67 cycles low: sse_nothing read 1.67 cycles where the
//     dependent PADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools since
//     clear)
//   tried in one lane of its register only on golden-cove: sse_cvtdq2ps_pbsrd_clampcare,
//     sse_cvtdq2ps_pbsrd_clampcare_cpp
BSR_DISPATCH_PICK(32, sse41, LANES, sse_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_sse2, __m128i, "sse2", "-127")

// 32-bit elements at avx2: avx2_cvtdq2ps_pbsrd_clampcare, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: ymm rows: net~ reads 0.67 cycles low: avx2_nothing read 1.67 cycles where the
//     dependent VPADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools
//     since clear)
//   tried in one lane of its register only on golden-cove: avx2_cvtdq2ps_pbsrd_clampcare,
//     avx2_cvtdq2ps_pbsrd_clampcare_cpp
BSR_DISPATCH_PICK(32, avx2, LANES, avx2_cvtdq2ps_pbsrd_clampcare_cpp, bsr::highest_bits_clamp_avx2, __m256i, "avx2", "-127")

// 32-bit elements at avx512: avx512_vplzcntd_pbsrd_cpp, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: zmm rows: cycles~ and net~ read about 11% high: the AVX-512 rows were timed in the
//     core's slow start after scalar code, which tools since keep apart
//   tried in one lane of its register only on golden-cove: avx512_vplzcntd_pbsrd_cpp
BSR_DISPATCH_PICK(32, avx512, LANES, avx512_vplzcntd_pbsrd_cpp, bsr::highest_bits_vplzcntd_512, __m512i, "avx512cd", "-1")

// 64-bit elements at x86_64: one value at a time, gpr64_bsr_cpp, at worst 1.00x a machine's best (zen-5); one
//   64-bit value at a time on each element: more lanes per cycle than the vectors' pick
//   (sse_cvtdq2ps_pbsrq_clampcare_sse2_cpp, on every machine)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: gpr64_bsr_cpp: "0 gives 8" is what one check saw: BSR leaves its destination as it
//     was for 0, so what 0 gives varies (tools since say so)
BSR_DISPATCH_PICK(64, x86_64, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at ssse3: one value at a time, gpr64_bsr_cpp, at worst 1.00x a machine's best (zen-5); one
//   64-bit value at a time on each element: more lanes per cycle than the vectors' pick (sse_pshufb_pbsrq, on
//   every machine)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: gpr64_bsr_cpp: "0 gives 8" is what one check saw: BSR leaves its destination as it
//     was for 0, so what 0 gives varies (tools since say so)
BSR_DISPATCH_PICK(64, ssse3, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at sse41: one value at a time, gpr64_bsr_cpp, at worst 1.00x a machine's best (zen-5); one
//   64-bit value at a time on each element: more lanes per cycle than the vectors' pick
//   (sse_cvtdq2ps_pbsrq_clampcare_sse41_cpp, on every machine)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: gpr64_bsr_cpp: "0 gives 8" is what one check saw: BSR leaves its destination as it
//     was for 0, so what 0 gives varies (tools since say so)
BSR_DISPATCH_PICK(64, sse41, VALUES, gpr64_bsr_cpp, bsr::highest_bit_bsr_64, std::uint64_t, "sse2", "varies")

// 64-bit elements at avx2: avx2_magic_pbsrq, at worst 1.07x a machine's best (golden-cove)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: ymm rows: net~ reads 0.67 cycles low: avx2_nothing read 1.67 cycles where the
//     dependent VPADDD chain takes 1.00 (the baselines' addend had a floating-point history, which tools
//     since clear)
//   tried in one lane of its register only on golden-cove: avx2_magic_pbsrq, avx2_magic_pbsrq_cpp
BSR_DISPATCH_PICK(64, avx2, LANES, avx2_magic_pbsrq_cpp, bsr::highest_bits_magic_64_avx2, __m256i, "avx2", "-1023")

// 64-bit elements at avx512: avx512_vplzcntq_pbsrq_cpp, at worst 1.00x a machine's best (zen-5)
//   rests on zen-5, golden-cove
//   caveat: golden-cove: zmm rows: cycles~ and net~ read about 11% high: the AVX-512 rows were timed in the
//     core's slow start after scalar code, which tools since keep apart
//   tried in one lane of its register only on golden-cove: avx512_vplzcntq_pbsrq_cpp
BSR_DISPATCH_PICK(64, avx512, LANES, avx512_vplzcntq_pbsrq_cpp, bsr::highest_bits_vplzcntq_512, __m512i, "avx512cd", "-1")
