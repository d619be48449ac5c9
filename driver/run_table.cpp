#include "run_table.h"

#include <array>
#include <cstring>

#if BSR_HAVE_SIMDE
#include "simde_kernel.h"
#define SIMDE_KERNEL sse_simde_pbsrd
#define SIMDE_THROUGHPUT_KERNEL sse_simde_pbsrd_throughput
#else
#define SIMDE_KERNEL nullptr
#define SIMDE_THROUGHPUT_KERNEL nullptr
#endif

bool is_scalar_row(const Row& row) { return std::strncmp(row.name, "gpr_", 4) == 0; }

namespace {

constexpr std::size_t specified_rows = 15;

#define ROW(kernel, needs, lanes, computes) \
    Row{#kernel, kernel, Isa::needs, computes, kernel##_throughput, lanes}
constexpr std::array rows{
    ROW(gpr_nothing, base, 1, "ADD: the scalar feedback addition alone"),
    ROW(gpr_bsr, base, 1, "BSR, ADD"),
    ROW(sse_nothing, sse2, 4, "PADDD: the vector feedback addition alone"),
    ROW(sse_cvtdq2ps_only, sse2, 4, "CVTDQ2PS, PADDD"),
    ROW(sse_cvtps2dq_only, sse2, 4, "CVTPS2DQ, PADDD"),
    ROW(sse_cvtdq2ps_cvtps2dq, sse2, 4, "CVTDQ2PS, CVTPS2DQ, PADDD"),
    ROW(sse_cvtdq2pd_only, sse2, 2, "CVTDQ2PD, PADDD"),
    ROW(sse_insext_pbsrd, sse41, 4, "PEXTRD, BSR, PINSRD for each of 4 lanes, PADDD"),
    ROW(sse_insext_pbsrd_half, sse41, 2, "the same for lanes 0 and 1"),
    ROW(sse_cvtdq2ps_pbsrd_nocare, sse2, 4, "float exponent, no correction"),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse2, sse2, 4, "float exponent, bit 31 by POR and PAND"),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse41, sse41, 4, "float exponent, bit 31 by PBLENDVB"),
    ROW(sse_cvtdq2ps_pbsrd_roundcare, sse2, 4, "float exponent of X AND NOT (X >> 1)"),
    ROW(sse_cvtdq2ps_pbsrd_bothcare_sse41, sse41, 4, "roundcare, bit 31 by PBLENDVB"),
    ROW(sse_cvtdq2pd_pbsrd_nocare, sse2, 4, "double exponent, no correction"),
    ROW(gpr_lzcnt, lzcnt, 1, "31 - LZCNT, ADD"),
    ROW(sse_cvtdq2ps_pbsrd_clampcare, sse2, 4, "float exponent of X AND NOT (X >> 24), PMINSW 158"),
    ROW(sse_pshufb_pbsrd, ssse3, 4, "PSHUFB nibble lookups, byte maximum"),
    Row{"sse_simde_pbsrd", SIMDE_KERNEL, Isa::sse2, "31 - SIMDe's _mm_lzcnt_epi32, compiled",
        SIMDE_THROUGHPUT_KERNEL, 4},
    ROW(avx512_nothing, avx512f, 16, "VPADDD zmm: the feedback addition alone"),
    ROW(avx512_vplzcntd_pbsrd, avx512cd, 16, "31 - VPLZCNTD, 16 lanes"),
    ROW(avx512_vcvtudq2ps_pbsrd_rz, avx512f, 16, "float exponent, VCVTUDQ2PS rounding toward zero"),
};
#undef ROW

}  // namespace

std::span<const Row> run_table() { return std::span(rows).first(specified_rows); }

std::span<const Row> every_row() { return rows; }

const Row* find_row(std::span<const Row> table, const std::string& name) {
    for (const Row& row : table) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

bool can_run_row(const Row& row, const CpuFeatures& features) {
    return row.kernel != nullptr && can_run(features, row.needs);
}

std::string missing_for(const Row& row) {
    return row.kernel == nullptr ? "not built" : isa_name(row.needs);
}

std::string unavailable_note(const std::string& missing) {
    return missing == "not built" ? "(not built)" : "(needs " + missing + ")";
}

const Row* domain_baseline(std::span<const Row> table, const Row& row) {
    const std::string name = row.name;
    return find_row(table, name.substr(0, name.find('_')) + "_nothing");
}
