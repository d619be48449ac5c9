#include "checked_call.h"

MachineState call_checked(const void* routine, const MachineState& before, Recorded recorded) {
    MachineState after{};
    switch (recorded) {
        case Recorded::xmm: checked_call(routine, &before, &after); break;
        case Recorded::ymm: checked_call_avx(routine, &before, &after); break;
        case Recorded::zmm: checked_call_avx512(routine, &before, &after); break;
    }
    return after;
}

MachineState zero_seed() {
    MachineState state{};
    state.mxcsr = default_mxcsr;
    return state;
}

MachineState pattern_seed() {
    MachineState state{};
    for (std::uint32_t r = 0; r < 16; ++r) {
        state.gpr[r] = 0x0101010101010101ULL * (0x10 + r) + 0x0C;
    }
    for (std::uint32_t r = 0; r < 32; ++r) {
        for (std::uint32_t lane = 0; lane < 16; ++lane) {
            state.zmm[r][lane] = 0x9E3779B9U * (16 * r + lane + 1);
        }
    }
    for (std::uint32_t r = 0; r < 16; ++r) {
        for (std::uint32_t lane = 0; lane < 4; ++lane) state.xmm[r][lane] = state.zmm[r][lane];
    }
    for (std::uint32_t k = 0; k < 8; ++k) state.k[k] = 0x1111U * (k + 1);
    state.mxcsr = default_mxcsr;
    return state;
}

std::vector<std::uint32_t> upper_lanes(const MachineState& state, std::size_t reg, Recorded recorded) {
    const std::size_t lanes = recorded == Recorded::zmm ? 16 : recorded == Recorded::ymm ? 8 : 4;
    return {state.zmm[reg].begin() + 4, state.zmm[reg].begin() + static_cast<std::ptrdiff_t>(lanes)};
}

Allowed latency_kernel_contract(bool vex, bool evex) {
    Allowed a;
    a.uppers_zeroed = vex;
    a.gpr_free[rax] = a.gpr_free[rcx] = a.gpr_free[rdx] = true;
    for (int r = 0; r <= 5; ++r) a.vector_free[static_cast<std::size_t>(r + (evex ? 16 : 0))] = true;
    a.returns = 200000;
    return a;
}

Allowed convention_contract(bool windows, std::optional<std::uint64_t> returns) {
    Allowed a;
    for (int r : {rax, rcx, rdx, r8, r9, r10, r11}) a.gpr_free[static_cast<std::size_t>(r)] = true;
    if (!windows) a.gpr_free[rsi] = a.gpr_free[rdi] = true;
    for (std::size_t r = 0; r < 32; ++r) a.vector_free[r] = !windows || r < 6 || r >= 16;
    a.opmasks_free = true;
    a.stack = true;
    a.returns = returns;
    return a;
}

std::vector<std::string> contract_violations(const MachineState& before, const MachineState& after,
                                             const Allowed& allowed, Recorded recorded) {
    std::vector<std::string> problems;
    if (allowed.returns && after.gpr[rax] != *allowed.returns) {
        problems.push_back("returned " + std::to_string(after.gpr[rax]));
    }
    for (std::size_t r = 0; r < 16; ++r) {
        if (r == rax || r == rsp || allowed.gpr_free[r]) continue;
        if (after.gpr[r] != before.gpr[r]) problems.push_back("gpr " + std::to_string(r) + " changed");
    }
    if (after.gpr[rsp] != after.rsp_at_call) problems.push_back("rsp changed");
    for (std::size_t r = 0; r < 16; ++r) {
        if (!allowed.vector_free[r] && after.xmm[r] != before.xmm[r]) {
            problems.push_back("xmm" + std::to_string(r) + " changed");
        }
    }
    if (recorded == Recorded::zmm) {
        for (std::size_t r = 16; r < 32; ++r) {
            if (!allowed.vector_free[r] && after.zmm[r] != before.zmm[r]) {
                problems.push_back("zmm" + std::to_string(r) + " changed");
            }
        }
        for (std::size_t k = 0; k < 8; ++k) {
            if (!allowed.opmasks_free && (after.k[k] & 0xFFFF) != (before.k[k] & 0xFFFF)) {
                // Appended piece by piece: "k" + std::to_string trips GCC 12's -Wrestrict.
                std::string mask = "k";
                mask += std::to_string(k);
                problems.push_back(mask + " changed");
            }
        }
    }
    if (allowed.uppers_zeroed && recorded != Recorded::xmm) {
        for (std::size_t r = 0; r < 16; ++r) {
            const std::vector<std::uint32_t> expected =
                *allowed.uppers_zeroed ? std::vector<std::uint32_t>(upper_lanes(after, r, recorded).size())
                                       : upper_lanes(before, r, recorded);
            if (upper_lanes(after, r, recorded) != expected) {
                problems.push_back("upper bits of zmm" + std::to_string(r) +
                                   (*allowed.uppers_zeroed ? " not zeroed" : " changed"));
            }
        }
    }
    constexpr std::uint32_t mxcsr_control_bits = 0xFFC0;
    if ((after.mxcsr & mxcsr_control_bits) != (before.mxcsr & mxcsr_control_bits)) {
        problems.push_back("MXCSR control bits changed");
    }
    if (!allowed.stack) {
        for (std::uint8_t byte : after.stack_below_return_slot) {
            if (byte != STACK_PATTERN) {
                problems.push_back("stack below the return slot written");
                break;
            }
        }
    }
    return problems;
}
