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

using Model = std::function<std::uint32_t(std::uint32_t)>;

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

constexpr std::uint32_t minus(std::uint32_t n) { return 0U - n; }

// What every row gives for 0; nullopt: it varies.
const std::map<std::string, std::optional<std::uint32_t>>& zeros() {
    static const std::map<std::string, std::optional<std::uint32_t>> table{
        {"gpr_bsr", std::nullopt},
        {"sse_insext_pbsrd", 0},  // BSR S, S keeps the 0 that PEXTRD put there
        {"sse_cvtdq2ps_pbsrd_nocare", minus(127)},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", 1},  // -127 AND 31
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", minus(127)},
        {"sse_cvtdq2ps_pbsrd_roundcare", minus(127)},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", minus(127)},
        {"sse_cvtdq2pd_pbsrd_nocare", minus(1023)},
        {"gpr_lzcnt", 63},  // 32 XOR 31
        {"sse_cvtdq2ps_pbsrd_clampcare", minus(127)},
        {"sse_pshufb_pbsrd", 0},
        {"sse_simde_pbsrd", minus(1)},
        {"avx512_vplzcntd_pbsrd", minus(1)},
        {"avx512_vcvtudq2ps_pbsrd_rz", minus(127)},
        {"avx2_cvtdq2ps_pbsrd_clampcare", minus(127)},
        {"avx2_cvtdq2ps_pbsrd_bothcare", minus(127)},
        {"avx2_pshufb_pbsrd", 0},
        {"avx2_vplzcntd_pbsrd", minus(1)},
        {"sse_vplzcntd_pbsrd", minus(1)},
    };
    return table;
}

// The row whose expectations a row shares: its hand-written twin for a
// row of bitscan.h.
std::string declared_as(const Row& row) {
    const std::string name = row.name;
    if (row.origin == MethodOrigin::bitscan_h && name.ends_with("_cpp")) return name.substr(0, name.size() - 4);
    return name;
}

}  // namespace

std::uint32_t bit_scan(std::uint32_t x) { return static_cast<std::uint32_t>(std::bit_width(x)) - 1; }

std::uint32_t expected_result(const Row& row, std::uint32_t x) {
    const auto found = models().find(declared_as(row));
    return found == models().end() ? bit_scan(x) : found->second(x);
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
