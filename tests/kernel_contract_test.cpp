// Each kernel called through the checked call: the count it returns, the
// registers, stack and memory it must leave alone, and the chain value it
// ends with.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "checked_call.h"
#include "kernels.h"
#if BSR_HAVE_SIMDE
#include "simde_kernel.h"
#endif
#include "processor_support.h"
#include "roles.h"

extern "C" std::uint32_t clobbers_rbx();
extern "C" std::uint32_t clobbers_xmm6();
extern "C" std::uint32_t writes_stack();
extern "C" std::uint32_t writes_k1();
extern "C" std::uint32_t forgets_vzeroupper();

// The clobber lists below come from the roles, so the roles themselves must
// stay within the registers that both conventions let a callee change.
static_assert(ROLE_M_XMM == 0, "PBLENDVB reads its selector from xmm0");
static_assert(ROLE_X_XMM <= 5 && ROLE_T_XMM <= 5 && ROLE_U_XMM <= 5 && ROLE_K127_XMM <= 5 &&
                  ROLE_K31_XMM <= 5 && ROLE_K1023_XMM <= 5 && ROLE_K158_XMM <= 5 &&
                  ROLE_KNIB_LO_XMM <= 5 && ROLE_KNIB_HI_XMM <= 5 && ROLE_KBYTE_POS_XMM <= 5,
              "vector roles must be among xmm0-xmm5");
static_assert(ROLE_A_GPR <= 2 && ROLE_S_GPR <= 2 && ROLE_C_GPR <= 2,
              "general roles must be among eax, ecx, edx");

