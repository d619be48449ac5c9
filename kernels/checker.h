// The exactness checker's own comparison and counting (checker.S): hand-
// written, so that no compiler can merge or drop a comparison, whatever
// code wrote the results. Each routine at three widths, 128 (SSE2), 256
// (AVX2) and 512 (AVX-512F), the same loop; the checker runs the widest
// the processor runs.
#ifndef BSR_LATENCY_KERNELS_CHECKER_H
#define BSR_LATENCY_KERNELS_CHECKER_H

#include <cstddef>
#include <cstdint>

extern "C" {

// out[i] = first + i, modulo 2^32, for i < n.
#define BSR_FILL(width) \
    void fill_consecutive_32_##width(std::uint32_t* out, std::size_t n, std::uint32_t first);
// How many of results[0..n) are not `expected`; n below 2^32.
#define BSR_COUNT_UNEQUAL(width)                                                              \
    std::uint64_t count_unequal_32_##width(const std::uint32_t* results, std::size_t n,       \
                                           std::uint32_t expected);
// The index of the first of results[0..n) that is not `expected`, or n.
#define BSR_FIRST_UNEQUAL(width)                                                              \
    std::size_t first_unequal_32_##width(const std::uint32_t* results, std::size_t n,         \
                                         std::uint32_t expected);
#define BSR_CHECKER_ROUTINES(width) BSR_FILL(width) BSR_COUNT_UNEQUAL(width) BSR_FIRST_UNEQUAL(width)
BSR_CHECKER_ROUTINES(128)
BSR_CHECKER_ROUTINES(256)
BSR_CHECKER_ROUTINES(512)
#undef BSR_CHECKER_ROUTINES
#undef BSR_FIRST_UNEQUAL
#undef BSR_COUNT_UNEQUAL
#undef BSR_FILL

// The same for 64-bit inputs and results: out[i] = first + i, how many of results[0..n) are not
// `expected` (at the three widths), and the index of the first, or n (SSE2).
void fill_consecutive_64_128(std::uint64_t* out, std::size_t n, std::uint64_t first);
void fill_consecutive_64_256(std::uint64_t* out, std::size_t n, std::uint64_t first);
void fill_consecutive_64_512(std::uint64_t* out, std::size_t n, std::uint64_t first);
std::uint64_t count_unequal_64_128(const std::uint64_t* results, std::size_t n, std::uint64_t expected);
std::uint64_t count_unequal_64_256(const std::uint64_t* results, std::size_t n, std::uint64_t expected);
std::uint64_t count_unequal_64_512(const std::uint64_t* results, std::size_t n, std::uint64_t expected);
std::size_t first_unequal_64_128(const std::uint64_t* results, std::size_t n, std::uint64_t expected);

// The same for 8-bit and 16-bit results, one at a time.
std::uint64_t count_unequal_8(const std::uint8_t* results, std::size_t n, std::uint32_t expected);
std::size_t first_unequal_8(const std::uint8_t* results, std::size_t n, std::uint32_t expected);
std::uint64_t count_unequal_16(const std::uint16_t* results, std::size_t n, std::uint32_t expected);
std::size_t first_unequal_16(const std::uint16_t* results, std::size_t n, std::uint32_t expected);

// The input at which every canary gives one too many, in every lane (a
// canary of 64-bit lanes reads two of these as one); the checker sets it
// before it runs one (canaries.S).
extern std::uint32_t canary_input[4];

}  // extern "C"

#endif
