// Your own bit scan as a row of bsr_latency_stats and bsr_exactness.
//
//   #include <bsr/method.h>
//
//   BSR_METHOD(avx2_mine_pbsrd, "avx2", __m256i, 32, x) {
//       // return the index of the highest set bit of each 32-bit lane of x
//   }
//
// The arguments: the row's name, which begins with the domain of its lane
// type (gpr_ for uint32_t, gpr64_ for uint64_t, sse_ for __m128i, avx2_
// for __m256i, avx512_ for __m512i) and, for a vector, holds the width of
// the lanes it scans as a word of its own: _pbsrb (8 bits), _pbsrw (16),
// _pbsrd (32) or _pbsrq (64), as in avx2_mine_pbsrq or sse_mine_pbsrd_fast;
// a GCC target string ("" for baseline x86-64, "ssse3", "sse4.1",
// "lzcnt", "avx2", "avx512f,avx512cd,avx512vl", ...); the lane type; the
// width of the lanes it scans (8, 16, 32 or 64; a scalar's own: 32 for
// uint32_t, 64 for uint64_t), which its name must say; the parameter's
// name. The body follows as a function body. Build it into every tool with
//
//   cmake -S . -B build -DBSR_EXTRA_METHODS="mine.cpp;more.cpp"
//
// From the one function the tools make, all compiled for the target:
//   - the latency chain: 1000 x 200 dependent steps X += f(X) from
//     chain_start, each result kept whole in a register before it is
//     added, and X kept after it, so that no step folds into the next;
//   - the throughput chains: K independent chains of the same steps;
//   - one step, and the loop over an array, out[i] = f(in[i]), K a turn,
//     which the exactness checker runs and then compares each result
//     with its own hand-written code.
// The row runs only where the processor and the operating system have
// every extension the target names; the rest of the tool stays baseline
// x86-64. Its latency chain is a C function of the row's name, so two
// rows of one name (yours and a tool's, or two of yours) do not link.
#ifndef BSR_METHOD_H
#define BSR_METHOD_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "lane_widths.h"
#include "loop_counts.h"
#include "origin.h"

