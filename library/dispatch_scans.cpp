// The code of each line of the table: one function per lane width and
// level, compiled for the target of its method alone (its attribute),
// which runs that method of bsr/bitscan.h over the array, a register at a
// time, and makes 0 give -1 where the method gives another value.
#include <bsr/bitscan.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "dispatch_choice.h"

namespace bsr::dispatch_detail {
namespace {

// Whether the method's result for 0 must be made -1.
constexpr bool fixes_zero(std::string_view zero) { return zero != "-1"; }

// Independent registers a turn, as the tools' array loops of a row
// (method.h's chains_for) have them, so that the dispatch runs its
// method's batch as fast as the row that times it.
constexpr std::size_t chains_of(std::size_t register_bytes, std::string_view isa) {
    return register_bytes == 64 || isa.find("avx512") != std::string_view::npos ? 8 : 4;
}

}  // namespace

// The first `count` elements of the array at `p` into a register, the
// rest of it zero, and back: masked loads and stores, at a level that has
// AVX-512BW and VL (which have them for every width and register).
constexpr cpu::Features masking = cpu::feature::avx512bw | cpu::feature::avx512vl;
constexpr bool masks_at(LevelToken level) {
    return (dispatch_levels()[static_cast<std::size_t>(level)].features & masking) == masking;
}
#define BSR_DISPATCH_MASKING_TARGET "avx512f,avx512bw,avx512vl"
#define BSR_DISPATCH_AVX512_HELPER __attribute__((target(BSR_DISPATCH_MASKING_TARGET), always_inline)) inline

template <typename Register, unsigned bits>
BSR_DISPATCH_AVX512_HELPER Register masked_load(const unsigned char* p, std::size_t count) {
    const unsigned long long mask = (1ULL << count) - 1;  // count is below the register's lanes
    if constexpr (sizeof(Register) == 64) {
        if constexpr (bits == 8) return _mm512_maskz_loadu_epi8(mask, p);
        if constexpr (bits == 16) return _mm512_maskz_loadu_epi16(static_cast<__mmask32>(mask), p);
        if constexpr (bits == 32) return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask), p);
        if constexpr (bits == 64) return _mm512_maskz_loadu_epi64(static_cast<__mmask8>(mask), p);
    } else if constexpr (sizeof(Register) == 32) {
        if constexpr (bits == 8) return _mm256_maskz_loadu_epi8(static_cast<__mmask32>(mask), p);
        if constexpr (bits == 16) return _mm256_maskz_loadu_epi16(static_cast<__mmask16>(mask), p);
        if constexpr (bits == 32) return _mm256_maskz_loadu_epi32(static_cast<__mmask8>(mask), p);
        if constexpr (bits == 64) return _mm256_maskz_loadu_epi64(static_cast<__mmask8>(mask), p);
    } else {
        if constexpr (bits == 8) return _mm_maskz_loadu_epi8(static_cast<__mmask16>(mask), p);
        if constexpr (bits == 16) return _mm_maskz_loadu_epi16(static_cast<__mmask8>(mask), p);
        if constexpr (bits == 32) return _mm_maskz_loadu_epi32(static_cast<__mmask8>(mask), p);
        if constexpr (bits == 64) return _mm_maskz_loadu_epi64(static_cast<__mmask8>(mask), p);
    }
}

template <typename Register, unsigned bits>
BSR_DISPATCH_AVX512_HELPER void masked_store(unsigned char* p, std::size_t count, Register r) {
    const unsigned long long mask = (1ULL << count) - 1;
    if constexpr (sizeof(Register) == 64) {
        if constexpr (bits == 8) _mm512_mask_storeu_epi8(p, mask, r);
        if constexpr (bits == 16) _mm512_mask_storeu_epi16(p, static_cast<__mmask32>(mask), r);
        if constexpr (bits == 32) _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(mask), r);
        if constexpr (bits == 64) _mm512_mask_storeu_epi64(p, static_cast<__mmask8>(mask), r);
    } else if constexpr (sizeof(Register) == 32) {
        if constexpr (bits == 8) _mm256_mask_storeu_epi8(p, static_cast<__mmask32>(mask), r);
        if constexpr (bits == 16) _mm256_mask_storeu_epi16(p, static_cast<__mmask16>(mask), r);
        if constexpr (bits == 32) _mm256_mask_storeu_epi32(p, static_cast<__mmask8>(mask), r);
        if constexpr (bits == 64) _mm256_mask_storeu_epi64(p, static_cast<__mmask8>(mask), r);
    } else {
        if constexpr (bits == 8) _mm_mask_storeu_epi8(p, static_cast<__mmask16>(mask), r);
        if constexpr (bits == 16) _mm_mask_storeu_epi16(p, static_cast<__mmask8>(mask), r);
        if constexpr (bits == 32) _mm_mask_storeu_epi32(p, static_cast<__mmask8>(mask), r);
        if constexpr (bits == 64) _mm_mask_storeu_epi64(p, static_cast<__mmask8>(mask), r);
    }
}

