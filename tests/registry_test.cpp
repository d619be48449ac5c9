// The table of rows as the tools trust it: one name, one row.
#include <gtest/gtest.h>

#include "fake_rows.h"
#include "run_table.h"

namespace {

std::uint32_t kernel() { return 200000; }

TEST(Registry, TwoRowsOfOneNameAreRefusedNamingWhereEachComesFrom) {
    Row mine = fake_row("gpr_bsr", kernel, 0);
    mine.origin = MethodOrigin::user;
    const Row rows[] = {fake_row("gpr_bsr", kernel, 0), fake_row("gpr_lzcnt", kernel, 0), mine};
    EXPECT_EQ(duplicate_names(rows), "two rows are named gpr_bsr: hand-written, and your file");
    EXPECT_EQ(duplicate_names(std::span(rows).first(2)), std::nullopt);
    EXPECT_EQ(registry_problem(), std::nullopt) << "this build's rows";
}

}  // namespace