namespace bsr {

// What a row's declaration says of it beyond its code.
struct Declared {
    MethodOrigin origin;
    const char* method;    // the method it is one way of writing; null: its own name
    const char* twin;      // the hand-written row it follows, if any
    const char* function;  // the function of bsr/bitscan.h it calls, else null
    bool zero_undefined;   // no manual promises what it gives for 0 (BSR's)
};

// What the tools need of a compiled row; BSR_METHOD fills it in.
struct MethodEntry {
    const char* name;
    const char* target;  // the GCC target string, as given
    Declared declared;
    unsigned width;   // 32-bit lanes of the lane type
    unsigned lane_bits;  // of the lanes it scans: 8, 16, 32 or 64
    unsigned chains;  // of the throughput kernel and of the array loop
    std::uint32_t (*latency)();
    std::uint32_t (*throughput)();
    void (*step_once)(std::uint32_t* x, std::uint32_t* t);
    void (*array)(const void* in, void* out, std::size_t count);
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

// Per lane type, by its size: the domain its rows' names begin with and
// its 32-bit lanes.
template <std::size_t bytes>
struct Traits;
template <>
struct Traits<4> {
    static constexpr std::string_view domain = "gpr_";
    static constexpr unsigned width = 1;
};
template <>
struct Traits<8> {
    static constexpr std::string_view domain = "gpr64_";
    static constexpr unsigned width = 2;
};
template <>
struct Traits<16> {
    static constexpr std::string_view domain = "sse_";
    static constexpr unsigned width = 4;
};
template <>
struct Traits<32> {
    static constexpr std::string_view domain = "avx2_";
    static constexpr unsigned width = 8;
};
template <>
struct Traits<64> {
    static constexpr std::string_view domain = "avx512_";
    static constexpr unsigned width = 16;
};

// The chains of the throughput kernel and the array loop: a vector method
// built for AVX-512 has 32 registers to put them in, twice as many as
// without (as many as stay in registers beside a step's constants and
// temporaries).
constexpr unsigned chains_for(std::size_t bytes, std::string_view target) {
    if (bytes <= 8) return 6;
    return bytes == 64 || target.find("avx512") != std::string_view::npos ? 8 : 4;
}

template <std::size_t bytes>
constexpr bool named_for(std::string_view name) {
    return name.substr(0, Traits<bytes>::domain.size()) == Traits<bytes>::domain;
}

// The naming rule of a row's lanes: a vector row's name holds _pbsrb,
// _pbsrw, _pbsrd or _pbsrq as a word of its own (followed by the end or an
// underscore), and the width it says; a scalar's name need say none. 0
// where a vector's name says none.
constexpr unsigned lane_bits_named(std::string_view name, std::size_t bytes) {
    if (bytes <= 8) return static_cast<unsigned>(8 * bytes);
    for (unsigned bits : lane_widths) {
        const std::string_view mark = lane_width_suffix(bits);
        for (std::size_t at = name.find(mark); at != std::string_view::npos; at = name.find(mark, at + 1)) {
            const std::size_t end = at + mark.size();
            if (at > 0 && name[at - 1] == '_' && (end == name.size() || name[end] == '_')) return bits;
        }
    }
    return 0;
}

// chain_start of the hand-written kernels: every lane i starts at lane
// i % 4 of it.
inline constexpr std::uint32_t start_lanes[4] = {2, 5, 9, 11};

// The few lane operations that the chains need besides the method, always
// inlined into the target's code, each needing no more than its width:
// keeping a value whole in a register (an empty asm the compiler cannot
// see through), adding lanes, loading and storing.
#define BSR_DETAIL_ALWAYS_INLINE __attribute__((always_inline))

// The feedback addition adds lanes of the row's width: a tag of it.
template <unsigned bits>
struct Lanes {};

BSR_DETAIL_ALWAYS_INLINE inline void keep(std::uint32_t& v) { __asm__ volatile("" : "+r"(v)); }
BSR_DETAIL_ALWAYS_INLINE inline void add_into(std::uint32_t& x, const std::uint32_t& t, Lanes<32>) { x += t; }
BSR_DETAIL_ALWAYS_INLINE inline void chain_start(std::uint32_t& v) { v = start_lanes[0]; }
// A 64-bit value starts from the first two 32-bit lanes, low first, as
// the hand-written kernels load it.
BSR_DETAIL_ALWAYS_INLINE inline void keep(std::uint64_t& v) { __asm__ volatile("" : "+r"(v)); }
BSR_DETAIL_ALWAYS_INLINE inline void add_into(std::uint64_t& x, const std::uint64_t& t, Lanes<64>) { x += t; }
BSR_DETAIL_ALWAYS_INLINE inline void chain_start(std::uint64_t& v) {
    v = start_lanes[0] | std::uint64_t{start_lanes[1]} << 32;
}

#define BSR_DETAIL_ADD_LANES(Lane, bits, Element, attributes)                                   \
    attributes inline void add_into(Lane& x, const Lane& t, Lanes<bits>) {                      \
        typedef Element Vec __attribute__((vector_size(sizeof(Lane))));                         \
        x = (Lane)((Vec)x + (Vec)t);                                                            \
    }
#define BSR_DETAIL_VECTOR_OPS(Lane, Vec, constraint, attributes)                                 \
    attributes inline void keep(Lane& v) { __asm__ volatile("" : "+" constraint(v)); }           \
    BSR_DETAIL_ADD_LANES(Lane, 8, std::uint8_t, attributes)                                      \
    BSR_DETAIL_ADD_LANES(Lane, 16, std::uint16_t, attributes)                                    \
    BSR_DETAIL_ADD_LANES(Lane, 32, std::uint32_t, attributes)                                    \
    BSR_DETAIL_ADD_LANES(Lane, 64, std::uint64_t, attributes)                                    \
    attributes inline void chain_start(Lane& v) {                                                \
        Vec lanes{};                                                                             \
        for (unsigned i = 0; i < sizeof(Vec) / 4; ++i) lanes[i] = start_lanes[i % 4];            \
        v = (Lane)lanes;                                                                         \
    }
BSR_DETAIL_VECTOR_OPS(__m128i, u32x4, "x", BSR_DETAIL_ALWAYS_INLINE)
BSR_DETAIL_VECTOR_OPS(__m256i, u32x8, "x", __attribute__((always_inline, target("avx"))))
BSR_DETAIL_VECTOR_OPS(__m512i, u32x16, "v", __attribute__((always_inline, target("avx512f"))))
#undef BSR_DETAIL_VECTOR_OPS
#undef BSR_DETAIL_ADD_LANES

template <typename Lane>
BSR_DETAIL_ALWAYS_INLINE inline void load(Lane& v, const void* lanes) {
    std::memcpy(&v, lanes, sizeof v);
}
template <typename Lane>
BSR_DETAIL_ALWAYS_INLINE inline void store(void* lanes, const Lane& v) {
    std::memcpy(lanes, &v, sizeof v);
}

}  // namespace detail
}  // namespace bsr

