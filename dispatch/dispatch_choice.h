// What bsr::highest_bits decides at its first call, as pure functions of
// the processor's answers, so that the tests can ask them of a fake
// processor (tests/fake_processor.h): the levels of the table, the highest
// one a processor and its operating system run, and the table's method of
// each lane width there.
#ifndef BSR_LATENCY_DISPATCH_DISPATCH_CHOICE_H
#define BSR_LATENCY_DISPATCH_DISPATCH_CHOICE_H

#include <cstddef>
#include <span>

#include "cpu_features.h"

namespace bsr::dispatch_detail {

// A level of the table, with everything below it: the vector levels of
// the atlas's verdict (levels() of programs/bsr_atlas/atlas.cpp, which a
// test holds them to), lowest first.
struct DispatchLevel {
    const char* token;  // as the table names it: x86_64, ssse3, sse41, avx2, avx512
    const char* name;   // as the atlas names it: x86-64, SSSE3, SSE4.1, AVX2, AVX-512
    Features features;
};
std::span<const DispatchLevel> dispatch_levels();

// The tokens by which the table names them, in the same order, and the
// GCC target of each, which the table's code of the level is built for.
enum class LevelToken : std::size_t { x86_64, ssse3, sse41, avx2, avx512 };
#define BSR_DISPATCH_LEVEL_x86_64 "sse2"
#define BSR_DISPATCH_LEVEL_ssse3 "ssse3"
#define BSR_DISPATCH_LEVEL_sse41 "sse4.2,popcnt"
#define BSR_DISPATCH_LEVEL_avx2 "avx2,fma,f16c,bmi,bmi2,lzcnt,popcnt"
#define BSR_DISPATCH_LEVEL_avx512 "avx512f,avx512cd,avx512vl,avx512bw,avx512dq,bmi,bmi2,lzcnt,popcnt"

// The code of one table entry: the elements of in[0..n) scanned into
// out[0..n), 0 giving -1; in and out the same array or apart.
using Scan = void (*)(const void* in, void* out, std::size_t n);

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
std::size_t highest_level(const Processor& processor);

// The entry of `lane_bits` at the highest level of the table not above
// `level`: what a machine at `level` takes. Every width has one at x86-64.
const TableEntry& entry_for(unsigned lane_bits, std::size_t level);

}  // namespace bsr::dispatch_detail

#endif
