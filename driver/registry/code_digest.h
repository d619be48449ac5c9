// The digest of a row's machine code: what a check's result depends on
// besides the processor, so that a result kept for one code is never
// taken for another (the check cache), and records of two machines can
// tell the same method's code from another build's.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_CODE_DIGEST_H
#define BSR_LATENCY_DRIVER_REGISTRY_CODE_DIGEST_H

#include <optional>
#include <string>

#include "run_table.h"

// The digest of every instruction reachable from `entry` (both ways of
// each branch, into each direct call): its bytes, with a branch's target
// taken as its place in the walk and a RIP-relative operand as the bytes
// it reads, so that the same code linked anywhere digests alike; none where the build
// has no decoder (Zydis) or the code cannot be followed (an indirect jump).
std::optional<std::string> routine_digest(const void* entry);

// The digest of each routine of the row that the tools run (its latency
// and throughput kernels, one-step entry, scanner and array path, or a
// compiler's loop); none where one of them has none.
std::optional<std::string> row_code_digest(const Row& row);

// The digest of the whole program file, where it can be read: what a row's
// code digest falls back to where the build cannot take one per routine.
std::optional<std::string> program_digest();

#endif
