// The kernels that BSR_METHOD compiles from the functions of bitscan.h,
// decoded: their loops hold no call and touch no memory, so what they
// time is the step, its chains in registers.
#include <gtest/gtest.h>

#include "driver/registry/run_table.h"
#include "kernel_listing.h"
#include "this_image.h"

namespace {

// What the loops of the function at `entry` hold that a step's loop must
// not: calls and memory operands, each with its text. A long NOP names a
// memory operand and touches none: the padding that aligns a loop's top.
std::vector<std::string> loop_problems(std::uint64_t entry) {
    const std::vector<Instruction> listing = decode_until_ret(this_image(), entry);
    if (listing.back().length == 0) return {"undecodable bytes"};
    std::vector<std::string> problems;
    bool any_loop = false;
    for (const Instruction& branch : listing) {
        if (!branch.branch_target || *branch.branch_target >= branch.address) continue;
        any_loop = true;
        for (const Instruction& in : listing) {
            if (in.address < *branch.branch_target || in.address > branch.address) continue;
            if ((in.memory && in.mnemonic != "nop") || in.call) problems.push_back(in.text);
        }
    }
    if (!any_loop) problems.push_back("no loop");
    return problems;
}

std::uint64_t address_of(kernel_fn kernel) {
    return reinterpret_cast<std::uintptr_t>(reinterpret_cast<const void*>(kernel));
}

TEST(CompiledKernels, TheLoopsOfEveryBitscanRowHoldNoCallAndTouchNoMemory) {
    std::size_t checked = 0;
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::bitscan_h) continue;
        EXPECT_EQ(loop_problems(address_of(row.kernel)), std::vector<std::string>{}) << row.name;
        EXPECT_EQ(loop_problems(address_of(row.throughput)), std::vector<std::string>{})
            << row.name << "_throughput: its chains spill";
        ++checked;
    }
    EXPECT_GT(checked, 0U);
}

}  // namespace
