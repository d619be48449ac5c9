// The rows that the programs measure: bsr_latency's fixed run table of
// fifteen, and after them the bit scans in use today, which the companion
// tools add.
#ifndef BSR_LATENCY_DRIVER_RUN_TABLE_H
#define BSR_LATENCY_DRIVER_RUN_TABLE_H

#include <span>
#include <string>

#include "cpu_features.h"
#include "kernels.h"

struct Row {
    const char* name;      // also the kernel's symbol name
    kernel_fn kernel;      // null where this build leaves the row out
    Isa needs;             // the extension its instructions need
    const char* computes = "";  // what one step does, in a few words
    kernel_fn throughput = nullptr;  // the step on independent chains; returns all their steps
    unsigned lanes = 1;    // the values one step works on: 1, 4 or 16 (2 for the half rows)
};

// Scalar rows ("gpr_...") come first, then the vector rows ("sse_...").
bool is_scalar_row(const Row& row);

// The fifteen rows of bsr_latency, in their fixed order.
std::span<const Row> run_table();

// The fifteen, then gpr_lzcnt, sse_cvtdq2ps_pbsrd_clampcare,
// sse_pshufb_pbsrd, sse_simde_pbsrd and the avx512_ rows.
std::span<const Row> every_row();

// The row of `table` named so, or null.
const Row* find_row(std::span<const Row> table, const std::string& name);

// Whether this build has the row's kernel and this processor can run it.
bool can_run_row(const Row& row, const CpuFeatures& features);

// For a row that cannot run: the extension it needs ("SSE4.1"), or "not
// built" where this build left its kernel out.
std::string missing_for(const Row& row);

// How a report marks a row that did not run: "(needs SSE4.1)", "(not built)".
std::string unavailable_note(const std::string& missing);

// The baseline of a row's domain in `table`, the feedback addition alone:
// gpr_nothing for gpr_ rows, sse_nothing for sse_, avx512_nothing for
// avx512_; null where the table has none.
const Row* domain_baseline(std::span<const Row> table, const Row& row);

#endif
