// The table of rows as the tools trust it: one name, one row.
#include <gtest/gtest.h>

#include <vector>

#include "driver/registry/bank.h"
#include "driver/registry/run_table.h"
#include "fake_rows.h"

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

// Every hand-written bit scan, row or canary, of 32-bit or 64-bit lanes has
// the scanner of its width in that width's slot and none in the other,
// which the checker then calls with inputs and counts of that width; one
// of 8-bit or 16-bit lanes, or compiled, has none.
TEST(Registry, EachHandWrittenBitScanHasTheScannerOfItsLaneWidth) {
    std::vector<const Row*> rows;
    for (const Row& row : every_row()) rows.push_back(&row);
    for (const Row& canary : canary_rows()) rows.push_back(&canary);
    std::size_t of_64 = 0;
    for (const Row* row : rows) {
        SCOPED_TRACE(row->name);
        const bool scanned = !row->compiled && row->whole_scan() && row->lane_bits >= 32;
        EXPECT_EQ(row->scan != nullptr, scanned && row->lane_bits == 32);
        EXPECT_EQ(row->scan_64 != nullptr, scanned && row->lane_bits == 64);
        if (!scanned) continue;
        of_64 += row->lane_bits == 64;
        EXPECT_EQ(row->scan_inputs, row->bank->vector() ? 2 * row->bank->bits / row->lane_bits : 8U);
    }
    EXPECT_GE(of_64, 16U + 7U) << "the rows of 64-bit lanes and a canary in every bank";
}

}  // namespace