namespace {

constexpr std::uint32_t steps_per_call = 200000;

struct Clobbers {
    std::vector<int> gprs = {};  // besides rax, which carries the count
    std::vector<int> xmms = {};
    std::vector<int> zmms = {};  // zmm16-31 that a zmm kernel writes
    bool zmm_kernel = false;  // its VZEROUPPER zeroes bits 128-511 of zmm0-15
    // Throughput kernels save registers below the return slot and count
    // the steps of all their chains.
    bool saves_on_stack = false;
    std::uint64_t returns = 200000;
};

bool listed(const std::vector<int>& list, int r) {
    for (int x : list) {
        if (x == r) return true;
    }
    return false;
}

// What a checked_call_avx512 recorded beyond the xmm view: the upper
// halves of zmm0-15 (unchanged, or zero after a zmm kernel's VZEROUPPER),
// zmm16-31 and the opmask registers (unchanged).
std::vector<std::string> zmm_violations(const MachineState& before, const MachineState& after,
                                        const Clobbers& clobbers) {
    std::vector<std::string> problems;
    for (int r = 0; r < 32; ++r) {
        if (listed(clobbers.zmms, r)) continue;
        for (std::size_t lane = r < 16 ? 4 : 0; lane < 16; ++lane) {
            const std::uint32_t expected =
                r < 16 && clobbers.zmm_kernel ? 0 : before.zmm[static_cast<std::size_t>(r)][lane];
            if (after.zmm[static_cast<std::size_t>(r)][lane] != expected) {
                problems.push_back("zmm" + std::to_string(r) + " lane " + std::to_string(lane) +
                                   (expected == 0 ? " not cleared" : " changed"));
                break;
            }
        }
    }
    for (std::size_t k = 0; k < 8; ++k) {
        if ((after.k[k] & 0xFFFF) != (before.k[k] & 0xFFFF)) {
            // Built up in steps: GCC 12 warns falsely (-Wrestrict) on "k" + string.
            std::string problem(1, 'k');
            problem += std::to_string(k);
            problem += " changed";
            problems.push_back(problem);
        }
    }
    return problems;
}

// Every way in which `after` breaks the kernel contract, given the
// registers the kernel may write.
std::vector<std::string> contract_violations(const MachineState& before,
                                             const MachineState& after,
                                             const Clobbers& clobbers) {
    std::vector<std::string> problems;
    if (after.gpr[rax] != clobbers.returns) {
        problems.push_back("returned " + std::to_string(after.gpr[rax]));
    }
    for (int r = 0; r < 16; ++r) {
        if (r == rax || r == rsp || listed(clobbers.gprs, r)) continue;
        if (after.gpr[r] != before.gpr[r]) problems.push_back("gpr " + std::to_string(r) + " changed");
    }
    if (after.gpr[rsp] != after.rsp_at_call) problems.push_back("rsp changed");
    for (int r = 0; r < 16; ++r) {
        if (listed(clobbers.xmms, r)) continue;
        if (after.xmm[r] != before.xmm[r]) problems.push_back("xmm" + std::to_string(r) + " changed");
    }
    constexpr std::uint32_t mxcsr_control_bits = 0xFFC0;
    if ((after.mxcsr & mxcsr_control_bits) != (before.mxcsr & mxcsr_control_bits)) {
        problems.push_back("MXCSR control bits changed");
    }
    for (std::uint8_t byte : after.stack_below_return_slot) {
        if (!clobbers.saves_on_stack && byte != STACK_PATTERN) {
            problems.push_back("stack below the return slot written");
            break;
        }
    }
    return problems;
}

MachineState call(kernel_fn kernel, const MachineState& before) {
    MachineState after{};
    checked_call(kernel, &before, &after);
    return after;
}

MachineState call_avx512(kernel_fn kernel, const MachineState& before) {
    MachineState after{};
    checked_call_avx512(kernel, &before, &after);
    return after;
}

Lanes chain_after_baseline(const Lanes& addend) {
    Lanes x{};
    for (int lane = 0; lane < 4; ++lane) x[lane] = chain_start[lane] + steps_per_call * addend[lane];
    return x;
}

struct KernelCase {
    const char* name;
    kernel_fn kernel;
    Isa needs;
    Clobbers clobbers;
    // The chain value at the end of the call, given the seed.
    std::function<void(const MachineState& before, const MachineState& after)> check_chain;
};

// The chain of every full bit scan after 200000 steps from {2, 5, 9, 11}.
const Lanes scanned_chain_end{3963145, 3963198, 3963240, 3963250};

void ends_with_scanned_chain(const MachineState&, const MachineState& after) {
    EXPECT_EQ(after.xmm[ROLE_X_XMM], scanned_chain_end);
}

// The zmm rows broadcast chain_start: lane i runs the chain of lane i % 4.
void ends_with_scanned_chain_in_16_lanes(const MachineState&, const MachineState& after) {
    for (std::size_t lane = 0; lane < 16; ++lane) {
        EXPECT_EQ(after.zmm[ROLE_ZX_ZMM][lane], scanned_chain_end[lane % 4]) << "lane " << lane;
    }
}

constexpr std::uint32_t mxcsr_flags = 0x3F, precision_flag = 0x20;

// One step of sse_cvtdq2ps_only on one lane, in C++: x plus the bits of
// float(x), which converts under the same round-to-nearest MXCSR.
std::uint32_t cvtdq2ps_step(std::uint32_t x) {
    const float converted = static_cast<float>(static_cast<std::int32_t>(x));
    std::uint32_t bits;
    std::memcpy(&bits, &converted, sizeof bits);
    return x + bits;
}

std::vector<KernelCase> kernel_cases() {
    const int x = ROLE_X_XMM, t = ROLE_T_XMM, u = ROLE_U_XMM, m = ROLE_M_XMM;
    const int k127 = ROLE_K127_XMM, k31 = ROLE_K31_XMM, k1023 = ROLE_K1023_XMM;
    return {
        {"gpr_nothing", gpr_nothing, Isa::base, {{ROLE_C_GPR, ROLE_A_GPR}, {}},
         [](const MachineState& before, const MachineState& after) {
             // S is eax on entry; it is never written, so A grows by it every step.
             const auto s = static_cast<std::uint32_t>(before.gpr[ROLE_S_GPR]);
             EXPECT_EQ(after.gpr[ROLE_A_GPR], std::uint32_t(2 + steps_per_call * s));
         }},
        {"gpr_bsr", gpr_bsr, Isa::base, {{ROLE_C_GPR, ROLE_A_GPR, ROLE_S_GPR}, {}},
         [](const MachineState&, const MachineState& after) {
             EXPECT_EQ(after.gpr[ROLE_A_GPR], scanned_chain_end[0]);
         }},
        {"sse_nothing", sse_nothing, Isa::sse2, {{ROLE_C_GPR}, {x}},
         [](const MachineState& before, const MachineState& after) {
             EXPECT_EQ(after.xmm[ROLE_X_XMM], chain_after_baseline(before.xmm[ROLE_T_XMM]));
         }},
        {"sse_cvtdq2ps_only", sse_cvtdq2ps_only, Isa::sse2, {{ROLE_C_GPR}, {x, t}},
         [](const MachineState&, const MachineState& after) {
             Lanes expected{2, 5, 9, 11};
             for (std::uint32_t& lane : expected) {
                 for (std::uint32_t step = 0; step < steps_per_call; ++step) lane = cvtdq2ps_step(lane);
             }
             EXPECT_EQ(after.xmm[ROLE_X_XMM], expected);
             EXPECT_EQ(after.mxcsr & mxcsr_flags, precision_flag);
         }},
        {"sse_cvtps2dq_only", sse_cvtps2dq_only, Isa::sse2, {{ROLE_C_GPR}, {x, t}},
         [](const MachineState&, const MachineState& after) {
             EXPECT_EQ(after.xmm[ROLE_X_XMM], (Lanes{0, 0, 0, 0}));
             EXPECT_EQ(after.mxcsr & mxcsr_flags, 0u);
         }},
        {"sse_cvtdq2ps_cvtps2dq", sse_cvtdq2ps_cvtps2dq, Isa::sse2, {{ROLE_C_GPR}, {x, t, u}},
         [](const MachineState&, const MachineState& after) {
             // Doubling every step, the lanes reach 2^32 = 0 by step 32.
             EXPECT_EQ(after.xmm[ROLE_X_XMM], (Lanes{0, 0, 0, 0}));
             EXPECT_EQ(after.mxcsr & mxcsr_flags, 0u);
         }},
        {"sse_cvtdq2pd_only", sse_cvtdq2pd_only, Isa::sse2, {{ROLE_C_GPR}, {x, t}},
         [](const MachineState&, const MachineState& after) {
             // Lane 0 adds the low half of 2.0 (zero); lane 1 cycles with period 4.
             EXPECT_EQ(after.xmm[ROLE_X_XMM][0], 2u);
             EXPECT_EQ(after.xmm[ROLE_X_XMM][1], 5u);
             EXPECT_EQ(after.mxcsr & mxcsr_flags, 0u);
         }},
        {"sse_insext_pbsrd", sse_insext_pbsrd, Isa::sse41, {{ROLE_C_GPR, ROLE_S_GPR}, {x, t}},
         ends_with_scanned_chain},
        {"sse_insext_pbsrd_half", sse_insext_pbsrd_half, Isa::sse41, {{ROLE_C_GPR, ROLE_S_GPR}, {x, t}},
         [](const MachineState& before, const MachineState& after) {
             // Lanes 2 and 3 of T are never written: their entry values are
             // added at every step.
             const Lanes& t_in = before.xmm[ROLE_T_XMM];
             EXPECT_EQ(after.xmm[ROLE_X_XMM],
                       (Lanes{scanned_chain_end[0], scanned_chain_end[1],
                              9 + steps_per_call * t_in[2], 11 + steps_per_call * t_in[3]}));
         }},
        {"sse_cvtdq2ps_pbsrd_nocare", sse_cvtdq2ps_pbsrd_nocare, Isa::sse2, {{ROLE_C_GPR}, {x, t, k127}},
         ends_with_scanned_chain},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", sse_cvtdq2ps_pbsrd_msbcare_sse2, Isa::sse2,
         {{ROLE_C_GPR}, {x, t, u, k127, k31}}, ends_with_scanned_chain},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", sse_cvtdq2ps_pbsrd_msbcare_sse41, Isa::sse41,
         {{ROLE_C_GPR}, {x, t, m, k127, k31}}, ends_with_scanned_chain},
        {"sse_cvtdq2ps_pbsrd_roundcare", sse_cvtdq2ps_pbsrd_roundcare, Isa::sse2,
         {{ROLE_C_GPR}, {x, t, u, k127}}, ends_with_scanned_chain},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", sse_cvtdq2ps_pbsrd_bothcare_sse41, Isa::sse41,
         {{ROLE_C_GPR}, {x, t, u, m, k127, k31}}, ends_with_scanned_chain},
        {"sse_cvtdq2pd_pbsrd_nocare", sse_cvtdq2pd_pbsrd_nocare, Isa::sse2,
         {{ROLE_C_GPR}, {x, t, u, k1023}}, ends_with_scanned_chain},
        {"gpr_lzcnt", gpr_lzcnt, Isa::lzcnt, {{ROLE_C_GPR, ROLE_A_GPR, ROLE_S_GPR}, {}},
         [](const MachineState&, const MachineState& after) {
             EXPECT_EQ(after.gpr[ROLE_A_GPR], scanned_chain_end[0]);
         }},
        {"sse_cvtdq2ps_pbsrd_clampcare", sse_cvtdq2ps_pbsrd_clampcare, Isa::sse2,
         {{ROLE_C_GPR}, {x, t, u, k127, ROLE_K158_XMM}}, ends_with_scanned_chain},
        {"sse_pshufb_pbsrd", sse_pshufb_pbsrd, Isa::ssse3,
         {{ROLE_C_GPR}, {x, t, u, ROLE_KNIB_LO_XMM, ROLE_KNIB_HI_XMM, ROLE_KBYTE_POS_XMM}},
         ends_with_scanned_chain},
        {"avx512_nothing", avx512_nothing, Isa::avx512f,
         {{ROLE_C_GPR}, {}, {ROLE_ZX_ZMM}, true},
         [](const MachineState& before, const MachineState& after) {
             for (std::size_t lane = 0; lane < 16; ++lane) {
                 EXPECT_EQ(after.zmm[ROLE_ZX_ZMM][lane],
                           chain_start[lane % 4] + steps_per_call * before.zmm[ROLE_ZT_ZMM][lane]);
             }
         }},
        {"avx512_vplzcntd_pbsrd", avx512_vplzcntd_pbsrd, Isa::avx512cd,
         {{ROLE_C_GPR}, {}, {ROLE_ZX_ZMM, ROLE_ZT_ZMM, ROLE_ZK31_ZMM}, true},
         ends_with_scanned_chain_in_16_lanes},
        {"avx512_vcvtudq2ps_pbsrd_rz", avx512_vcvtudq2ps_pbsrd_rz, Isa::avx512f,
         {{ROLE_C_GPR}, {}, {ROLE_ZX_ZMM, ROLE_ZT_ZMM, ROLE_ZK127_ZMM}, true},
         ends_with_scanned_chain_in_16_lanes},
    };
}

