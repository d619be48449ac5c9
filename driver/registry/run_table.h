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
#include "driver/platform/cpu.h"
#include "kernels/kernel_types.h"

using bsr::MethodOrigin;

// A compiler's own loop: who compiled it and at which level of x86-64
// (-march=x86-64 is 1, x86-64-v2 2, ...).
struct CompilerLoop {
    const char* compiler = nullptr;  // "gcc", "clang"; null: no compiler's loop
    unsigned level = 0;
};

// The same as a record keeps it.
struct CompilerLoopFacts {
    std::string compiler;  // empty: no compiler's loop
    unsigned level = 0;
};

// A row: its code's entries and the facts about it, each set where the row
// is declared (rows.def, BSR_METHOD, the compilers' loops) and read from
// here alone, never from its name.
struct Row {
    const char* name;         // the kernel's symbol name, for a hand-written row
    const char* computes;     // what one step does, in a few words
    const Bank* bank;         // the registers it works in
    unsigned lane_bits;       // the width of the lanes it scans
    Features needs;           // every extension its instructions need, its bank's included
    unsigned lanes;           // the values one step works on: 1, 2, 4, 8 or 16
    unsigned width;           // the 32-bit lanes of its register: 1, 4, 8 or 16
    kernel_fn kernel = nullptr;      // the latency kernel: one chain
    kernel_fn throughput = nullptr;  // the step on `chains` independent chains
    unsigned chains = 0;
    step_once_fn step_once = nullptr;  // one step, on `width` lanes
    scan_fn scan = nullptr;            // the hand-written scanner of a whole bit scan of 32-bit lanes, else null
    scan_64_fn scan_64 = nullptr;      // the same of 64-bit lanes
    unsigned scan_inputs = 0;          // the inputs one iteration of the scanner takes
    array_fn array = nullptr;          // the step over an array, of a whole bit scan; else null
    MethodOrigin origin = MethodOrigin::hand_written;
    // The method it is one way of writing: a hand-written row and the
    // function of bitscan.h that follows it, and one scan at several widths
    // or for several levels, are one method ("cvtdq2ps_pbsrd_bothcare").
    const char* method = nullptr;
    const char* twin = nullptr;      // the hand-written row a bitscan.h row follows, if any
    const char* function = nullptr;  // of bsr/bitscan.h, for a row that calls one
    bool compiled = false;           // from a C++ function (bsr/method.h), not rows.def or canaries.S
    const void* code = nullptr;      // a compiler's loop (or its canary), which --list decodes
    CompilerLoop loop{};             // a compiler's loop: whose, at which level
    const char* canary = nullptr;    // a compiler's loop or a dispatcher: its canary, one too many at one input
    const char* calls = nullptr;     // a dispatcher (bsr/dispatch.h): the row of the method it calls here
    // A dispatcher run while BSR_MAX_LEVEL was set: the level it took
    // under that cap (the machine's own where the cap lies above it).
    const char* capped_at = nullptr;
    bool baseline = false;           // the feedback addition alone: its domain's baseline
    // Its step writes T lane by lane (PINSRD), its first write reading the
    // lanes the call found there: the one register besides a baseline's
    // addend that a kernel reads before it writes it.
    bool merges_into_t = false;
    // What it gives for 0 no manual promises (BSR leaves its destination as
    // it was): whatever the tries saw, it varies.
    bool zero_undefined = false;

    // Its step computes the bit scan of every lane (rows.def's SCAN; every
    // compiled row): the exactness checker runs it, through `array`.
    bool scans = false;

    bool whole_scan() const { return scans; }
    // Its hand-written scanner, of either lane width; null where it has none.
    const void* scanner() const {
        return scan != nullptr ? reinterpret_cast<const void*>(scan) : reinterpret_cast<const void*>(scan_64);
    }
    // One value at a time, in the general registers.
    bool scalar() const { return !bank->vector(); }
};

// What a record keeps of a row beyond its figures: the facts of its
// declaration, as the build that ran it knew them, so that a report of the
// record needs neither that build nor the row's name.
struct RowFacts {
    std::string name;
    MethodOrigin origin = MethodOrigin::hand_written;
    Features requirement = 0;  // every extension the row needs
    unsigned lane_bits = 32;   // of the lanes (or values) it scans
    unsigned register_bits = 0;  // its bank's registers: 32 or 64 for one value; 0: not known
    std::string method{};      // Row::method
    std::string twin{};        // Row::twin, or empty
    std::string function{};    // Row::function, or empty
    CompilerLoopFacts loop{};  // Row::loop
    std::string calls{};       // Row::calls, or empty
    std::string capped_at{};   // Row::capped_at, or empty
    std::string compiler{};    // of a compiler's loop: what compiled it, what it became
    bool zero_undefined = false;
    bool whole_scan = true;  // Row::whole_scan: a baseline or part of a step is not
    // The digest of the machine code the tools run of it (code_digest.h),
    // so that records of two machines tell one method's code from another
    // build's; empty where none was taken.
    std::string code{};

    bool scalar() const { return register_bits != 0 && register_bits <= 64; }
    bool compiler_loop() const { return !loop.compiler.empty(); }
    // bsr::highest_bits, which calls another row's method: shown beside
    // the picks, never one of them.
    bool dispatcher() const { return origin == MethodOrigin::dispatcher; }
};

// The facts of a row of this build (compiler: what_it_does's text of a
// compiler's loop, which the caller works out).
RowFacts facts_of(const Row& row, std::string compiler = {});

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

// The lane widths as a sentence names them, for what refuses another:
// "8, 16, 32 or 64".
std::string lane_widths_text();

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

// The row of this name that some build of the tools has: this build's own
// rows, and those a build may lack (a SIMD library's, without the library;
// a compiler's loops, without the compiler), with their facts; null where
// none has it (a user's row, or no row at all).
const Row* known_row(std::string_view name);

// The baseline of a row's domain in `table`, the feedback addition alone
// (gpr_nothing, gpr64_nothing, sse_nothing, avx2_nothing or avx512_nothing): the row of
// `table` marked as a baseline whose bank has the row's domain; null where
// the table has none.
const Row* domain_baseline(std::span<const Row> table, const Row& row);

// `text` kept for the life of the program: the names and texts of the rows
// made at start (compiled rows, the compilers' loops).
const char* kept_text(std::string text);

// Adds a compiled row (bsr/method.h does, before main); a canary joins
// canary_rows() instead.
void register_compiled_row(const Row& row);

// Adds the facts of a row that other builds have and this one lacks (a
// SIMD library's row, another compiler's loop), for known_row.
void register_row_of_other_builds(const Row& row);

// The exactness checker's canaries (canary_steps.def, methods/canaries.cpp):
// in every bank, the hand-written ones, through the bank's scanner and
// array kernel; for every shape of the compiled array loop, the compiled
// ones. Each is a whole bit scan right for every nonzero input but the
// value of canary_input, where it gives one too many.
std::span<const Row> canary_rows();

#endif
