#include "run_table.h"

#include <array>
#include <cstring>

bool is_scalar_row(const Row& row) { return std::strncmp(row.name, "gpr_", 4) == 0; }

namespace {
#define ROW(kernel, needs) Row{#kernel, kernel, Isa::needs}
constexpr std::array rows{
    ROW(gpr_nothing, base),
    ROW(gpr_bsr, base),
    ROW(sse_nothing, sse2),
    ROW(sse_cvtdq2ps_only, sse2),
    ROW(sse_cvtps2dq_only, sse2),
    ROW(sse_cvtdq2ps_cvtps2dq, sse2),
    ROW(sse_cvtdq2pd_only, sse2),
    ROW(sse_insext_pbsrd, sse41),
    ROW(sse_insext_pbsrd_half, sse41),
    ROW(sse_cvtdq2ps_pbsrd_nocare, sse2),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse2, sse2),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse41, sse41),
    ROW(sse_cvtdq2ps_pbsrd_roundcare, sse2),
    ROW(sse_cvtdq2ps_pbsrd_bothcare_sse41, sse41),
    ROW(sse_cvtdq2pd_pbsrd_nocare, sse2),
};
#undef ROW
}  // namespace

std::span<const Row> run_table() { return rows; }
