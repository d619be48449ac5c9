#include "deviations.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// Biased exponent of the float of x read as a signed integer, less the
// bias; the sign lands in bit 8 (+256), as a logical shift by 23 leaves it.
std::uint32_t float_exponent(std::uint32_t x) {
    const float f = static_cast<float>(static_cast<std::int32_t>(x));
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits >> 23) - 127;
}

// The same off the double: exact for every 32-bit integer; the sign lands
// in bit 11 (+2048).
std::uint32_t double_exponent(std::uint32_t x) {
    const double d = static_cast<std::int32_t>(x);
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<std::uint32_t>(bits >> 52) - 1023;
}

// The same off the double of x read as an unsigned 64-bit integer,
// rounded to nearest as the conversion's default.
std::int64_t double_exponent_64(std::uint64_t x) {
    const double d = static_cast<double>(x);
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<std::int64_t>(bits >> 52) - 1023;
}

using Model = std::function<std::uint32_t(std::uint32_t)>;
using WideModel = std::function<std::int64_t(std::uint64_t)>;

// Rows of 64-bit lanes whose nonzero results are not always the bit scan.
const std::map<std::string, WideModel>& wide_models() {
    static const std::map<std::string, WideModel> table{
        {"avx512_vcvtuqq2pd_pbsrq_nocare", double_exponent_64},
    };
    return table;
}

// Rows whose nonzero results are not always the bit scan.
const std::map<std::string, Model>& models() {
    static const Model nocare = float_exponent;
    static const Model msbcare = [](std::uint32_t x) { return x >> 31 ? 31 : float_exponent(x); };
    static const std::map<std::string, Model> table{
        {"sse_cvtdq2ps_pbsrd_nocare", nocare},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", msbcare},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", msbcare},
        {"sse_cvtdq2ps_pbsrd_roundcare", [](std::uint32_t x) { return float_exponent(x & ~(x >> 1)); }},
        {"sse_cvtdq2pd_pbsrd_nocare", double_exponent},
    };
    return table;
}

