// The rows that the programs measure: the hand-written ones of rows.def
// (bsr_latency's fixed run table of fifteen first, then the bit scans in
// use today), and after them the rows compiled from a C++ function.
#ifndef BSR_LATENCY_DRIVER_REGISTRY_RUN_TABLE_H
#define BSR_LATENCY_DRIVER_REGISTRY_RUN_TABLE_H

#include <bsr/origin.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bank.h"
#include "cpu_features.h"
#include "kernel_types.h"

using bsr::MethodOrigin;

struct Row {
    const char* name;         // the kernel's symbol name, for a hand-written row
    const char* computes;     // what one step does, in a few words
    const Bank* bank;         // the registers it works in
    unsigned lane_bits;       // the width of the lanes it scans
    Features needs;           // every extension its instructions need, its bank's included
    unsigned lanes;           // the values one step works on: 1, 2, 4, 8 or 16
    unsigned width;           // the 32-bit lanes of its register: 1, 4, 8 or 16
    kernel_fn kernel;         // the latency kernel: one chain
    kernel_fn throughput;     // the step on `chains` independent chains
    unsigned chains;
    step_once_fn step_once;   // one step, on `width` lanes
    scan_fn scan;             // the hand-written scanner of a whole bit scan, else null
    unsigned scan_inputs;     // the inputs one iteration of the scanner takes
    array_fn array;           // the step over an array, of a whole bit scan; else null
    MethodOrigin origin = MethodOrigin::hand_written;
    const char* function = nullptr;  // of bsr/bitscan.h, for a row that calls one
    bool compiled = false;           // from a C++ function (bsr/method.h), not rows.def or canaries.S
    const void* code = nullptr;      // a compiler's loop (or its canary), which --list decodes

    // Its step computes the bit scan of every lane: the exactness checker
    // runs it.
    bool whole_scan() const { return array != nullptr; }
};

// "gpr", "sse", "avx2" or "avx512": the first word of a row's name, its
// bank's domain.
std::string domain_of(const Row& row);
std::string_view domain_of_name(std::string_view row_name);

// One value at a time: the rows of the general registers ("gpr_...").
bool is_scalar(std::string_view row_name);
inline bool is_scalar(const Row& row) { return !row.bank->vector(); }

// The method a row is one way of writing: its name less the domain, a
// trailing "_cpp" and the level its instructions were picked for
// ("_sse2", "_ssse3", "_sse41"). A hand-written row and its bitscan.h
// twin, and one scan at several widths, are one method:
// "cvtdq2ps_pbsrd_bothcare" for sse_cvtdq2ps_pbsrd_bothcare_sse41_cpp and
// avx2_cvtdq2ps_pbsrd_bothcare.
std::string method_of_name(std::string_view row_name);

// The function of bsr/bitscan.h that the row of this name calls, in this
// build; null where none does.
const char* bitscan_function_of(std::string_view row_name);

// The fifteen rows of bsr_latency, in their fixed order.
std::span<const Row> run_table();

// Every row: the hand-written ones in the order of rows.def, then the
// compiled ones (bitscan.h, the SIMD library, the user's files).
std::span<const Row> every_row();

// Two rows of one name in `table`, where there are: the message, naming
// both ("two rows are named gpr_bsr: hand-written, and your file"). The
// build refuses most (the latency kernel of a row is a C function of its
// name); this says it where a build did not.
std::optional<std::string> duplicate_names(std::span<const Row> table);

// What stops the tools from trusting the table of rows, if anything:
// duplicate_names of every row and canary. They refuse to start then.
std::optional<std::string> registry_problem();

// The row of `table` named so, or null.
const Row* find_row(std::span<const Row> table, const std::string& name);

// The rows of `table` that `names` select (none: every row), in table
// order, each once; with `whole_scans` only rows with a scanner. Where a
// name is no such row, null, and `error` says why.
std::optional<std::vector<const Row*>> select_rows(std::span<const Row> table,
                                                   const std::vector<std::string>& names,
                                                   bool whole_scans, std::string* error);

// The extensions of the row that this processor or system lacks; none
// where it runs.
Features missing_for(const Row& row, const CpuFeatures& features);
bool can_run_row(const Row& row, const CpuFeatures& features);

// How a report marks a row that cannot run: "(needs SSE4.1)", given what
// it lacks as features_text says it.
std::string unavailable_note(const std::string& missing);

// Where a row comes from, in a few words: "hand-written", "bitscan.h",
// "SIMDe", "your file"; and back.
const char* origin_text(MethodOrigin origin);
std::optional<MethodOrigin> origin_of_text(std::string_view text);

// Whether some version of the tools has a row of this name: this build's
// own rows, and those that a build may lack (SIMDe's, without SIMDe).
bool built_in_row_name(std::string_view name);

// The baseline of a row's domain in `table`, the feedback addition alone:
// gpr_nothing, sse_nothing, avx2_nothing or avx512_nothing; null where the
// table has none.
const Row* domain_baseline(std::span<const Row> table, const Row& row);

// `text` kept for the life of the program: the names and texts of the rows
// made at start (compiled rows, the compilers' loops).
const char* kept_text(std::string text);

// Adds a compiled row (bsr/method.h does, before main); a canary joins
// canary_rows() instead.
void register_compiled_row(const Row& row);

// The exactness checker's canaries (canary_steps.def, methods/canaries.cpp):
// in every bank, the hand-written ones, through the bank's scanner and
// array kernel; for every shape of the compiled array loop, the compiled
// ones. Each is a whole bit scan right for every nonzero input but the
// value of canary_input, where it gives one too many.
std::span<const Row> canary_rows();

#endif
