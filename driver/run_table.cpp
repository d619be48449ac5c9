#include "run_table.h"

#include <array>
#include <cstring>

bool is_scalar_row(const Row& row) { return std::strncmp(row.name, "gpr_", 4) == 0; }

namespace {
#define ROW(kernel) Row{#kernel, kernel}
constexpr std::array rows{
    ROW(gpr_nothing),
    ROW(gpr_bsr),
    ROW(sse_nothing),
    ROW(sse_cvtdq2ps_only),
    ROW(sse_cvtps2dq_only),
    ROW(sse_cvtdq2ps_cvtps2dq),
    ROW(sse_cvtdq2pd_only),
    ROW(sse_insext_pbsrd),
    ROW(sse_insext_pbsrd_half),
    ROW(sse_cvtdq2ps_pbsrd_nocare),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse2),
    ROW(sse_cvtdq2ps_pbsrd_msbcare_sse41),
    ROW(sse_cvtdq2ps_pbsrd_roundcare),
    ROW(sse_cvtdq2ps_pbsrd_bothcare_sse41),
    ROW(sse_cvtdq2pd_pbsrd_nocare),
};
#undef ROW
}  // namespace

std::span<const Row> run_table() { return rows; }
