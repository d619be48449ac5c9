// The library's code on AArch64, one level: Advanced SIMD (NEON), which
// every AArch64 processor has, counts the leading zeros of each 8-, 16-
// and 32-bit lane (CLZ), and the lane's width - 1 minus the count is the
// index; 0 counts the whole width and gives -1, with no correction.
// There is no CLZ of 64-bit lanes, so 64-bit elements go one at a time
// through the scalar CLZ, which counts 64 for 0 alike. The last elements
// short of a register go through the scalar CLZ too.
#include <arm_acle.h>
#include <arm_neon.h>

#include <cstdint>

#include "dispatch_target.h"

namespace bsr::dispatch_detail {
namespace {

// The scalar CLZ of 32 or 64 bits (ACLE's __clz, __clzll): defined for 0,
// which counts the width, unlike __builtin_clz.
inline int scalar_scan(std::uint32_t x) { return 31 - static_cast<int>(__clz(x)); }
inline std::int64_t scalar_scan(std::uint64_t x) { return 63 - static_cast<std::int64_t>(__clzll(x)); }

template <unsigned bits>
struct Lanes;
template <>
struct Lanes<8> : Element<8> {
    static void scan(const In* from, Out* to) {
        vst1q_s8(to, vsubq_s8(vdupq_n_s8(7), vreinterpretq_s8_u8(vclzq_u8(vld1q_u8(from)))));
    }
};
template <>
struct Lanes<16> : Element<16> {
    static void scan(const In* from, Out* to) {
        vst1q_s16(to, vsubq_s16(vdupq_n_s16(15), vreinterpretq_s16_u16(vclzq_u16(vld1q_u16(from)))));
    }
};
template <>
struct Lanes<32> : Element<32> {
    static void scan(const In* from, Out* to) {
        vst1q_s32(to, vsubq_s32(vdupq_n_s32(31), vreinterpretq_s32_u32(vclzq_u32(vld1q_u32(from)))));
    }
};

// Four registers a turn, then one at a time, then the scalar CLZ. Each
// register is loaded before its own results are stored: in place is safe.
template <unsigned bits>
void neon_scan(const void* in, void* out, std::size_t n) {
    using L = Lanes<bits>;
    const auto* from = static_cast<const typename L::In*>(in);
    auto* to = static_cast<typename L::Out*>(out);
    constexpr std::size_t per = 128 / bits;
    std::size_t i = 0;
    for (; i + 4 * per <= n; i += 4 * per) {
        for (std::size_t r = 0; r < 4; ++r) L::scan(from + i + r * per, to + i + r * per);
    }
    for (; i + per <= n; i += per) L::scan(from + i, to + i);
    for (; i < n; ++i) to[i] = static_cast<typename L::Out>(scalar_scan(std::uint32_t{from[i]}));
}

void clz_64(const void* in, void* out, std::size_t n) {
    const auto* from = static_cast<const std::uint64_t*>(in);
    auto* to = static_cast<std::int64_t*>(out);
    for (std::size_t i = 0; i < n; ++i) to[i] = scalar_scan(from[i]);
}

}  // namespace

std::size_t level_count() { return 1; }
const char* level_name(std::size_t) { return "AArch64"; }
const char* level_aliases(std::size_t) { return "arm64"; }
std::size_t machine_level() { return 0; }

Method method_at(unsigned lane_bits, std::size_t) {
    switch (lane_bits) {
        case 8: return {"aarch64_neon_clz_pbsrb", neon_scan<8>};
        case 16: return {"aarch64_neon_clz_pbsrw", neon_scan<16>};
        case 32: return {"aarch64_neon_clz_pbsrd", neon_scan<32>};
        default: return {"aarch64_clz_64", clz_64};
    }
}

}  // namespace bsr::dispatch_detail
