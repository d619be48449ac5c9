// The walk of a routine's machine code, decoded with Zydis where the build
// has it: every instruction reachable from its entry, both ways of each
// branch and into each direct call. What the code digest is taken of, and
// what a timing brings into the caches before it times the routine.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_CODE_WALK_H
#define BSR_LATENCY_DRIVER_REGISTRY_CODE_WALK_H

#include <cstdint>
#include <optional>
#include <vector>

// The 64-byte lines that a call of the routine at `entry` reads: those of
// every instruction its walk reaches, and those of every operand it reads
// relative to the instruction pointer (its constants), each once, in
// ascending order. None where the build has no decoder or the code cannot
// be followed (an indirect jump or call).
std::optional<std::vector<std::uintptr_t>> routine_lines(const void* entry);

inline constexpr std::uintptr_t cache_line_bytes = 64;

#endif
