// Calls a routine with every register seeded and records every register,
// MXCSR and the stack below the return slot after it returns; and what a
// kernel may change, by the calling conventions and by its own contract.
// Built for the tests and for the Windows contract check alike.
#ifndef BSR_LATENCY_TESTS_CHECKED_CALL_H
#define BSR_LATENCY_TESTS_CHECKED_CALL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checked_call_layout.h"
#include "lanes.h"

// General registers in the hardware encoding order.
enum Gpr { rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15 };

// A zmm register as sixteen 32-bit lanes.
using ZmmLanes = std::array<std::uint32_t, 16>;

struct alignas(64) MachineState {
    std::array<Lanes, 16> xmm;
    std::array<std::uint64_t, 16> gpr;
    std::uint32_t mxcsr;
    std::uint32_t unused;
    std::uint64_t rsp_at_call;
    std::array<std::uint8_t, STATE_STACK_BYTES> stack_below_return_slot;
    std::array<std::uint8_t, STATE_ZMM - STATE_STACK - STATE_STACK_BYTES> gap;
    // Moved by checked_call_avx (the low 256 bits) and checked_call_avx512.
    std::array<ZmmLanes, 32> zmm;
    std::array<std::uint64_t, 8> k;  // 16 bits used
};
static_assert(offsetof(MachineState, xmm) == STATE_XMM);
static_assert(offsetof(MachineState, gpr) == STATE_GPR);
static_assert(offsetof(MachineState, mxcsr) == STATE_MXCSR);
static_assert(offsetof(MachineState, rsp_at_call) == STATE_RSP_AT_CALL);
static_assert(offsetof(MachineState, stack_below_return_slot) == STATE_STACK);
static_assert(offsetof(MachineState, zmm) == STATE_ZMM);
static_assert(offsetof(MachineState, k) == STATE_K);
static_assert(sizeof(MachineState) == STATE_SIZE);

extern "C" {
void checked_call(const void* routine, const MachineState* before, MachineState* after);
// Only where the processor has AVX and the system enables it.
void checked_call_avx(const void* routine, const MachineState* before, MachineState* after);
// Only where the processor has AVX-512F and the system enables it.
void checked_call_avx512(const void* routine, const MachineState* before, MachineState* after);
// XGETBV(1) right after the kernel returns; only where XGETBV takes ECX=1.
std::uint32_t upper_state_after(std::uint32_t (*kernel)());
}

// How much of the vector state a checked call moved.
enum class Recorded { xmm, ymm, zmm };

// Calls `routine` through the widest checked call that `recorded` allows.
MachineState call_checked(const void* routine, const MachineState& before, Recorded recorded);

// MXCSR as a process starts: all exceptions masked, round to nearest.
constexpr std::uint32_t default_mxcsr = 0x1F80;

// The bits above 128 of each of zmm0-15 that `recorded` holds, as lanes.
std::vector<std::uint32_t> upper_lanes(const MachineState& state, std::size_t reg, Recorded recorded);

// Every register zero.
MachineState zero_seed();
// Every register a different, recognisable, non-zero value; the low 128
// bits of zmm0-15 equal the xmm registers.
MachineState pattern_seed();

// What a call may change: each vector register whole (free), its upper
// bits only (upper: the low 128 bits of zmm0-15 must be kept), or nothing
// (kept); general registers likewise; and whether it may write below its
// return slot. Upper bits of zmm0-15 are volatile under both conventions
// and never checked.
struct Allowed {
    std::array<bool, 16> gpr_free{};
    std::array<bool, 32> vector_free{};
    bool opmasks_free = false;
    // The bits above 128 of zmm0-15, where recorded: zeroed (VZEROUPPER),
    // kept (legacy SSE code does not touch them), or not checked.
    std::optional<bool> uppers_zeroed;
    bool stack = false;
    std::optional<std::uint64_t> returns;  // in rax; nothing for a routine returning void
};

// The contract of every latency kernel under either convention: eax (the
// count), ecx and edx, and the vector registers of its roles, 0 to 5 or
// (EVEX) 16 to 21; VEX and EVEX code zeroes the upper bits of zmm0-15,
// legacy code keeps them.
Allowed latency_kernel_contract(bool vex, bool evex);

// What the convention lets any callee change, and a stack of its own.
Allowed convention_contract(bool windows, std::optional<std::uint64_t> returns);

// Every way in which `after` breaks `allowed`, given what was recorded.
std::vector<std::string> contract_violations(const MachineState& before, const MachineState& after,
                                             const Allowed& allowed, Recorded recorded);

#endif
