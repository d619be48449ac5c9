// The bit scan over an array as people write it, for the compiler to make
// of it what it will: the build compiles this file once per compiler and
// level (CMakeLists.txt), each copy's functions named by BSR_LOOP_PREFIX
// (loop_gcc_v3_ ...). Nothing here may hint at the code: no pragmas, no
// restrict, no intrinsics.
//
// Beside each loop, its canary for the exactness checker: the same loop,
// one too many where the input equals canary_input, compiled alike, so
// that the checker proves it reads this shape's results before it trusts
// them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/checker.h"

#define BSR_LOOP_JOIN(a, b) a##b
#define BSR_LOOP_NAME(prefix, name) BSR_LOOP_JOIN(prefix, name)
#define BSR_LOOP(name) BSR_LOOP_NAME(BSR_LOOP_PREFIX, name)
#define BSR_LOOP_QUOTE(x) #x
#define BSR_LOOP_TEXT(x) BSR_LOOP_QUOTE(x)

namespace {

// The loop of the width, one too many at canary_input (read once, as a
// loop reads a value it is given).
template <typename T>
void canary_loop(const T* in, T* out, std::size_t n) {
    T canary;
    std::memcpy(&canary, canary_input, sizeof canary);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(std::bit_width(in[i]) - 1 + (in[i] == canary));
}

}  // namespace

extern "C" {

// Who compiled this copy: "GCC 12.2.0", "Clang 14.0.6" (extern: a const
// object is otherwise its file's own).
#ifdef __clang__
extern const char BSR_LOOP(compiler)[] = "Clang " BSR_LOOP_TEXT(__clang_major__.__clang_minor__.__clang_patchlevel__);
#else
extern const char BSR_LOOP(compiler)[] = "GCC " __VERSION__;
#endif

// 0 gives -1 in every width: bit_width(0) is 0, countl_zero(0) the width.
void BSR_LOOP(pbsrb)(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(std::bit_width(in[i]) - 1);
}
void BSR_LOOP(pbsrw)(const std::uint16_t* in, std::uint16_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(std::bit_width(in[i]) - 1);
}
void BSR_LOOP(pbsrd)(const std::uint32_t* in, std::uint32_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint32_t>(std::bit_width(in[i]) - 1);
}
void BSR_LOOP(pbsrq)(const std::uint64_t* in, std::uint64_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint64_t>(63 - std::countl_zero(in[i]));
}

void BSR_LOOP(canary_pbsrb)(const std::uint8_t* in, std::uint8_t* out, std::size_t n) { canary_loop(in, out, n); }
void BSR_LOOP(canary_pbsrw)(const std::uint16_t* in, std::uint16_t* out, std::size_t n) { canary_loop(in, out, n); }
void BSR_LOOP(canary_pbsrd)(const std::uint32_t* in, std::uint32_t* out, std::size_t n) { canary_loop(in, out, n); }
void BSR_LOOP(canary_pbsrq)(const std::uint64_t* in, std::uint64_t* out, std::size_t n) { canary_loop(in, out, n); }

}  // extern "C"