struct Seed {
    const char* name;
    MachineState (*make)();
};
const Seed seeds[] = {{"zeros", zero_seed}, {"pattern", pattern_seed}};

TEST(KernelContract, EveryKernelKeepsTheContractAndEndsItsChain) {
    for (const KernelCase& kernel : kernel_cases()) {
        if (kernel.clobbers.zmm_kernel || !this_processor_runs(kernel.needs)) continue;
        for (const Seed& seed : seeds) {
            SCOPED_TRACE(std::string(kernel.name) + " with " + seed.name);
            const MachineState before = seed.make();
            const MachineState after = call(kernel.kernel, before);
            EXPECT_EQ(contract_violations(before, after, kernel.clobbers),
                      std::vector<std::string>{});
            kernel.check_chain(before, after);
        }
    }
}

// With the zmm state seeded too: the upper halves of zmm0-15, zmm16-31 and
// the opmask registers, which only the zmm kernels may write, and those
// only as their roles and VZEROUPPER allow.
TEST(KernelContract, EveryKernelKeepsTheZmmStateAndOpmasks) {
    SKIP_UNLESS_PROCESSOR_RUNS(Isa::avx512f);
    for (const KernelCase& kernel : kernel_cases()) {
        if (!this_processor_runs(kernel.needs)) continue;
        for (const Seed& seed : seeds) {
            SCOPED_TRACE(std::string(kernel.name) + " with " + seed.name);
            const MachineState before = seed.make();
            const MachineState after = call_avx512(kernel.kernel, before);
            EXPECT_EQ(contract_violations(before, after, kernel.clobbers),
                      std::vector<std::string>{});
            EXPECT_EQ(zmm_violations(before, after, kernel.clobbers), std::vector<std::string>{});
            kernel.check_chain(before, after);
        }
    }
}

