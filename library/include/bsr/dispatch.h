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
// At the first call the library reads the processor (each CPUID leaf
// once) and what the operating system saves of its registers (XCR0), and
// keeps the method of each lane width from its table (the picks of
// bsr_atlas --format dispatch); each level's code is compiled for that
// level alone, the rest for baseline x86-64. On AArch64 it runs NEON's
// CLZ (the 64-bit scalar CLZ for 64-bit elements), on any other processor
// a plain loop. Link bsr::bitscan (find_package(bsr CONFIG)) or
// pkg-config's bsr-bitscan. C++17 and later, with or without exceptions.
//
// The level can be capped, for tests: the environment variable
// BSR_MAX_LEVEL, read at the first call, names the highest level the
// library may take (x86-64, SSSE3, SSE4.1, AVX2, AVX-512, or x86-64-v2 to
// x86-64-v4, in any case); on a machine below it the machine's own level
// holds. A value that names no level this build carries is an error of
// whoever set it: the first call writes what it takes to standard error
// and ends the program (std::abort), with or without exceptions, rather
// than run at a level nobody asked for. An empty value caps nothing.
#ifndef BSR_DISPATCH_H
#define BSR_DISPATCH_H

#include <cstddef>
#include <cstdint>
#if __cplusplus >= 202002L && __has_include(<span>)
#include <span>
#define BSR_DISPATCH_SPAN 1
#if defined(__cpp_exceptions)
#include <stdexcept>
#else
#include <cstdlib>
#endif
#endif

// What the shared library exports: these functions alone, every other
// name of it hidden. The static library hides them too, so that a shared
// library of yours that links it exports nothing of ours.
#if defined(BSR_BITSCAN_EXPORTS) && defined(_WIN32)
#define BSR_API __declspec(dllexport)
#elif defined(BSR_BITSCAN_EXPORTS)
#define BSR_API __attribute__((visibility("default")))
#else
#define BSR_API
#endif

namespace bsr {

BSR_API void highest_bits(const std::uint8_t* in, std::int8_t* out, std::size_t n) noexcept;
BSR_API void highest_bits(const std::uint16_t* in, std::int16_t* out, std::size_t n) noexcept;
BSR_API void highest_bits(const std::uint32_t* in, std::int32_t* out, std::size_t n) noexcept;
BSR_API void highest_bits(const std::uint64_t* in, std::int64_t* out, std::size_t n) noexcept;

// The method that highest_bits takes on this machine for elements of
// `lane_bits` (8, 16, 32 or 64): on x86-64 the row of the tools that
// times and proves its bsr/bitscan.h function
// ("avx512_vplzcntd_pbsrd_cpp"); null for another width.
BSR_API const char* dispatched_method(unsigned lane_bits) noexcept;

// The level it takes them at: "AVX2"; "AArch64" on AArch64, "portable"
// on any other processor.
BSR_API const char* dispatched_level() noexcept;

// The levels this build carries code for, lowest first: "x86-64",
// "SSSE3", "SSE4.1", "AVX2", "AVX-512" on x86-64; null past the last.
BSR_API const char* carried_level(std::size_t index) noexcept;

// Caps the level at the one `name` names (as BSR_MAX_LEVEL does, and in
// its place), or at none for null, and takes every width's method anew:
// for tests of each level's code on one machine. A name of no level this
// build carries changes nothing and gives false. Calls running on other
// threads meanwhile finish with the method they began with.
BSR_API bool cap_level(const char* name) noexcept;

#ifdef BSR_DISPATCH_SPAN
namespace detail {
#if defined(__cpp_exceptions)
#define BSR_DISPATCH_SPAN_NOEXCEPT
#else
#define BSR_DISPATCH_SPAN_NOEXCEPT noexcept
#endif
template <typename Unsigned, typename Signed>
void highest_bits_of_span(std::span<const Unsigned> in, std::span<Signed> out) BSR_DISPATCH_SPAN_NOEXCEPT {
    if (out.size() < in.size()) {
#if defined(__cpp_exceptions)
        throw std::length_error("bsr::highest_bits: out is shorter than in");
#else
        std::abort();  // as the standard library does where it would throw
#endif
    }
    highest_bits(in.data(), out.data(), in.size());
}
}  // namespace detail

// The same over spans: every element of `in`, into the first in.size()
// elements of `out`. An `out` shorter than `in` throws std::length_error,
// or, built without exceptions, ends the program (std::abort).
inline void highest_bits(std::span<const std::uint8_t> in, std::span<std::int8_t> out) BSR_DISPATCH_SPAN_NOEXCEPT {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint16_t> in, std::span<std::int16_t> out) BSR_DISPATCH_SPAN_NOEXCEPT {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint32_t> in, std::span<std::int32_t> out) BSR_DISPATCH_SPAN_NOEXCEPT {
    detail::highest_bits_of_span(in, out);
}
inline void highest_bits(std::span<const std::uint64_t> in, std::span<std::int64_t> out) BSR_DISPATCH_SPAN_NOEXCEPT {
    detail::highest_bits_of_span(in, out);
}
#undef BSR_DISPATCH_SPAN_NOEXCEPT
#endif

}  // namespace bsr

#endif
