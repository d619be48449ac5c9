#include "methods.h"

#include <array>

namespace {

#define SCALAR(row) Method{#row, 1, 8, scan_##row, step_once_##row}
#define VECTOR(row) Method{#row, 4, 8, scan_##row, step_once_##row}
#define WIDE(row) Method{#row, 16, 48, scan_##row, step_once_##row}
constexpr std::array all{
    SCALAR(gpr_bsr),
    VECTOR(sse_insext_pbsrd),
    VECTOR(sse_cvtdq2ps_pbsrd_nocare),
    VECTOR(sse_cvtdq2ps_pbsrd_msbcare_sse2),
    VECTOR(sse_cvtdq2ps_pbsrd_msbcare_sse41),
    VECTOR(sse_cvtdq2ps_pbsrd_roundcare),
    VECTOR(sse_cvtdq2ps_pbsrd_bothcare_sse41),
    VECTOR(sse_cvtdq2pd_pbsrd_nocare),
    SCALAR(gpr_lzcnt),
    VECTOR(sse_cvtdq2ps_pbsrd_clampcare),
    VECTOR(sse_pshufb_pbsrd),
#if BSR_HAVE_SIMDE
    VECTOR(sse_simde_pbsrd),
#else
    Method{"sse_simde_pbsrd", 4, 8, nullptr, nullptr},  // not built
#endif
    WIDE(avx512_vplzcntd_pbsrd),
    WIDE(avx512_vcvtudq2ps_pbsrd_rz),
};
#undef SCALAR
#undef VECTOR
#undef WIDE

}  // namespace

std::span<const Method> methods() { return all; }

const Method* find_method(const std::string& row) {
    for (const Method& m : all) {
        if (row == m.row) return &m;
    }
    return nullptr;
}
