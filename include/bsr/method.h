// Your own bit scan as a row of bsr_latency_stats and bsr_exactness.
//
//   #include <bsr/method.h>
//
//   BSR_METHOD(avx2_mine_pbsrd, "avx2", __m256i, x) {
//       // return the index of the highest set bit of each 32-bit lane of x
//   }
//
// The arguments: the row's name, which begins with the domain of its lane
// type (gpr_ for uint32_t, sse_ for __m128i, avx2_ for __m256i, avx512_ for
// __m512i); a GCC target string ("" for baseline x86-64, "ssse3",
// "sse4.1", "lzcnt", "avx2", "avx512f,avx512cd,avx512vl", ...); the lane
// type; the parameter's name. The body follows as a function body. Build
// it into every tool with
//
//   cmake -S . -B build -DBSR_EXTRA_METHODS="mine.cpp;more.cpp"
//
// From the one function the tools make, all compiled for the target:
//   - the latency chain: 1000 x 200 dependent steps X += f(X) from
//     chain_start, each result kept whole in a register before it is
//     added, and X kept after it, so that no step folds into the next;
//   - the throughput chains: K independent chains of the same steps;
//   - one step, and the exactness scanner over consecutive inputs.
// The row runs only where the processor and the operating system have
// every extension the target names; the rest of the tool stays baseline
// x86-64.
#ifndef BSR_METHOD_H
#define BSR_METHOD_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "loop_counts.h"
#include "origin.h"