// What every row gives for 0; nullopt: it varies.
const std::map<std::string, std::optional<std::int64_t>>& zeros() {
    static const std::map<std::string, std::optional<std::int64_t>> table{
        {"gpr_bsr", std::nullopt},
        {"loop_", -1},
        {"dispatch_", -1},  // bsr::highest_bits: -1 on every processor, whatever its pick gives  // every compiler's loop: bit_width(0) - 1, 63 - countl_zero(0)
        {"sse_insext_pbsrd", 0},  // BSR S, S keeps the 0 that PEXTRD put there, which no manual promises
        {"sse_cvtdq2ps_pbsrd_nocare", -127},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", 1},  // -127 AND 31
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", -127},
        {"sse_cvtdq2ps_pbsrd_roundcare", -127},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", -127},
        {"sse_cvtdq2pd_pbsrd_nocare", -1023},
        {"gpr_lzcnt", 63},  // 32 XOR 31
        {"sse_cvtdq2ps_pbsrd_clampcare", -127},
        {"sse_pshufb_pbsrd", 0},
        {"sse_simde_pbsrd", -1},
        {"avx512_vplzcntd_pbsrd", -1},
        {"avx512_vcvtudq2ps_pbsrd_rz", -127},
        {"avx2_cvtdq2ps_pbsrd_clampcare", -127},
        {"avx2_cvtdq2ps_pbsrd_bothcare", -127},
        {"avx2_pshufb_pbsrd", 0},
        {"avx2_vplzcntd_pbsrd", -1},
        {"sse_vplzcntd_pbsrd", -1},
        {"gpr64_bsr", std::nullopt},
        {"gpr64_lzcnt", 127},  // 64 XOR 63
        {"avx512_vplzcntq_pbsrq", -1},
        {"avx2_vplzcntq_pbsrq", -1},
        {"sse_vplzcntq_pbsrq", -1},
        {"avx512_vcvtuqq2pd_pbsrq_nocare", -1023},
        {"avx512_vcvtuqq2pd_pbsrq_rz", -1023},
        {"avx512_vcvtuqq2pd_pbsrq_roundcare", -1023},
        {"avx2_vcvtuqq2pd_pbsrq_roundcare", -1023},
        {"avx512_vcvtqq2pd_pbsrq_bothcare", -1023},
        {"sse_cvtdq2ps_pbsrq_clampcare_sse41", -95},  // -127 + 32, the upper half's
        {"sse_cvtdq2ps_pbsrq_clampcare_sse2", -95},
        {"avx2_cvtdq2ps_pbsrq_clampcare", -95},
        {"sse_pshufb_pbsrq", 0},
        {"avx2_pshufb_pbsrq", 0},
        {"avx2_magic_pbsrq", -1023},  // 0.0 has exponent 0
        {"avx2_insext_pbsrq_cpp", 127},  // compiled only: 64 XOR 63
        {"sse_cvtdq2ps_pbsrw", -127},
        {"avx2_cvtdq2ps_pbsrw", -127},
        {"sse_pshufb_pbsrb", 0},
        {"avx2_pshufb_pbsrb", 0},
        {"sse_gfni_pbsrb", 0},
        {"avx2_gfni_pbsrb", 0},
        {"avx512_pshufb_pbsrb", 0},
        {"avx512_gfni_pbsrb", 0},
        {"avx512_gfni_vpopcntb_pbsrb", -1},  // 7 - 8: all 8 bits lie below no set bit
        {"avx2_gfni_vpopcntb_pbsrb", -1},
        {"sse_gfni_vpopcntb_pbsrb", -1},
        {"avx512_vplzcntd_pbsrb_cpp", -1},  // compiled only: 31 - 32, truncated to a byte
        {"sse_pshufb_signed_pbsrb", -1},  // -1 from both tables
        {"avx2_pshufb_signed_pbsrb", -1},
        {"avx512_pshufb_signed_pbsrb", -1},
        {"avx512_vplzcntd_pbsrw", -1},
        {"avx2_vplzcntd_pbsrw", -1},
        {"sse_vplzcntd_pbsrw", -1},
        {"sse_pshufb_pbsrw", 0},
        {"avx2_pshufb_pbsrw", 0},
        {"avx512_pshufb_pbsrw", 0},
    };
    return table;
}

// The row whose expectations a row shares: its hand-written twin for a
// row of bitscan.h.
std::string declared_as(const Row& row) {
    if (row.twin != nullptr) return row.twin;
    if (row.origin == MethodOrigin::compiler) return "loop_";
    if (row.origin == MethodOrigin::dispatcher) return "dispatch_";
    return row.name;
}

}  // namespace

std::uint32_t bit_scan(std::uint64_t x) { return static_cast<std::uint32_t>(std::bit_width(x)) - 1; }

std::int64_t expected_result(const Row& row, std::uint64_t x) {
    if (row.lane_bits == 64) {
        const auto found = wide_models().find(declared_as(row));
        return found == wide_models().end() ? std::int64_t{bit_scan(x)} : found->second(x);
    }
    if (row.lane_bits < 32) return bit_scan(x);  // no deviations among them
    const auto lane = static_cast<std::uint32_t>(x);
    const auto found = models().find(declared_as(row));
    return static_cast<std::int32_t>(found == models().end() ? bit_scan(lane) : found->second(lane));
}

ZeroGives expected_zero(const Row& row) {
    const auto found = zeros().find(declared_as(row));
    if (found == zeros().end()) {
        ADD_FAILURE() << row.name << ": what it gives for 0 is not declared";
        return {ZeroGives::What::undefined};
    }
    if (found->second) return {ZeroGives::What::value, *found->second};
    return {row.origin == MethodOrigin::hand_written ? ZeroGives::What::varies : ZeroGives::What::undefined};
}