Lanes lanes_of(const std::uint32_t* vector) { return {vector[0], vector[1], vector[2], vector[3]}; }

TEST(KernelContract, ConstantBlockIsUnchangedAfterEveryKernel) {
    for (const KernelCase& kernel : kernel_cases()) {
        if (kernel.clobbers.zmm_kernel || !this_processor_runs(kernel.needs)) continue;
        SCOPED_TRACE(kernel.name);
        call(kernel.kernel, pattern_seed());
        EXPECT_EQ(lanes_of(chain_start), (Lanes{2, 5, 9, 11}));
        EXPECT_EQ(lanes_of(top_bit_index), (Lanes{31, 31, 31, 31}));
        EXPECT_EQ(lanes_of(f32_exponent_bias), (Lanes{127, 127, 127, 127}));
        EXPECT_EQ(lanes_of(f64_exponent_bias), (Lanes{1023, 0, 1023, 0}));
    }
}

// The check itself must catch what it is there to catch.
TEST(KernelContract, CheckedCallCatchesBrokenKernels) {
    struct Broken {
        kernel_fn kernel;
        std::string problem;
    };
    const Broken broken[] = {
        {clobbers_rbx, "gpr 3 changed"},
        {clobbers_xmm6, "xmm6 changed"},
        {writes_stack, "stack below the return slot written"},
    };
    for (const Broken& b : broken) {
        const MachineState before = pattern_seed();
        EXPECT_EQ(contract_violations(before, call(b.kernel, before), Clobbers{}),
                  std::vector<std::string>{b.problem});
    }
}

}  // namespace

