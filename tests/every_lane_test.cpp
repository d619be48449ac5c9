// Nothing unproved is reported as proved: a fault in one lane alone is
// found where every input is tried in every lane; what 0 gives is one
// value only where every try agrees, never where the row says no manual
// promises one; a row that cannot be checked is that row's result, the
// others checked as usual.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/measuring/exactness_check.h"
#include "driver/measuring/self_check.h"
#include "driver/registry/run_table.h"
#include "driver/running/runs.h"
#include "kernels/checker.h"
#include "processor_support.h"
#include "programs/bsr_exactness/exactness_report.h"

namespace every_lane_test {

// A compiled canary of 32-bit lanes in SSE registers, right everywhere
// (its canary input left at 0, which is never checked as wrong), with its
// array path broken at one input in one lane alone.
const Row* lane_source = nullptr;
constexpr std::uint32_t broken_input = 0x00012345;
std::size_t broken_lane = 0;
void wrong_in_one_lane(const void* in, void* out, std::size_t count) {
    lane_source->array(in, out, count);
    const auto* inputs = static_cast<const std::uint32_t*>(in);
    auto* results = static_cast<std::uint32_t*>(out);
    for (std::size_t r = 0; r < count; ++r) {
        if (inputs[r * 4 + broken_lane] == broken_input) results[r * 4 + broken_lane] += 1;
    }
}

Row broken_in_lane(std::size_t lane) {
    for (const Row& canary : canary_rows()) {
        if (canary.compiled && canary.lane_bits == 32 && canary.bank->bits == 128 && !canary.bank->vex_or_evex()) {
            lane_source = &canary;
        }
    }
    broken_lane = lane;
    Row broken = *lane_source;
    broken.array = wrong_in_one_lane;
    return broken;
}

Row broken_in_lane_0() { return broken_in_lane(0); }

// Side by side, 0x12345 lands in lane 1 of its register: a fault of lane 0
// or lane 3 does not show. In every lane it does, at that input alone, and
// the lane that gets it wrong is named, in the check, in --wrong's list and
// under the table.
class EveryLaneFault : public testing::TestWithParam<std::size_t> {};

TEST_P(EveryLaneFault, AFaultOfOneLaneAloneIsFoundAtItsInputAndNamedWithItsLane) {
    const std::size_t lane = GetParam();
    const Row broken = broken_in_lane(lane);
    for (std::uint32_t& l : canary_input) l = 0xFFFFFFFF;  // outside the range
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
    EXPECT_EQ(check.first->lanes, 1ULL << lane);
    // The check side by side having found these inputs right, the passes
    // start at the second, and find the same.
    Workers after_side_by_side = every;
    after_side_by_side.first_pass_known_right = true;
    const RowCheck rest = check_row(broken, range, after_side_by_side);
    EXPECT_EQ(rest.wrong.total(), 1u);
    ASSERT_TRUE(rest.first);
    EXPECT_EQ(rest.first->x, broken_input);
    EXPECT_EQ(rest.first->lanes, 1ULL << lane);
    const WrongList list = list_wrong(broken, range, 10, every);
    ASSERT_EQ(list.inputs.size(), 1u);
    EXPECT_EQ(list.inputs[0].x, broken_input);
    EXPECT_EQ(format_wrong_list(list, 32, 4), "0x00012345 17 in lane " + std::to_string(lane) + "\n");
    ExactnessRecord record;
    record.range = range;
    RowReport report;
    static_cast<RowFacts&>(report) = facts_of(broken);
    report.check = check;
    record.rows.push_back(report);
    EXPECT_NE(format_exactness(record, OutputFormat::table)
                  .find(std::string(broken.name) + ": 0x00012345 gives 17 in lane " + std::to_string(lane) +
                        " of 4, right in the others"),
              std::string::npos);
    for (std::uint32_t& l : canary_input) l = 0;
}

INSTANTIATE_TEST_SUITE_P(EveryLane, EveryLaneFault, testing::Values(std::size_t{0}, std::size_t{3}),
                         [](const testing::TestParamInfo<std::size_t>& param_info) {
                             return "Lane" + std::to_string(param_info.param);
                         });

// A fault in every lane is the common case: --wrong names no lane for it.
TEST(EveryLaneList, AFaultOfEveryLaneNamesNone) {
    WrongList list;
    list.inputs = {{0x01FFFFFF, 25, all_lanes(4)}, {0x03FFFFFE, 26, 0}};
    EXPECT_EQ(format_wrong_list(list, 32, 4), "0x01FFFFFF 25\n0x03FFFFFE 26\n");
}

// The default check's foot says where each input was tried in one lane,
// and how to try it in every lane; not where every row tried every lane
// (in every lane, or of one value).
struct Foot {
    const char* row;
    bool every_lane;
    bool one_lane_note;
};

class DefaultFoot : public testing::TestWithParam<Foot> {};

TEST_P(DefaultFoot, SaysWhereEachInputWasTriedInOneLane) {
    const Row* row = find_row(every_row(), GetParam().row);
    ASSERT_NE(row, nullptr);
    SKIP_UNLESS_PROCESSOR_RUNS(row->needs);
    CheckSettings settings;
    settings.range = {0x1000, 0x1100};
    settings.threads = 1;
    settings.every_lane = GetParam().every_lane;
    volatile std::sig_atomic_t never = 0;
    const ExactnessRecord record = run_checks(std::vector<const Row*>{row}, detect_cpu_features(), settings, &never);
    const std::string table = format_exactness(record, OutputFormat::table);
    EXPECT_EQ(table.find("one lane: rows of 32-bit and 64-bit lanes tried each input in one lane of their register") !=
                  std::string::npos,
              GetParam().one_lane_note)
        << table;
    EXPECT_EQ(table.find("--every-lane tries each in every lane") != std::string::npos, GetParam().one_lane_note);
}

INSTANTIATE_TEST_SUITE_P(EveryLane, DefaultFoot,
                         testing::Values(Foot{"sse_cvtdq2ps_pbsrd_clampcare", false, true},
                                         Foot{"sse_cvtdq2ps_pbsrd_clampcare", true, false},
                                         Foot{"gpr_lzcnt", false, false}, Foot{"sse_pshufb_pbsrb", false, false}),
                         [](const testing::TestParamInfo<Foot>& param_info) {
                             return std::string(param_info.param.row) + (param_info.param.every_lane ? "_every_lane" : "");
                         });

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