// One register of the method at `x`, into `r`: a lane of 0 ORed with its
// own comparison with 0, all ones, where the method gives another value.
#define BSR_DISPATCH_REGISTER(function, x, r) \
    Vector r = function(x);                   \
    if (fix) r = (Vector)((Lanes)r | (Lanes)((Lanes)x == 0));

// Part of a register, `count` elements at element `at`: the elements
// before the first aligned store, and the last of an array whose length
// is not a whole number of registers. Masked where the level has masks,
// else through a zeroed register on the stack.
#define BSR_DISPATCH_PART_MASKED(bits, function, Register, at, count)                                   \
    {                                                                                                    \
        const Register x = masked_load<Register, bits>(from + (at) * bytes, count);                     \
        BSR_DISPATCH_REGISTER(function, x, r)                                                            \
        masked_store<Register, bits>(to + (at) * bytes, count, r);                                       \
    }
#define BSR_DISPATCH_PART_BUFFERED(bits, function, Register, at, count)                                 \
    {                                                                                                    \
        Register x{};                                                                                    \
        std::memcpy(&x, from + (at) * bytes, (count) * bytes);                                           \
        BSR_DISPATCH_REGISTER(function, x, r)                                                            \
        std::memcpy(to + (at) * bytes, &r, (count) * bytes);                                             \
    }

// Where the stores begin to fall on whole registers of memory, which then
// never straddle two cache lines (a store that does costs two, and on an
// array offset by 8 or 16 bytes every other wide one would): the
// elements before it, of an array long enough to gain from it and whose
// elements lie on their own alignment. 0 where there is none.
template <std::size_t register_bytes, std::size_t bytes>
static std::size_t elements_before_aligned(const void* out, std::size_t n) {
    const std::size_t off = reinterpret_cast<std::uintptr_t>(out) % register_bytes;
    if (off == 0 || off % bytes != 0 || n * bytes < 4 * register_bytes) return 0;
    return (register_bytes - off) / bytes;
}

// A vector method over lanes of the array's width: the elements before
// the first aligned store, whole turns of `chains` registers, as the
// row's array loop runs them, then whole registers, then the last one
// partly filled. Each load comes before the store of the same register,
// so in place is safe.
#define BSR_DISPATCH_BODY_LANES(bits, part, function, Register, isa, zero)                              \
    using Vector = Register;                                                                             \
    using Out = Element<bits>::Out;                                                                      \
    typedef Out Lanes __attribute__((vector_size(sizeof(Register))));                                    \
    constexpr std::size_t bytes = (bits) / 8, per = sizeof(Register) / bytes;                            \
    constexpr std::size_t chains = chains_of(sizeof(Register), isa);                                     \
    constexpr bool fix = fixes_zero(zero);                                                               \
    const auto* from = static_cast<const unsigned char*>(in);                                            \
    auto* to = static_cast<unsigned char*>(out);                                                         \
    std::size_t i = elements_before_aligned<sizeof(Register), bytes>(out, n);                            \
    if (i > 0) BSR_DISPATCH_PART_##part(bits, function, Register, 0, i)                                  \
    for (; i + chains * per <= n; i += chains * per) {                                                   \
        _Pragma("GCC unroll 16") for (std::size_t c = 0; c < chains; ++c) {                              \
            Register x;                                                                                  \
            std::memcpy(&x, from + (i + c * per) * bytes, sizeof x);                                     \
            BSR_DISPATCH_REGISTER(function, x, r)                                                        \
            std::memcpy(to + (i + c * per) * bytes, &r, sizeof r);                                       \
        }                                                                                                \
    }                                                                                                    \
    for (; i + per <= n; i += per) {                                                                     \
        Register x;                                                                                      \
        std::memcpy(&x, from + i * bytes, sizeof x);                                                     \
        BSR_DISPATCH_REGISTER(function, x, r)                                                            \
        std::memcpy(to + i * bytes, &r, sizeof r);                                                       \
    }                                                                                                    \
    if (i < n) BSR_DISPATCH_PART_##part(bits, function, Register, i, n - i)

