// Calls a kernel with every register seeded and records every register,
// MXCSR and the stack below the return slot after it returns.
#ifndef BSR_LATENCY_TESTS_CHECKED_CALL_H
#define BSR_LATENCY_TESTS_CHECKED_CALL_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "checked_call_layout.h"
#include "kernels.h"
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
    // Moved only by checked_call_avx512.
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

extern "C" void checked_call(kernel_fn kernel, const MachineState* before, MachineState* after);
// Only where the processor has AVX-512F and the system enables it.
extern "C" void checked_call_avx512(kernel_fn kernel, const MachineState* before,
                                    MachineState* after);

// MXCSR as a process starts: all exceptions masked, round to nearest.
constexpr std::uint32_t default_mxcsr = 0x1F80;

// Every register zero.
MachineState zero_seed();
// Every register a different, recognisable, non-zero value; the low 128
// bits of zmm0-15 equal the xmm registers.
MachineState pattern_seed();

#endif