namespace bsr {

// What the tools need of a compiled row; BSR_METHOD fills it in.
struct MethodEntry {
    const char* name;
    const char* target;  // the GCC target string, as given
    MethodOrigin origin;
    unsigned width;        // 32-bit lanes of the lane type
    unsigned chains;       // of the throughput kernel
    unsigned scan_inputs;  // inputs per iteration of the scanner
    std::uint32_t (*latency)();
    std::uint32_t (*throughput)();
    void (*step_once)(std::uint32_t* x, std::uint32_t* t);
    void (*scan)(std::uint32_t first, std::uint64_t iterations, std::uint32_t expected,
                 std::uint32_t* equal);
};

// Adds the row to the tools' rows (defined in the tools, run before main).
struct Registration {
    explicit Registration(const MethodEntry& entry);
};

namespace detail {

// The hand-written kernels' loop counts, so that every row runs as many steps.
inline constexpr std::uint32_t iterations = BSR_ITERATIONS, steps_per_iteration = BSR_STEPS_PER_ITERATION;
inline constexpr std::uint32_t rounds_per_iteration = BSR_ROUNDS_PER_ITERATION;
inline constexpr std::uint32_t throughput_iterations = BSR_THROUGHPUT_ITERATIONS;

typedef std::uint32_t u32x4 __attribute__((vector_size(16)));
typedef std::uint32_t u32x8 __attribute__((vector_size(32)));
typedef std::uint32_t u32x16 __attribute__((vector_size(64)));

// Per lane type, by its size: its domain, its lanes, the chains of its
// throughput kernel (as many as stay in registers beside a step's
// constants and temporaries: 16 vector registers below AVX-512, 32 with
// it, see chains_for) and the copies of its scanner.
template <std::size_t bytes>
struct Traits;
template <>
struct Traits<4> {
    static constexpr std::string_view domain = "gpr_";
    static constexpr unsigned width = 1, scan_copies = 8;
};
template <>
struct Traits<16> {
    static constexpr std::string_view domain = "sse_";
    static constexpr unsigned width = 4, scan_copies = 2;
};
template <>
struct Traits<32> {
    static constexpr std::string_view domain = "avx2_";
    static constexpr unsigned width = 8, scan_copies = 2;
};
template <>
struct Traits<64> {
    static constexpr std::string_view domain = "avx512_";
    static constexpr unsigned width = 16, scan_copies = 2;
};

// The throughput kernel's chains: a vector method built for AVX-512 has
// 32 registers to put them in, twice as many as without.
constexpr unsigned chains_for(std::size_t bytes, std::string_view target) {
    if (bytes == 4) return 6;
    return bytes == 64 || target.find("avx512") != std::string_view::npos ? 8 : 4;
}

template <std::size_t bytes>
constexpr bool named_for(std::string_view name) {
    return name.substr(0, Traits<bytes>::domain.size()) == Traits<bytes>::domain;
}

// chain_start of the hand-written kernels: every lane i starts at lane
// i % 4 of it.
inline constexpr std::uint32_t start_lanes[4] = {2, 5, 9, 11};

// The few lane operations that the chains and the scanner need besides
// the method, always inlined into the target's code, each needing no more
// than its width: keeping a value whole in a register (an empty asm the
// compiler cannot see through), adding lanes, counting the lanes equal to
// a value, loading and storing.
#define BSR_DETAIL_ALWAYS_INLINE __attribute__((always_inline))

BSR_DETAIL_ALWAYS_INLINE inline void keep(std::uint32_t& v) { __asm__ volatile("" : "+r"(v)); }
BSR_DETAIL_ALWAYS_INLINE inline void add_into(std::uint32_t& x, const std::uint32_t& t) { x += t; }
BSR_DETAIL_ALWAYS_INLINE inline void count_equal(std::uint32_t& count, const std::uint32_t& t,
                                                 std::uint32_t expected) {
    count += t == expected;
}
BSR_DETAIL_ALWAYS_INLINE inline void splat(std::uint32_t& v, std::uint32_t value) { v = value; }
BSR_DETAIL_ALWAYS_INLINE inline void inputs_from(std::uint32_t& v, std::uint32_t first) {
    v = first;
}
BSR_DETAIL_ALWAYS_INLINE inline void chain_start(std::uint32_t& v) { v = start_lanes[0]; }

#define BSR_DETAIL_VECTOR_OPS(Lane, Vec, constraint, attributes)                                 \
    attributes inline void keep(Lane& v) { __asm__ volatile("" : "+" constraint(v)); }           \
    attributes inline void add_into(Lane& x, const Lane& t) { x = (Lane)((Vec)x + (Vec)t); }     \
    /* A lane that compares equal reads -1: subtracting counts it. */                            \
    attributes inline void count_equal(Lane& count, const Lane& t, std::uint32_t expected) {     \
        count = (Lane)((Vec)count - (Vec)((Vec)t == expected));                                  \
    }                                                                                            \
    attributes inline void splat(Lane& v, std::uint32_t value) { v = (Lane)(Vec{} + value); }    \
    attributes inline void inputs_from(Lane& v, std::uint32_t first) {                           \
        Vec lanes{};                                                                             \
        for (unsigned i = 0; i < sizeof(Vec) / 4; ++i) lanes[i] = first + i;                     \
        v = (Lane)lanes;                                                                         \
    }                                                                                            \
    attributes inline void chain_start(Lane& v) {                                                \
        Vec lanes{};                                                                             \
        for (unsigned i = 0; i < sizeof(Vec) / 4; ++i) lanes[i] = start_lanes[i % 4];            \
        v = (Lane)lanes;                                                                         \
    }
BSR_DETAIL_VECTOR_OPS(__m128i, u32x4, "x", BSR_DETAIL_ALWAYS_INLINE)
BSR_DETAIL_VECTOR_OPS(__m256i, u32x8, "x", __attribute__((always_inline, target("avx"))))
BSR_DETAIL_VECTOR_OPS(__m512i, u32x16, "v", __attribute__((always_inline, target("avx512f"))))
#undef BSR_DETAIL_VECTOR_OPS

template <typename Lane>
BSR_DETAIL_ALWAYS_INLINE inline void load(Lane& v, const std::uint32_t* lanes) {
    std::memcpy(&v, lanes, sizeof v);
}
template <typename Lane>
BSR_DETAIL_ALWAYS_INLINE inline void store(std::uint32_t* lanes, const Lane& v) {
    std::memcpy(lanes, &v, sizeof v);
}

}  // namespace detail
}  // namespace bsr

#define BSR_DETAIL_STRING(x) #x
#define BSR_DETAIL_PRAGMA(x) _Pragma(BSR_DETAIL_STRING(x))
// Every target has SSE2; "sse2," also keeps an empty target string valid.
#define BSR_DETAIL_TARGET(isa) __attribute__((target("sse2," isa)))
#define BSR_DETAIL_STEP_FUNCTION(isa) __attribute__((target("sse2," isa), always_inline)) inline

