// The checker proves itself before a tool checks anything, on its
// canaries (run_table.h's canary_rows()): bit scans right for every
// nonzero input but the one in canary_input. For each shape of scanner
// that checking the rows will run, the canary of that shape, wrong at one
// telling input after another, must be found wrong there and nowhere else.
#ifndef BSR_LATENCY_DRIVER_MEASURING_SELF_CHECK_H
#define BSR_LATENCY_DRIVER_MEASURING_SELF_CHECK_H

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "driver/platform/cpu.h"
#include "driver/registry/run_table.h"
#include "exactness_check.h"

// The canary that runs the shapes which checking `row` runs: a
// hand-written row's scanner and array kernel are its bank's, a compiled
// row's array loop is that of its lane type and chains, each of its lane
// width; one that needs no extension the row does not, where there is
// one. Null where there is none.
const Row* canary_for(const Row& row);

// Where the canary is wrong: `value` in every lane of its width.
void set_canary_input(const Row& canary, std::uint64_t value);

// The shapes a canary stands for, in words: "the hand-written scanner and
// array kernel of the xmm bank", "the compiled array loop of the ymm bank
// with 4 chains".
std::string shape_name(const Row& canary);

// Sets canary_input to `wrong_input`, checks `range` and the sweep, if
// any (which hold it), and says what is amiss, if anything: the canary must be found wrong for that
// input alone, giving its bit scan plus one.
std::optional<std::string> canary_problem(const Row& canary, Range range, std::uint64_t wrong_input,
                                          const Workers& workers, const Sweep* sweep = nullptr);

// The quick self-check (well under 100 ms): for each shape that checking
// `rows` runs and this processor runs, its canary at a few telling inputs
// (the last lane of an iteration's last copy, the last input of a chunk,
// 2^32 - 1). The rows whose check cannot be trusted here, each with why
// and what to do: no canary proves its shape, or its shape's canary fails.
// The others may be checked; one row's trouble stays that row's.
std::map<const Row*, std::string> unprovable_rows(std::span<const Row* const> rows, const CpuFeatures& features);

// The first problem that unprovable_rows finds, naming the shape; nothing
// when all hold.
std::optional<std::string> self_check(std::span<const Row* const> rows, const CpuFeatures& features);

#endif
