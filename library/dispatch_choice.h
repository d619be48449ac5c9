// What bsr::highest_bits decides at its first call on x86-64, as pure
// functions of the processor's answers, so that the tests can ask them of
// a fake processor (tests/fake_processor.h): the levels of the table, the
// highest one a processor and its operating system run, and the table's
// method of each lane width there.
#ifndef BSR_LATENCY_DISPATCH_DISPATCH_CHOICE_H
#define BSR_LATENCY_DISPATCH_DISPATCH_CHOICE_H

#include <cstddef>
#include <span>

#include "cpu/cpu_features.h"
#include "cpu/levels.h"
#include "dispatch_target.h"

namespace bsr::dispatch_detail {

// The levels of the table: the vector levels of levels.def, lowest first,
// each with everything below it; a line of the table names one by its
// token (LevelToken::avx2), an index into dispatch_levels().
using cpu::Level;
constexpr std::span<const Level> dispatch_levels() { return cpu::vector_levels(); }
enum class LevelToken : std::size_t {
#define BSR_LEVEL_TOKEN_VALUES(token)
#define BSR_LEVEL_TOKEN_VECTORS(token) token,
#define LEVEL(kind, token, ...) BSR_LEVEL_TOKEN_##kind(token)
#include "cpu/levels.def"
#undef LEVEL
#undef BSR_LEVEL_TOKEN_VALUES
#undef BSR_LEVEL_TOKEN_VECTORS
};

// A line of the table (dispatch_table.h, or the one BSR_DISPATCH_TABLE names).
struct TableEntry {
    unsigned lane_bits;
    std::size_t level;     // in dispatch_levels()
    bool one_value;        // a method of one value (VALUES) on each element, widened to its type
    const char* row;       // the row of the tools that proves and times `function`
    const char* function;  // of bsr/bitscan.h, as the table names it
    const char* zero;      // what `function` gives for 0, which the scan makes -1
    Scan scan;
};
std::span<const TableEntry> dispatch_table();

// The highest level that `processor` lists and its operating system saves
// the registers of (XCR0): an index into dispatch_levels().
std::size_t highest_level(const cpu::Processor& processor);

// The entry of `lane_bits` at the highest level of the table not above
// `level`: what a machine at `level` takes. Every width has one at x86-64.
const TableEntry& entry_for(unsigned lane_bits, std::size_t level);

}  // namespace bsr::dispatch_detail

#endif
