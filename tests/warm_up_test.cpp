// What a round reads before it times a kernel: every line of the code that
// the tests' own decoder finds reachable from its entry, the constants it
// loads and an array kernel's arrays; where the code cannot be followed,
// an untimed call of the kernel instead.
#include <gtest/gtest.h>

#include <set>

#include "driver/measuring/array_timing.h"
#include "driver/measuring/warm_up.h"
#include "driver/registry/code_digest.h"
#include "driver/registry/code_walk.h"
#include "fake_rows.h"
#include "this_image.h"

extern "C" std::uint32_t digest_routine_indirect();

namespace {

const void* entry_of(const Row& row, Figure figure) {
    switch (figure) {
        case Figure::latency: return reinterpret_cast<const void*>(row.kernel);
        case Figure::throughput: return reinterpret_cast<const void*>(row.throughput);
        case Figure::array: return reinterpret_cast<const void*>(row.array);
        case Figure::call: return nullptr;
    }
    return nullptr;
}

std::uint64_t line_of(std::uint64_t address) { return address & ~std::uint64_t{cache_line_bytes - 1}; }

TEST(WarmUp, ReadsEveryLineOfEachKernelItsConstantsAndItsArrays) {
    if (!routine_lines(reinterpret_cast<const void*>(every_row().front().kernel))) {
        GTEST_SKIP() << "this build walks no code (no Zydis): a call warms each kernel";
    }
    for (const Row& row : every_row()) {
        for (const Figure figure : {Figure::latency, Figure::throughput, Figure::array}) {
            const void* entry = entry_of(row, figure);
            if (entry == nullptr) continue;
            const WarmUp warm_up = warm_up_of({&row, figure});
            // bsr::highest_bits calls its method through a pointer, which no
            // walk follows: a dispatcher is warmed by a call of itself.
            if (row.origin == MethodOrigin::dispatcher) {
                EXPECT_TRUE(warm_up.call_instead) << row.name;
                continue;
            }
            ASSERT_FALSE(warm_up.call_instead) << row.name;
            const std::set<std::uintptr_t> lines(warm_up.lines.begin(), warm_up.lines.end());
            std::vector<std::string> problems;
            for (const auto& [at, instruction] :
                 decode_reachable(this_image(), reinterpret_cast<std::uintptr_t>(entry), &problems)) {
                EXPECT_TRUE(lines.count(line_of(at)) && lines.count(line_of(at + instruction.length - 1)))
                    << row.name << " at " << hex(at);
            }
            EXPECT_TRUE(problems.empty()) << row.name;
            if (figure != Figure::array) continue;
            for (const ArrayBuffer& buffer : array_buffers(row)) {
                const auto first = reinterpret_cast<std::uintptr_t>(buffer.data);
                EXPECT_TRUE(lines.count(first) && lines.count(line_of(first + buffer.bytes - 1))) << row.name;
            }
        }
    }
    // gpr_nothing starts its chain from the constant block.
    const Row* nothing = find_row(every_row(), "gpr_nothing");
    ASSERT_NE(nothing, nullptr);
    const WarmUp warm_up = warm_up_of({nothing, Figure::latency});
    EXPECT_EQ(std::count(warm_up.lines.begin(), warm_up.lines.end(), line_of(this_image().symbols.at("chain_start"))),
              1);
}

unsigned calls = 0;
std::uint32_t counted_kernel() {
    ++calls;
    return 1;
}

TEST(WarmUp, CallsTheKernelWhereItsCodeCannotBeFollowed) {
    const Row jumping = fake_row("gpr_jumping", digest_routine_indirect, 0);
    EXPECT_FALSE(routine_digest(reinterpret_cast<const void*>(digest_routine_indirect)));
    EXPECT_TRUE(warm_up_of({&jumping, Figure::latency}).call_instead);
    const Row counted = fake_row("gpr_counted", counted_kernel, 0);
    calls = 0;
    run_warm_up({.lines = {}, .call_instead = true}, {&counted, Figure::latency});
    EXPECT_EQ(calls, 1u);
    run_warm_up({.lines = {reinterpret_cast<std::uintptr_t>(&calls)}, .call_instead = false}, {&counted, Figure::latency});
    EXPECT_EQ(calls, 1u) << "reading lines calls nothing";
}

}  // namespace