// A method of one value (a 32-bit or 64-bit integer) on each element,
// widened to it: exact for every value of the wider type, so for every
// element of a narrower one.
#define BSR_DISPATCH_BODY_VALUES(bits, part, function, Register, isa, zero)                                    \
    using In = Element<bits>::In;                                                                        \
    using Out = Element<bits>::Out;                                                                      \
    constexpr std::size_t bytes = (bits) / 8;                                                            \
    const auto* from = static_cast<const unsigned char*>(in);                                            \
    auto* to = static_cast<unsigned char*>(out);                                                         \
    for (std::size_t i = 0; i < n; ++i) {                                                                \
        In value;                                                                                        \
        std::memcpy(&value, from + i * bytes, bytes);                                                    \
        const Register x = value;                                                                        \
        const Out r = x == 0 ? Out{-1} : static_cast<Out>(function(x));                                  \
        std::memcpy(to + i * bytes, &r, bytes);                                                          \
    }

// Each line's code is compiled for its method's target, which every
// machine that takes the line has; at a level with masks, for those too,
// in a second copy that the table takes there (masks_at).
#define BSR_DISPATCH_PICK(bits, level, kind, row, function, Register, isa, zero)                         \
    __attribute__((target(isa))) static void scan_##bits##_##level(                                      \
        const void* in, void* out, std::size_t n) {                                                      \
        BSR_DISPATCH_BODY_##kind(bits, BUFFERED, function, Register, isa, zero)                          \
    }                                                                                                    \
    __attribute__((target(isa "," BSR_DISPATCH_MASKING_TARGET))) static void                             \
        scan_##bits##_##level##_masked(const void* in, void* out, std::size_t n) {                       \
        BSR_DISPATCH_BODY_##kind(bits, MASKED, function, Register, isa, zero)                            \
    }
#include BSR_DISPATCH_TABLE_FILE
#undef BSR_DISPATCH_PICK

namespace {

// Every width has one line at x86-64, which every processor runs, and no
// two lines of one width and level.
constexpr bool one_line_at_x86_64_each() {
    struct Line {
        unsigned bits;
        LevelToken level;
    };
    constexpr Line lines[] = {
#define BSR_DISPATCH_PICK(bits, level, ...) {bits, LevelToken::level},
#include BSR_DISPATCH_TABLE_FILE
#undef BSR_DISPATCH_PICK
    };
    for (unsigned bits : element_widths) {
        bool baseline = false;
        for (const Line& a : lines) {
            baseline = baseline || (a.bits == bits && a.level == LevelToken::x86_64);
            for (const Line& b : lines) {
                if (&a != &b && a.bits == b.bits && a.level == b.level) return false;
            }
        }
        if (!baseline) return false;
    }
    return true;
}
static_assert(one_line_at_x86_64_each(),
              "the dispatch table needs one line of each lane width at x86-64 and at most one per level");

}  // namespace

std::span<const TableEntry> dispatch_table() {
    static const TableEntry table[] = {
#define BSR_DISPATCH_PICK(bits, level, kind, row, function, Register, isa, zero) \
    {bits, static_cast<std::size_t>(LevelToken::level), std::string_view(#kind) == "VALUES", #row, #function, zero, \
     masks_at(LevelToken::level) ? scan_##bits##_##level##_masked : scan_##bits##_##level},
#include BSR_DISPATCH_TABLE_FILE
#undef BSR_DISPATCH_PICK
    };
    return table;
}

}  // namespace bsr::dispatch_detail
