// The index of the highest set bit of every element of an array, by the
// method measured and proved fastest for batches at the highest level of
// x86-64 that the processor and its operating system run:
//
//   #include <bsr/dispatch.h>
//
//   bsr::highest_bits(values, indices, count);  // indices[i] = bit_width(values[i]) - 1
//
// 0 gives -1 on every processor and at every level (a method that gives
// another value for 0 is corrected for it), so that one program answers
// alike on every machine. `in` and `out` may be the same memory (the
// results written over the values), but may not otherwise overlap.
//
// At the first call the library reads the processor (CPUID) and what the
// operating system saves of its registers (XCR0) once, and keeps the
// method of each lane width from its table (the picks of bsr_atlas
// --format dispatch); each level's code is compiled for that level alone,
// the rest for baseline x86-64. Link bsr::bitscan (find_package(bsr
// CONFIG)) or pkg-config's bsr-bitscan.
#ifndef BSR_DISPATCH_H
#define BSR_DISPATCH_H

#include <cstddef>
#include <cstdint>
#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#include <stdexcept>
#define BSR_DISPATCH_SPAN 1
#endif

namespace bsr {

void highest_bits(const std::uint8_t* in, std::int8_t* out, std::size_t n);
void highest_bits(const std::uint16_t* in, std::int16_t* out, std::size_t n);
void highest_bits(const std::uint32_t* in, std::int32_t* out, std::size_t n);
void highest_bits(const std::uint64_t* in, std::int64_t* out, std::size_t n);

// The method that highest_bits takes on this machine for elements of
// `lane_bits` (8, 16, 32 or 64): the row of the tools that times and
// proves its bsr/bitscan.h function ("avx512_vplzcntd_pbsrd_cpp"); null
// for another width.
const char* dispatched_method(unsigned lane_bits);

#ifdef BSR_DISPATCH_SPAN
namespace detail {
template <typename Unsigned, typename Signed>
void highest_bits_of_span(std::span<const Unsigned> in, std::span<Signed> out) {
    if (out.size() < in.size()) throw std::length_error("bsr::highest_bits: out is shorter than in");
    highest_bits(in.data(), out.data(), in.size());
}
}  // namespace detail

// The same over spans: every element of `in`, into the first in.size()
// elements of `out`; an `out` shorter than `in` throws std::length_error.
inline void highest_bits(std::span<const std::uint8_t> in, std::span<std::int8_t> out) {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint16_t> in, std::span<std::int16_t> out) {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint32_t> in, std::span<std::int32_t> out) {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint64_t> in, std::span<std::int64_t> out) {
    detail::highest_bits_of_span(in, out);
}
#endif

}  // namespace bsr

#endif