// A row compiled from the function that follows, from the origin given.
#define BSR_METHOD_FROM(origin_, name, isa, Lane, param)                                        \
    static_assert(::bsr::detail::named_for<sizeof(Lane)>(#name),                                         \
                  "BSR_METHOD(" #name ", ...): the row's name must begin with the domain of its " \
                  "lane type (gpr_ uint32_t, sse_ __m128i, avx2_ __m256i, avx512_ __m512i)");      \
    BSR_DETAIL_STEP_FUNCTION(isa) Lane bsr_method_##name##_function(Lane param);                 \
    namespace bsr_method_##name {                                                                 \
    using lane = Lane;                                                                            \
    using traits = ::bsr::detail::Traits<sizeof(lane)>;                                           \
    constexpr unsigned chains = ::bsr::detail::chains_for(sizeof(lane), isa);                     \
    BSR_DETAIL_STEP_FUNCTION(isa) lane method(lane x) { return bsr_method_##name##_function(x); } \
    /* One step: the result kept whole, added, and the sum kept whole. */                         \
    BSR_DETAIL_STEP_FUNCTION(isa) void step(lane& x) {                                         \
        lane t = method(x);                                                                       \
        ::bsr::detail::keep(t);                                                                   \
        ::bsr::detail::add_into(x, t);                                                            \
        ::bsr::detail::keep(x);                                                                   \
    }                                                                                             \
    BSR_DETAIL_TARGET(isa) std::uint32_t latency() {                                           \
        lane x;                                                                                   \
        ::bsr::detail::chain_start(x);                                                            \
        for (std::uint32_t i = 0; i < ::bsr::detail::iterations; ++i) {                           \
            BSR_DETAIL_PRAGMA(GCC unroll 200)                                                     \
            for (std::uint32_t s = 0; s < ::bsr::detail::steps_per_iteration; ++s) step(x);      \
        }                                                                                         \
        return ::bsr::detail::iterations * ::bsr::detail::steps_per_iteration;                    \
    }                                                                                             \
    BSR_DETAIL_TARGET(isa) std::uint32_t throughput() {                                        \
        lane x[chains];                                                                   \
        BSR_DETAIL_PRAGMA(GCC unroll 16)                                                          \
        for (lane& chain : x) ::bsr::detail::chain_start(chain);                                  \
        for (std::uint32_t i = 0; i < ::bsr::detail::throughput_iterations; ++i) {                \
            BSR_DETAIL_PRAGMA(GCC unroll 20)                                                      \
            for (std::uint32_t r = 0; r < ::bsr::detail::rounds_per_iteration; ++r) {             \
                BSR_DETAIL_PRAGMA(GCC unroll 16)                                                  \
                for (lane& chain : x) step(chain);                                                \
            }                                                                                     \
        }                                                                                         \
        return ::bsr::detail::iterations * ::bsr::detail::steps_per_iteration * chains;   \
    }                                                                                             \
    BSR_DETAIL_TARGET(isa) void step_once(std::uint32_t* xs, std::uint32_t* ts) {              \
        lane x;                                                                                   \
        ::bsr::detail::load(x, xs);                                                               \
        const lane t = method(x);                                                                 \
        ::bsr::detail::add_into(x, t);                                                            \
        ::bsr::detail::store(xs, x);                                                              \
        ::bsr::detail::store(ts, t);                                                              \
    }                                                                                             \
    BSR_DETAIL_TARGET(isa) void scan(std::uint32_t first, std::uint64_t iterations,            \
                                        std::uint32_t expected, std::uint32_t* equal) {           \
        constexpr unsigned copies = traits::scan_copies, width = traits::width;                   \
        lane inputs[copies], counts[copies];                                                      \
        BSR_DETAIL_PRAGMA(GCC unroll 8)                                                           \
        for (unsigned c = 0; c < copies; ++c) {                                                   \
            ::bsr::detail::inputs_from(inputs[c], first + c * width);                             \
            ::bsr::detail::splat(counts[c], 0);                                                   \
        }                                                                                         \
        lane advance;                                                                             \
        ::bsr::detail::splat(advance, copies * width);                                            \
        for (std::uint64_t i = 0; i < iterations; ++i) {                                          \
            BSR_DETAIL_PRAGMA(GCC unroll 8)                                                       \
            for (unsigned c = 0; c < copies; ++c) {                                               \
                ::bsr::detail::count_equal(counts[c], method(inputs[c]), expected);               \
                ::bsr::detail::add_into(inputs[c], advance);                                      \
            }                                                                                     \
        }                                                                                         \
        std::uint32_t total[width] = {};                                                          \
        for (unsigned c = 0; c < copies; ++c) {                                                   \
            std::uint32_t lanes[width];                                                           \
            ::bsr::detail::store(lanes, counts[c]);                                               \
            for (unsigned l = 0; l < width; ++l) total[l] += lanes[l];                            \
        }                                                                                         \
        for (unsigned l = 0; l < width; ++l) equal[l] += total[l];                                \
    }                                                                                             \
    const ::bsr::Registration registration{{#name, isa, origin_, traits::width,                \
                                            chains, traits::scan_copies * traits::width,  \
                                            latency, throughput, step_once, scan}};               \
    }                                                                                             \
    /* The definition takes the declaration's attributes (repeating them  */  \
    /* would crash GCC 12 on a target string with a trailing comma). */          \
    inline Lane bsr_method_##name##_function(Lane param)

#define BSR_METHOD(name, isa, Lane, param) \
    BSR_METHOD_FROM(::bsr::MethodOrigin::user, name, isa, Lane, param)

#endif