// The steps a turn that the latency and throughput chains unroll. A file
// of rows that are only ever checked, never timed (the checker's canaries),
// defines it as 1 before it includes this header: their chains need not
// run fast, and unrolled they take a minute to compile.
#ifndef BSR_DETAIL_CHAIN_UNROLL
#define BSR_DETAIL_CHAIN_UNROLL 20
#endif

#define BSR_DETAIL_STRING(x) #x
#define BSR_DETAIL_PRAGMA(x) _Pragma(BSR_DETAIL_STRING(x))
// Every target has SSE2; "sse2," also keeps an empty target string valid.
#define BSR_DETAIL_TARGET(isa) __attribute__((target("sse2," isa)))
#define BSR_DETAIL_STEP_FUNCTION(isa) __attribute__((target("sse2," isa), always_inline)) inline

// A row compiled from the function that follows, declared as
// `declared_` says (a parenthesized ::bsr::Declared).
#define BSR_METHOD_FROM(declared_, name, isa, Lane, lane_bits_, param)                                   \
    static_assert(::bsr::detail::named_for<sizeof(Lane)>(#name),                                         \
                  "BSR_METHOD(" #name ", ...): the row's name must begin with the domain of its " \
                  "lane type (gpr_ uint32_t, gpr64_ uint64_t, sse_ __m128i, avx2_ __m256i, "       \
                  "avx512_ __m512i)");                                                               \
    static_assert(::bsr::detail::lane_bits_named(#name, sizeof(Lane)) != 0,                            \
                  "BSR_METHOD(" #name ", ...): a vector row's name must say the width of the lanes " \
                  "it scans: _pbsrb, _pbsrw, _pbsrd or _pbsrq");                                      \
    static_assert(::bsr::detail::lane_bits_named(#name, sizeof(Lane)) == (lane_bits_),                 \
                  "BSR_METHOD(" #name ", ...): the lane width given is not the one its name says");  \
    BSR_DETAIL_STEP_FUNCTION(isa) Lane bsr_method_##name##_function(Lane param);                 \
    namespace bsr_method_##name {                                                                 \
    using lane = Lane;                                                                            \
    using traits = ::bsr::detail::Traits<sizeof(lane)>;                                           \
    constexpr unsigned chains = ::bsr::detail::chains_for(sizeof(lane), isa);                     \
    constexpr ::bsr::detail::Lanes<(lane_bits_)> lanes{};                                         \
    BSR_DETAIL_STEP_FUNCTION(isa) lane method(lane x) { return bsr_method_##name##_function(x); } \
    /* One step: the result kept whole, added, and the sum kept whole. */                         \
    BSR_DETAIL_STEP_FUNCTION(isa) void step(lane& x) {                                         \
        lane t = method(x);                                                                       \
        ::bsr::detail::keep(t);                                                                   \
        ::bsr::detail::add_into(x, t, lanes);                                                     \
        ::bsr::detail::keep(x);                                                                   \
    }                                                                                             \
    /* The latency chain, a C function of the row's name: a second row of */                    \
    /* the name, hand-written or compiled, is a second definition of it. */                       \
    extern "C" BSR_DETAIL_TARGET(isa) std::uint32_t name() {                                      \
        lane x;                                                                                   \
        ::bsr::detail::chain_start(x);                                                            \
        /* 20 steps a turn: the loop's count and branch run beside the chain, */                 \
        /* not in it; unrolled further it only takes longer to compile. */                        \
        for (std::uint32_t i = 0; i < ::bsr::detail::iterations; ++i) {                           \
            BSR_DETAIL_PRAGMA(GCC unroll BSR_DETAIL_CHAIN_UNROLL)                                 \
            for (std::uint32_t s = 0; s < ::bsr::detail::steps_per_iteration; ++s) step(x);      \
        }                                                                                         \
        return ::bsr::detail::iterations * ::bsr::detail::steps_per_iteration;                    \
    }                                                                                             \
    BSR_DETAIL_TARGET(isa) std::uint32_t throughput() {                                        \
        lane x[chains];                                                                   \
        BSR_DETAIL_PRAGMA(GCC unroll 16)                                                          \
        for (lane& chain : x) ::bsr::detail::chain_start(chain);                                  \
        for (std::uint32_t i = 0; i < ::bsr::detail::throughput_iterations; ++i) {                \
            BSR_DETAIL_PRAGMA(GCC unroll BSR_DETAIL_CHAIN_UNROLL)                                 \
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
        ::bsr::detail::add_into(x, t, lanes);                                                     \
        ::bsr::detail::store(xs, x);                                                              \
        ::bsr::detail::store(ts, t);                                                              \
    }                                                                                             \
    /* out[i] = f(in[i]), `chains` a turn, then one at a time. */                                 \
    BSR_DETAIL_TARGET(isa) void array(const void* in, void* out, std::size_t count) {            \
        const auto* from = static_cast<const unsigned char*>(in);                                \
        auto* to = static_cast<unsigned char*>(out);                                             \
        std::size_t i = 0;                                                                       \
        for (; i + chains <= count; i += chains) {                                               \
            BSR_DETAIL_PRAGMA(GCC unroll 16)                                                      \
            for (unsigned c = 0; c < chains; ++c) {                                              \
                lane x;                                                                           \
                ::bsr::detail::load(x, from + (i + c) * sizeof(lane));                            \
                ::bsr::detail::store(to + (i + c) * sizeof(lane), method(x));                     \
            }                                                                                     \
        }                                                                                         \
        for (; i < count; ++i) {                                                                 \
            lane x;                                                                               \
            ::bsr::detail::load(x, from + i * sizeof(lane));                                      \
            ::bsr::detail::store(to + i * sizeof(lane), method(x));                               \
        }                                                                                         \
    }                                                                                             \
    const ::bsr::Registration registration{                                                      \
        {#name, isa, declared_, traits::width, (lane_bits_), chains, name, throughput, step_once, array}}; \
    }                                                                                             \
    /* The definition takes the declaration's attributes (repeating them  */  \
    /* would crash GCC 12 on a target string with a trailing comma). */          \
    inline Lane bsr_method_##name##_function(Lane param)

#define BSR_METHOD(name, isa, Lane, lane_bits, param)                                                      \
    BSR_METHOD_FROM((::bsr::Declared{::bsr::MethodOrigin::user, nullptr, nullptr, nullptr, false}), name, isa, \
                    Lane, lane_bits, param)

#endif
