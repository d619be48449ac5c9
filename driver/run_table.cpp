#include "run_table.h"

#include <array>
#include <cstring>

bool is_scalar_row(const Row& row) { return std::strncmp(row.name, "gpr_", 4) == 0; }

namespace {
#define ROW(kernel) Row{#kernel, kernel}
constexpr std::array rows{
    ROW(gpr_nothing),
    ROW(sse_nothing),
};
#undef ROW
}  // namespace

std::span<const Row> run_table() { return rows; }