namespace {

TEST(KernelContract, ZmmCheckCatchesBrokenKernels) {
    SKIP_UNLESS_PROCESSOR_RUNS(Isa::avx512f);
    const MachineState before = pattern_seed();
    EXPECT_EQ(zmm_violations(before, call_avx512(writes_k1, before), Clobbers{}),
              std::vector<std::string>{"k1 changed"});
    std::vector<std::string> not_cleared;
    for (int r = 0; r < 16; ++r) not_cleared.push_back("zmm" + std::to_string(r) + " lane 4 not cleared");
    EXPECT_EQ(zmm_violations(before, call_avx512(forgets_vzeroupper, before), {{}, {}, {}, true}),
              not_cleared);
}

}  // namespace

namespace {

// Throughput kernels, called as the stats tool calls them. Under System V
// only rbx, rbp and r12-r15 must come back, and they do: the chains kept
// there are restored and cannot be read, every other chain can.
enum class Bank { gpr, xmm, zmm };

struct ThroughputCase {
    const char* name;
    kernel_fn kernel;
    Isa needs;
    std::uint32_t chains;
    Bank bank;
    std::vector<int> chain_registers;  // X (or A) of each chain that can be read after the call
    // Its value at the end, given the seed: lanes of X (A in lane 0).
    std::function<ZmmLanes(const MachineState& before, int chain_register)> end;
};

ZmmLanes widened(const Lanes& lanes) {
    ZmmLanes wide{};
    for (std::size_t i = 0; i < 16; ++i) wide[i] = lanes[i % 4];
    return wide;
}

std::vector<int> every_other(int first, int last) {
    std::vector<int> registers;
    for (int r = first; r <= last; r += 2) registers.push_back(r);
    return registers;
}

std::vector<int> every_third(int first, int count) {
    std::vector<int> registers;
    for (int c = 0; c < count; ++c) registers.push_back(first + 3 * c);
    return registers;
}

std::vector<ThroughputCase> throughput_cases() {
    const auto scanned = [](const MachineState&, int) { return widened(scanned_chain_end); };
    const auto scanned_word = [](const MachineState&, int) {
        return widened(splat(scanned_chain_end[0]));
    };
    const std::vector<int> a13_visible{rdx, rsi, rdi, r8, r9, r10, r11};
    const std::vector<int> as7_visible{rdx, rsi, r8, r10};
    const Bank gpr = Bank::gpr, xmm = Bank::xmm, zmm = Bank::zmm;
    return {
        {"gpr_nothing", gpr_nothing_throughput, Isa::base, 13, gpr, a13_visible,
         [](const MachineState& before, int) {
             return widened(splat(std::uint32_t(2 + steps_per_call * before.gpr[rax])));
         }},
        {"gpr_bsr", gpr_bsr_throughput, Isa::base, 7, gpr, as7_visible, scanned_word},
        {"gpr_lzcnt", gpr_lzcnt_throughput, Isa::lzcnt, 7, gpr, as7_visible, scanned_word},
        {"sse_nothing", sse_nothing_throughput, Isa::sse2, 15, xmm,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         [](const MachineState& before, int) {
             return widened(chain_after_baseline(before.xmm[15]));
         }},
        {"sse_cvtdq2ps_only", sse_cvtdq2ps_only_throughput, Isa::sse2, 8, xmm,
         every_other(0, 14),
         [](const MachineState&, int) {
             Lanes expected{2, 5, 9, 11};
             for (std::uint32_t& lane : expected) {
                 for (std::uint32_t step = 0; step < steps_per_call; ++step) lane = cvtdq2ps_step(lane);
             }
             return widened(expected);
         }},
        {"sse_cvtps2dq_only", sse_cvtps2dq_only_throughput, Isa::sse2, 8, xmm, every_other(0, 14),
         [](const MachineState&, int) { return widened(splat(0)); }},
        {"sse_cvtdq2ps_cvtps2dq", sse_cvtdq2ps_cvtps2dq_throughput, Isa::sse2, 5, xmm,
         every_third(0, 5), [](const MachineState&, int) { return widened(splat(0)); }},
        {"sse_insext_pbsrd", sse_insext_pbsrd_throughput, Isa::sse41, 8, xmm, every_other(0, 14),
         scanned},
        {"sse_insext_pbsrd_half", sse_insext_pbsrd_half_throughput, Isa::sse41, 8, xmm,
         every_other(0, 14),
         [](const MachineState& before, int x) {
             // Each chain's T, the register after its X, adds its entry lanes 2 and 3.
             const Lanes& t = before.xmm[static_cast<std::size_t>(x + 1)];
             return widened({scanned_chain_end[0], scanned_chain_end[1],
                             9 + steps_per_call * t[2], 11 + steps_per_call * t[3]});
         }},
        {"sse_cvtdq2ps_pbsrd_nocare", sse_cvtdq2ps_pbsrd_nocare_throughput, Isa::sse2, 7, xmm,
         every_other(0, 12), scanned},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse2", sse_cvtdq2ps_pbsrd_msbcare_sse2_throughput, Isa::sse2,
         4, xmm, every_third(0, 4), scanned},
        {"sse_cvtdq2ps_pbsrd_msbcare_sse41", sse_cvtdq2ps_pbsrd_msbcare_sse41_throughput,
         Isa::sse41, 6, xmm, every_other(1, 11), scanned},
        {"sse_cvtdq2ps_pbsrd_roundcare", sse_cvtdq2ps_pbsrd_roundcare_throughput, Isa::sse2, 5,
         xmm, every_third(0, 5), scanned},
        {"sse_cvtdq2ps_pbsrd_bothcare_sse41", sse_cvtdq2ps_pbsrd_bothcare_sse41_throughput,
         Isa::sse41, 4, xmm, every_third(1, 4), scanned},
        {"sse_cvtdq2pd_pbsrd_nocare", sse_cvtdq2pd_pbsrd_nocare_throughput, Isa::sse2, 5, xmm,
         every_third(0, 5), scanned},
        {"sse_cvtdq2ps_pbsrd_clampcare", sse_cvtdq2ps_pbsrd_clampcare_throughput, Isa::sse2, 4,
         xmm, every_third(0, 4), scanned},
        {"sse_pshufb_pbsrd", sse_pshufb_pbsrd_throughput, Isa::ssse3, 4, xmm, every_third(0, 4),
         scanned},
        {"avx512_nothing", avx512_nothing_throughput, Isa::avx512f, 31, zmm, every_other(16, 31),
         [](const MachineState& before, int) {
             // Every chain adds T, zmm0, never written.
             ZmmLanes expected{};
             for (std::size_t lane = 0; lane < 16; ++lane) {
                 expected[lane] = chain_start[lane % 4] + steps_per_call * before.zmm[0][lane];
             }
             return expected;
         }},
        {"avx512_vplzcntd_pbsrd", avx512_vplzcntd_pbsrd_throughput, Isa::avx512cd, 15, zmm,
         every_other(16, 28), scanned},
        {"avx512_vcvtudq2ps_pbsrd_rz", avx512_vcvtudq2ps_pbsrd_rz_throughput, Isa::avx512f, 15,
         zmm, every_other(16, 28), scanned},
    };
}

