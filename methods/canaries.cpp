// The exactness checker's compiled canaries: for every bank of banks.def
// and every lane width its rows may scan, the shape of the array loop that
// BSR_METHOD makes of a method of that lane type and encoding (its chains
// follow from them), built by that very mechanism. Each is a whole bit
// scan right for every nonzero input, plus 1 where the input equals
// canary_input; the checker runs the canary of each shape it is about to
// use and does not trust a check where one is not found wrong at exactly
// its input. Its scan is worked out lane by lane, the same code at every
// width: it only has to be right, the shape around it is what is proved.
// Never timed: their chains need not be unrolled (see method.h).
#define BSR_DETAIL_CHAIN_UNROLL 1
#include <bsr/method.h>

#include <bit>
#include <cstring>

#include "bsr/lane_widths.h"
#include "kernels/checker.h"

namespace {

template <unsigned bits>
struct Element;
template <>
struct Element<8> { using type = std::uint8_t; };
template <>
struct Element<16> { using type = std::uint16_t; };
template <>
struct Element<32> { using type = std::uint32_t; };
template <>
struct Element<64> { using type = std::uint64_t; };

// Each lane of `bytes` replaced by its bit scan, one more where it is the
// canary's input (canary_input's low `bits`).
template <unsigned bits>
__attribute__((always_inline)) inline void scan_lanes(unsigned char* lanes, std::size_t bytes) {
    using T = typename Element<bits>::type;
    T canary;
    std::memcpy(&canary, canary_input, sizeof canary);
    for (std::size_t at = 0; at < bytes; at += sizeof(T)) {
        T lane;
        std::memcpy(&lane, lanes + at, sizeof lane);
        lane = static_cast<T>(std::bit_width(lane) - 1 + (lane == canary ? 1 : 0));
        std::memcpy(lanes + at, &lane, sizeof lane);
    }
}

}  // namespace

// A bank's lane type and the target that makes BSR_METHOD choose its
// encoding: none for legacy SSE, AVX for VEX, AVX-512 for EVEX.
#define BSR_CANARY_LANE_32 std::uint32_t
#define BSR_CANARY_LANE_64 std::uint64_t
#define BSR_CANARY_LANE_128 __m128i
#define BSR_CANARY_LANE_256 __m256i
#define BSR_CANARY_LANE_512 __m512i
#define BSR_CANARY_TARGET_GPR_32 ""
#define BSR_CANARY_TARGET_GPR_64 ""
#define BSR_CANARY_TARGET_LEGACY_128 ""
#define BSR_CANARY_TARGET_VEX_128 "avx"
#define BSR_CANARY_TARGET_VEX_256 "avx"
#define BSR_CANARY_TARGET_EVEX_128 "avx512f,avx512vl"
#define BSR_CANARY_TARGET_EVEX_256 "avx512f,avx512vl"
#define BSR_CANARY_TARGET_EVEX_512 "avx512f"

// The canary of one bank and lane width; its name follows the naming rule
// of its lane type (canary_<bank>_<bits>_cpp, with _pbsrb ... for vectors).
#define BSR_CANARY_SUFFIX_8 _pbsrb
#define BSR_CANARY_SUFFIX_16 _pbsrw
#define BSR_CANARY_SUFFIX_32 _pbsrd
#define BSR_CANARY_SUFFIX_64 _pbsrq
#define BSR_CANARY_JOIN_(a, b, c, d) a##b##c##d
#define BSR_CANARY_JOIN(a, b, c, d) BSR_CANARY_JOIN_(a, b, c, d)
#define BSR_CANARY(bank, domain, bits, encoding, lane_bits)                                                 \
    BSR_CANARY_NAMED(BSR_CANARY_JOIN(domain, _canary_##bank, BSR_CANARY_SUFFIX_##lane_bits, _cpp),          \
                     BSR_CANARY_TARGET_##encoding##_##bits, BSR_CANARY_LANE_##bits, lane_bits)
#define BSR_CANARY_NAMED(name, target, Lane, lane_bits)                                                     \
    BSR_METHOD_FROM((::bsr::Declared{::bsr::MethodOrigin::canary, nullptr, nullptr, nullptr, false}),        \
                    name, target, Lane, lane_bits, x) {                                                     \
        alignas(64) unsigned char lanes[sizeof x];                                                         \
        std::memcpy(lanes, &x, sizeof x);                                                                  \
        scan_lanes<lane_bits>(lanes, sizeof x);                                                            \
        std::memcpy(&x, lanes, sizeof x);                                                                  \
        return x;                                                                                           \
    }

// One canary for each lane width of a bank's lanes column (at most four).
#define BSR_CANARY_EACH_1(b, d, n, e, x, ...) BSR_CANARY(b, d, n, e, x) __VA_OPT__(BSR_CANARY_EACH_2(b, d, n, e, __VA_ARGS__))
#define BSR_CANARY_EACH_2(b, d, n, e, x, ...) BSR_CANARY(b, d, n, e, x) __VA_OPT__(BSR_CANARY_EACH_3(b, d, n, e, __VA_ARGS__))
#define BSR_CANARY_EACH_3(b, d, n, e, x, ...) BSR_CANARY(b, d, n, e, x) __VA_OPT__(BSR_CANARY_EACH_4(b, d, n, e, __VA_ARGS__))
#define BSR_CANARY_EACH_4(b, d, n, e, x) BSR_CANARY(b, d, n, e, x)
#define BSR_UNPAREN(...) __VA_ARGS__
#define BSR_CANARY_EACH(b, d, n, e, ...) BSR_CANARY_EACH_1(b, d, n, e, __VA_ARGS__)
#define BANK(name, domain, bits, encoding, needs, saves, lanes) \
    BSR_CANARY_EACH(name, domain, bits, encoding, BSR_UNPAREN lanes)
#include "kernels/banks.def"
#undef BANK
