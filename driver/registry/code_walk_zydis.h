// The walk itself, for the registry's files that read the decoded
// instructions (built with Zydis alone).
#ifndef BSR_LATENCY_DRIVER_REGISTRY_CODE_WALK_ZYDIS_H
#define BSR_LATENCY_DRIVER_REGISTRY_CODE_WALK_ZYDIS_H

#include <Zydis/Zydis.h>

#include <cstdint>
#include <optional>
#include <vector>

struct Reached {
    std::uintptr_t at = 0;
    ZydisDecodedInstruction in{};
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT]{};
    std::optional<std::uintptr_t> target{};  // of a branch or call
};

// Every instruction reachable from `entry`, in the order a walk that
// follows each branch both ways reaches them: an order the code alone
// decides, wherever the linker put it. None where an instruction does not
// decode or a branch's target is not in the code (an indirect jump).
std::optional<std::vector<Reached>> reach(const void* entry);

// Where a RIP-relative memory operand of `r` points.
std::optional<std::uintptr_t> rip_relative_address(const Reached& r, const ZydisDecodedOperand& operand);

#endif
