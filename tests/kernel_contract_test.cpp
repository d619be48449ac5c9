// Every hand-written kernel of the registry, and the kernels of every bank
// of banks.def, called through the checked call: the count it returns, the
// registers, stack and memory it must leave alone, the chain value it ends
// with, and a clean upper state after VEX and EVEX code.
#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bank_probes.h"
#include "checked_call.h"
#include "checked_entries.h"
#include "deviations.h"
#include "driver/registry/run_table.h"
#include "kernels/kernels.h"
#include "kernels/roles.h"
#include "processor_support.h"
#include "registry_rows.h"

extern "C" std::uint32_t clobbers_rbx();
extern "C" std::uint32_t clobbers_xmm6();
extern "C" std::uint32_t writes_stack();
extern "C" std::uint32_t writes_k1();
extern "C" std::uint32_t forgets_vzeroupper();

namespace {

// The chain of every whole bit scan after 200000 steps from {2, 5, 9, 11}.
const Lanes scanned_chain_end{3963145, 3963198, 3963240, 3963250};

// The widest state this processor lets the checked call move.
Recorded widest_here() {
    if (this_processor_runs(feature::avx512f)) return Recorded::zmm;
    if (this_processor_runs(feature::avx)) return Recorded::ymm;
    return Recorded::xmm;
}

// The hand-written rows, and a row of the feedback addition alone in every
// bank of banks.def, that this processor runs.
std::vector<const Row*> hand_written_rows_here() {
    std::vector<const Row*> rows;
    for (const Row* row : hand_written_rows()) {
        if (this_processor_runs(row->needs)) rows.push_back(row);
    }
    for (const Row& probe : bank_probe_rows()) {
        if (this_processor_runs(probe.needs)) rows.push_back(&probe);
    }
    return rows;
}

// The lanes of vector register `n` (or general register n, one lane) that
// outlive the call: all `width` of them, but for VEX and EVEX code in
// registers 0 to 15 the low four, as VZEROUPPER zeroes the rest.
std::vector<std::uint32_t> lanes_of(const MachineState& s, const Row& row, int n) {
    const auto r = static_cast<std::size_t>(n);
    if (!row.bank->vector()) {
        std::vector<std::uint32_t> halves{static_cast<std::uint32_t>(s.gpr[r])};
        if (row.width == 2) halves.push_back(static_cast<std::uint32_t>(s.gpr[r] >> 32));
        return halves;
    }
    if ((row.width == 4 || row.bank->vex_or_evex()) && n < 16) return {s.xmm[r].begin(), s.xmm[r].end()};
    return {s.zmm[r].begin(), s.zmm[r].begin() + row.width};
}

int role_register(const Row& row, int role) {
    if (!row.bank->vector()) return role == ROLE_X_XMM ? ROLE_A_GPR : ROLE_S_GPR;
    return role + row.bank->role_offset();
}

constexpr std::uint32_t steps = 200000;

// What the chain of a row that is no whole bit scan ends at, given the
// registers it started with. The baselines add their never-written T (S)
// at every step; the conversions as specified.
using ChainEnd = std::function<std::vector<std::uint32_t>(const Row&, const MachineState&)>;

std::uint32_t cvtdq2ps_step(std::uint32_t x) {
    const float converted = static_cast<float>(static_cast<std::int32_t>(x));
    std::uint32_t bits;
    std::memcpy(&bits, &converted, sizeof bits);
    return x + bits;
}

const std::map<std::string, ChainEnd>& other_chain_ends() {
    static const std::map<std::string, ChainEnd> ends{
        {"sse_cvtdq2ps_only",
         [](const Row&, const MachineState&) {
             std::vector<std::uint32_t> x{2, 5, 9, 11};
             for (std::uint32_t& lane : x) {
                 for (std::uint32_t s = 0; s < steps; ++s) lane = cvtdq2ps_step(lane);
             }
             return x;
         }},
        {"sse_cvtps2dq_only",
         [](const Row&, const MachineState&) { return std::vector<std::uint32_t>{0, 0, 0, 0}; }},
        // Doubling every step, the lanes reach 2^32 = 0 by step 32.
        {"sse_cvtdq2ps_cvtps2dq",
         [](const Row&, const MachineState&) { return std::vector<std::uint32_t>{0, 0, 0, 0}; }},
        // Lane 0 adds the low half of 2.0 (zero); lane 1 cycles with period
        // 4; lanes 2 and 3 never repeat: not checked.
        {"sse_cvtdq2pd_only",
         [](const Row&, const MachineState& after) {
             return std::vector<std::uint32_t>{2, 5, after.xmm[ROLE_X_XMM][2],
                                               after.xmm[ROLE_X_XMM][3]};
         }},
        // Lanes 2 and 3 of T are never written: their entry values are
        // added at every step.
        {"sse_insext_pbsrd_half",
         [](const Row&, const MachineState& before) {
             const Lanes& t = before.xmm[ROLE_T_XMM];
             return std::vector<std::uint32_t>{scanned_chain_end[0], scanned_chain_end[1],
                                               9 + steps * t[2], 11 + steps * t[3]};
         }},
    };
    return ends;
}

// 64-bit lanes as pairs of 32-bit ones, low half first, and back.
std::vector<std::uint64_t> joined(const std::vector<std::uint32_t>& halves) {
    std::vector<std::uint64_t> lanes;
    for (std::size_t i = 0; i + 1 < halves.size(); i += 2) {
        lanes.push_back(halves[i] | std::uint64_t{halves[i + 1]} << 32);
    }
    return lanes;
}
std::vector<std::uint32_t> split(const std::vector<std::uint64_t>& lanes) {
    std::vector<std::uint32_t> halves;
    for (std::uint64_t lane : lanes) {
        halves.push_back(static_cast<std::uint32_t>(lane));
        halves.push_back(static_cast<std::uint32_t>(lane >> 32));
    }
    return halves;
}

// chain_start in `halves` 32-bit lanes, lane i from lane i % 4.
std::vector<std::uint32_t> start_lanes(std::size_t halves) {
    std::vector<std::uint32_t> start;
    for (std::size_t lane = 0; lane < halves; ++lane) start.push_back(chain_start[lane % 4]);
    return start;
}

// The chain of a whole bit scan of lanes other than 32 bits after 200000
// steps, in `words` 32-bit words: each lane by the row's model, a narrow
// lane starting at or passing through 0 as the row declares it gives.
std::vector<std::uint32_t> scanned_chain_end_of(const Row& row, std::size_t words) {
    const std::vector<std::uint32_t> start = start_lanes(words);
    const std::size_t bytes = row.lane_bits / 8;
    const std::uint64_t mask = row.lane_bits == 64 ? ~0ULL : (1ULL << row.lane_bits) - 1;
    std::vector<std::uint32_t> end(words);
    for (std::size_t at = 0; at + bytes <= 4 * words; at += bytes) {
        std::uint64_t lane = 0;
        std::memcpy(&lane, reinterpret_cast<const unsigned char*>(start.data()) + at, bytes);
        for (std::uint32_t s = 0; s < steps; ++s) {
            const std::int64_t gives = lane != 0 ? expected_result(row, lane) : expected_zero(row).value;
            lane = (lane + static_cast<std::uint64_t>(gives)) & mask;
        }
        std::memcpy(reinterpret_cast<unsigned char*>(end.data()) + at, &lane, bytes);
    }
    return end;
}

// The end of the row's latency chain from `before`; `after` for the rows
// whose end is partly unknown.
std::vector<std::uint32_t> expected_chain_end(const Row& row, const MachineState& before,
                                              const MachineState& after) {
    const std::size_t lanes = lanes_of(after, row, role_register(row, ROLE_X_XMM)).size();
    if (row.whole_scan() && row.lane_bits != 32) return scanned_chain_end_of(row, lanes);
    if (row.whole_scan()) {
        std::vector<std::uint32_t> end;
        for (unsigned lane = 0; lane < lanes; ++lane) end.push_back(scanned_chain_end[lane % 4]);
        return end;
    }
    const std::string name = row.name;
    if (name.ends_with("_nothing")) {
        const int t_register = role_register(row, ROLE_T_XMM);
        const std::vector<std::uint32_t> t =
            t_register < 16 && row.bank->vector()
                ? std::vector<std::uint32_t>(before.zmm[static_cast<std::size_t>(t_register)].begin(),
                                             before.zmm[static_cast<std::size_t>(t_register)].end())
                : lanes_of(before, row, t_register);
        if (row.lane_bits == 64) {
            std::vector<std::uint64_t> end = joined(start_lanes(lanes));
            const std::vector<std::uint64_t> t64 = joined(t);
            for (std::size_t lane = 0; lane < end.size(); ++lane) end[lane] += steps * t64[lane];
            return split(end);
        }
        std::vector<std::uint32_t> end;
        for (unsigned lane = 0; lane < lanes; ++lane) {
            end.push_back(chain_start[lane % 4] + steps * t[lane]);
        }
        return end;
    }
    const auto found = other_chain_ends().find(name);
    if (found == other_chain_ends().end()) {
        ADD_FAILURE() << name << ": no known chain end";
        return {};
    }
    return found->second(row, name == "sse_cvtdq2pd_only" ? after : before);
}

struct Seed {
    const char* name;
    MachineState (*make)();
};
const Seed seeds[] = {{"zeros", zero_seed}, {"pattern", pattern_seed}};

const void* address(std::uint32_t (*kernel)()) { return reinterpret_cast<const void*>(kernel); }

TEST(KernelContract, EveryLatencyKernelKeepsTheContractAndEndsItsChain) {
    const Recorded recorded = widest_here();
    for (const Row* row : hand_written_rows_here()) {
        for (const Seed& seed : seeds) {
            SCOPED_TRACE(std::string(row->name) + " with " + seed.name);
            const MachineState before = seed.make();
            const MachineState after = call_checked(address(row->kernel), before, recorded);
            EXPECT_EQ(contract_violations(before, after,
                                          latency_kernel_contract(row->bank->vex_or_evex(), row->bank->evex()),
                                          recorded),
                      std::vector<std::string>{});
            EXPECT_EQ(lanes_of(after, *row, role_register(*row, ROLE_X_XMM)),
                      expected_chain_end(*row, before, after));
        }
    }
}

Lanes lanes_of(const std::uint32_t* vector) { return {vector[0], vector[1], vector[2], vector[3]}; }

TEST(KernelContract, ConstantBlockIsUnchangedAfterEveryKernel) {
    for (const Row* row : hand_written_rows_here()) {
        SCOPED_TRACE(row->name);
        call_checked(address(row->kernel), pattern_seed(), widest_here());
        EXPECT_EQ(lanes_of(chain_start), (Lanes{2, 5, 9, 11}));
        EXPECT_EQ(lanes_of(top_bit_index), (Lanes{31, 31, 31, 31}));
        EXPECT_EQ(lanes_of(f32_exponent_bias), (Lanes{127, 127, 127, 127}));
        EXPECT_EQ(lanes_of(f64_exponent_bias), (Lanes{1023, 0, 1023, 0}));
    }
}

// Under System V the throughput kernels must keep rbx, rbp and r12-r15,
// and they do: the chains kept there are restored and cannot be read.
// Every other chain can: from zeros, at least K registers (one for a gpr
// row) hold the end of the latency chain.
TEST(ThroughputKernels, KeepTheConventionAndEveryChainEndsWhereTheLatencyChainEnds) {
    const Recorded recorded = widest_here();
    for (const Row* row : hand_written_rows_here()) {
        for (const Seed& seed : seeds) {
            SCOPED_TRACE(std::string(row->name) + " with " + seed.name);
            const MachineState before = seed.make();
            const MachineState after = call_checked(address(row->throughput), before, recorded);
            EXPECT_EQ(contract_violations(before, after,
                                          convention_contract(false, std::uint64_t{steps} * row->chains),
                                          recorded),
                      std::vector<std::string>{});
            if (seed.make != zero_seed) continue;
            const MachineState latency = call_checked(address(row->kernel), before, recorded);
            const std::vector<std::uint32_t> end =
                lanes_of(latency, *row, role_register(*row, ROLE_X_XMM));
            const int registers = row->bank->evex() ? 32 : 16;
            // VZEROUPPER has zeroed all but the low 128 bits of registers 0 to 15.
            const auto low = [](std::vector<std::uint32_t> lanes, int r) {
                if (r < 16) lanes.resize(std::min<std::size_t>(lanes.size(), 4));
                return lanes;
            };
            unsigned ending_there = 0;
            for (int r = 0; r < registers; ++r) {
                if (!row->bank->vector() && (r == rsp || r == rax)) continue;
                ending_there += low(lanes_of(after, *row, r), r) == low(end, r);
            }
            EXPECT_GE(ending_there, row->bank->vector() ? row->chains : 1U);
        }
    }
}

// Under System V (the Windows convention is the Windows contract check's):
// every one-step entry, scanner and array kernel of the rows and canaries,
// and the checker's own routines.
TEST(KernelContract, EveryRoutineWithArgumentsKeepsTheConvention) {
    const std::vector<EntryReport> reports = check_entries(false, widest_here(), detect_cpu_features());
    EXPECT_GT(reports.size(), 3 * hand_written_rows().size() / 2);
    for (const EntryReport& entry : reports) {
        EXPECT_EQ(entry.problems, std::vector<std::string>{}) << entry.routine;
    }
}

// The checks themselves must catch what they are there to catch.
TEST(KernelContract, CheckedCallCatchesBrokenKernels) {
    struct Broken {
        std::uint32_t (*kernel)();
        std::string problem;
    };
    const Broken broken[] = {
        {clobbers_rbx, "gpr 3 changed"},
        {clobbers_xmm6, "xmm6 changed"},
        {writes_stack, "stack below the return slot written"},
    };
    for (const Broken& b : broken) {
        const MachineState before = pattern_seed();
        EXPECT_EQ(contract_violations(before, call_checked(address(b.kernel), before, Recorded::xmm),
                                      latency_kernel_contract(false, false), Recorded::xmm),
                  std::vector<std::string>{b.problem});
    }
    // Under Windows x64, xmm6 is the callee's to keep even in a throughput kernel.
    const MachineState before = pattern_seed();
    EXPECT_EQ(contract_violations(before, call_checked(address(clobbers_xmm6), before, Recorded::xmm),
                                  convention_contract(true, 200000), Recorded::xmm),
              std::vector<std::string>{"xmm6 changed"});
}

TEST(KernelContract, ZmmCheckCatchesAnOpmaskWritten) {
    SKIP_UNLESS_PROCESSOR_RUNS(feature::avx512f);
    const MachineState before = pattern_seed();
    EXPECT_EQ(contract_violations(before, call_checked(address(writes_k1), before, Recorded::zmm),
                                  latency_kernel_contract(false, true), Recorded::zmm),
              std::vector<std::string>{"k1 changed"});
}

// VEX code that skips its VZEROUPPER leaves upper bits behind.
TEST(KernelContract, UpperCheckCatchesAMissingVzeroupper) {
    SKIP_UNLESS_PROCESSOR_RUNS(feature::avx);
    const MachineState before = zero_seed();
    EXPECT_EQ(contract_violations(before,
                                  call_checked(address(forgets_vzeroupper), before, Recorded::ymm),
                                  latency_kernel_contract(true, false), Recorded::ymm),
              std::vector<std::string>{"upper bits of zmm1 not zeroed"});
}

// XGETBV with ECX=1 tells which state components are in use: after a
// VZEROUPPER the upper halves of ymm0-15 (bit 2) and zmm0-15 (bit 6) are not.
bool xgetbv1_here() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return this_processor_runs(feature::avx) && __get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) &&
           (eax & (1U << 2)) != 0;
}
constexpr std::uint32_t upper_halves_in_use = (1U << 2) | (1U << 6);

TEST(KernelContract, VexAndEvexKernelsLeaveTheUpperStateClean) {
    if (!xgetbv1_here()) GTEST_SKIP() << "this processor lacks XGETBV with ECX=1";
    ASSERT_NE(upper_state_after(forgets_vzeroupper) & upper_halves_in_use, 0U)
        << "the check sees a missing VZEROUPPER";
    for (const Row* row : hand_written_rows_here()) {
        if (!row->bank->vex_or_evex()) continue;
        for (kernel_fn kernel : {row->kernel, row->throughput}) {
            EXPECT_EQ(upper_state_after(kernel) & upper_halves_in_use, 0U) << row->name;
        }
    }
}

}  // namespace
