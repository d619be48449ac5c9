// Nothing unproved is reported as proved: a fault in one lane alone is
// found where every input is tried in every lane; what 0 gives is one
// value only where every try agrees, never where the row says no manual
// promises one; a row that cannot be checked is that row's result, the
// others checked as usual.
#include <gtest/gtest.h>

#include <cstring>

#include "exactness_check.h"
#include "exactness_report.h"
#include "self_check.h"
#include "processor_support.h"
#include "runs.h"
#include "run_table.h"

namespace every_lane_test {

// A compiled canary of 32-bit lanes in SSE registers, right everywhere
// (its canary input left at 0, which is never checked as wrong), with its
// array path broken at one input in lane 0 alone.
const Row* lane_source = nullptr;
constexpr std::uint32_t broken_input = 0x00012345;
void wrong_in_lane_0(const void* in, void* out, std::size_t count) {
    lane_source->array(in, out, count);
    const auto* inputs = static_cast<const std::uint32_t*>(in);
    auto* results = static_cast<std::uint32_t*>(out);
    for (std::size_t r = 0; r < count; ++r) {
        if (inputs[r * 4] == broken_input) results[r * 4] += 1;
    }
}

Row broken_in_lane_0() {
    for (const Row& canary : canary_rows()) {
        if (canary.compiled && canary.lane_bits == 32 && canary.bank->bits == 128 && !canary.bank->vex_or_evex()) {
            lane_source = &canary;
        }
    }
    Row broken = *lane_source;
    broken.array = wrong_in_lane_0;
    return broken;
}

// Side by side, 0x12345 lands in lane 1 of its register: the fault does
// not show. In every lane it does, at that input alone.
TEST(EveryLane, AFaultOfLaneZeroAloneIsFoundAtItsInputInEveryLane) {
    const Row broken = broken_in_lane_0();
    for (std::uint32_t& lane : canary_input) lane = 0xFFFFFFFF;  // outside the range
    const Range range{broken_input - 1, broken_input + 4000};
    Workers side_by_side;
    EXPECT_EQ(check_row(broken, range, side_by_side).wrong.total(), 0u);
    Workers every;
    every.every_lane = true;
    const RowCheck check = check_row(broken, range, every);
    EXPECT_TRUE(check.every_lane);
    EXPECT_EQ(check.wrong.total(), 1u);
    ASSERT_TRUE(check.first);
    EXPECT_EQ(check.first->x, broken_input);
    EXPECT_EQ(check.first->gives, 17);  // 16, one too many
    const WrongList list = list_wrong(broken, range, 10, every);
    ASSERT_EQ(list.inputs.size(), 1u);
    EXPECT_EQ(list.inputs[0].x, broken_input);
    for (std::uint32_t& lane : canary_input) lane = 0;
}

// Every lane through the hand-written scanners too: each canary of 32-bit
// or 64-bit lanes is found wrong at exactly its input, lane after lane.
TEST(EveryLane, EachCanaryIsFoundAtItsInputInEveryLane) {
    for (const Row& canary : canary_rows()) {
        if (canary.lane_bits < 32 || canary.loop.compiler != nullptr) continue;
        SCOPED_TRACE(canary.name);
        if (!this_processor_runs(canary.needs)) continue;
        const std::uint64_t wrong = 0x00F12345;
        set_canary_input(canary, wrong);
        Workers every;
        every.every_lane = true;
        const RowCheck check = check_row(canary, {wrong - 77, wrong + 500}, every);
        EXPECT_EQ(check.wrong.total(), 1u);
        ASSERT_TRUE(check.first);
        EXPECT_EQ(check.first->x, wrong);
    }
    for (std::uint32_t& lane : canary_input) lane = 0;
}

// An array path that leaves the result register as it was for 0, as BSR
// does: the tries after different inputs differ, and 0 varies, though
// the one-step entry, seeded alike, agreed with itself.
const Row* zero_source = nullptr;
void keeps_its_register_for_zero(const void* in, void* out, std::size_t count) {
    zero_source->array(in, out, count);
    const auto* inputs = static_cast<const std::uint32_t*>(in);
    auto* results = static_cast<std::uint32_t*>(out);
    for (std::size_t lane = 0; lane < count * 4; ++lane) {
        if (inputs[lane] == 0) results[lane] = lane >= 4 ? results[lane - 4] : 0;
    }
}

TEST(ZeroGives, OneValueOnlyWhereEveryTryAgreesAndNeverWhereNoManualPromisesOne) {
    Row keeps = broken_in_lane_0();
    zero_source = lane_source;
    for (std::uint32_t& lane : canary_input) lane = 0xFFFFFFFF;
    keeps.array = keeps_its_register_for_zero;
    EXPECT_EQ(zero_gives(*lane_source), std::int64_t{-1}) << "bit_width(0) - 1, every try alike";
    EXPECT_EQ(zero_gives(keeps), std::nullopt);
    // A row declared so varies whatever its tries saw: BSR's 0, compiled.
    Row declared = *lane_source;
    declared.zero_undefined = true;
    EXPECT_EQ(zero_gives(declared), std::nullopt);
    for (std::uint32_t& lane : canary_input) lane = 0;
    for (const char* name : {"gpr_bsr", "gpr64_bsr_cpp", "gpr_bsr_cpp", "sse_insext_pbsrd"}) {
        const Row* row = find_row(every_row(), name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->zero_undefined) << name;
    }
}

// A row that cannot be checked (here: told so) is reported as that row's
// result, with why; the others are checked and reported as usual.
TEST(NotChecked, ARowLeftUnprovedIsItsOwnResultAndTheOthersAreChecked) {
    const Row* lzcnt = find_row(every_row(), "gpr_lzcnt");
    const Row* bsr = find_row(every_row(), "gpr_bsr");
    SKIP_UNLESS_PROCESSOR_RUNS(lzcnt->needs);
    CheckSettings settings;
    settings.range = {0x1000, 0x2000};
    settings.threads = 1;
    settings.not_checked[bsr] = "no canary proves its shape";
    volatile std::sig_atomic_t never = 0;
    const std::vector<const Row*> rows{bsr, lzcnt};
    const ExactnessRecord record = run_checks(rows, detect_cpu_features(), settings, &never);
    ASSERT_EQ(record.rows.size(), 2u);
    EXPECT_EQ(record.rows[0].check.not_checked, "no canary proves its shape");
    EXPECT_FALSE(record.rows[1].check.not_checked);
    EXPECT_EQ(record.rows[1].check.wrong.total(), 0u);
    EXPECT_TRUE(some_row_failed(record));
    EXPECT_NE(format_exactness(record, OutputFormat::table).find("not checked  (no canary proves its shape)"),
              std::string::npos);
}

}  // namespace every_lane_test