// Every register that the System V convention lets a callee change.
Clobbers system_v_volatile(const ThroughputCase& c) {
    Clobbers clobbers{{rcx, rdx, rsi, rdi, r8, r9, r10, r11}, {}, {}, c.bank == Bank::zmm, true,
                      std::uint64_t{steps_per_call} * c.chains};
    for (int r = 0; r < 16; ++r) clobbers.xmms.push_back(r);
    for (int r = 0; r < 32; ++r) clobbers.zmms.push_back(r);
    return clobbers;
}

ZmmLanes chain_value(const MachineState& after, const ThroughputCase& c, int r) {
    const auto n = static_cast<std::size_t>(r);
    switch (c.bank) {
        case Bank::gpr: return widened(splat(static_cast<std::uint32_t>(after.gpr[n])));
        case Bank::xmm: return widened(after.xmm[n]);
        case Bank::zmm: return after.zmm[n];
    }
    return {};
}

TEST(ThroughputKernels, KeepTheContractAndEveryChainEndsWhereItsStartLeads) {
    for (const ThroughputCase& c : throughput_cases()) {
        if (!this_processor_runs(c.needs)) continue;
        for (const Seed& seed : seeds) {
            SCOPED_TRACE(std::string(c.name) + " with " + seed.name);
            const MachineState before = seed.make();
            const bool zmm = c.bank == Bank::zmm;
            const MachineState after = zmm ? call_avx512(c.kernel, before) : call(c.kernel, before);
            EXPECT_EQ(contract_violations(before, after, system_v_volatile(c)),
                      std::vector<std::string>{});
            if (zmm) {
                EXPECT_EQ(zmm_violations(before, after, system_v_volatile(c)),
                          std::vector<std::string>{});
            }
            for (int r : c.chain_registers) EXPECT_EQ(chain_value(after, c, r), c.end(before, r)) << r;
        }
    }
}

#if BSR_HAVE_SIMDE
TEST(ThroughputKernels, TheSimdLibrarysChainsEndWhereItsChainEnds) {
    const auto ends = sse_simde_pbsrd_throughput_chain_ends(1000);
    ASSERT_EQ(ends.size(), simde_throughput_chains);
    for (const auto& end : ends) EXPECT_EQ(end, (std::array<std::uint32_t, 4>{3963145, 3963198, 3963240, 3963250}));
    EXPECT_EQ(sse_simde_pbsrd_throughput(), 200000 * simde_throughput_chains);
}
#endif

}  // namespace
