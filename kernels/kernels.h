// C++ view of the hand-written kernels, their entries and their constants,
// declared from rows.def. Only the code that names them includes this: the
// table of rows and the tests that call an entry by its name.
#ifndef BSR_LATENCY_KERNELS_KERNELS_H
#define BSR_LATENCY_KERNELS_KERNELS_H

#include <cstdint>

#include "kernel_types.h"

using bsr_constant_long = std::uint32_t[4];
using bsr_constant_byte = std::uint8_t[16];

extern "C" {

// The constant block: chain_start and the first three constants of
// rows.def, 64 bytes, 64-byte aligned; then the other constants.
extern const std::uint32_t chain_start[4];

#define CONSTANT(name, unit, ...) extern const bsr_constant_##unit name;
// Scanners exist for rows of 32-bit and 64-bit lanes (scanner_macros.inc).
#define BSR_SCANNER_32(name) \
    void scan_##name(std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t*);
#define BSR_SCANNER_64(name) \
    void scan_##name(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t*, unsigned);
#define BSR_SCANNER_8(name)
#define BSR_SCANNER_16(name)
#define BSR_SCAN_ENTRY_NO_SCAN(name, lane_bits)
#define BSR_SCAN_ENTRY_SCAN(name, lane_bits) \
    BSR_SCANNER_##lane_bits(name)            \
    void name##_array(const void*, void*, std::size_t);
#define ROW(name, method, bank, lane_bits, needs, step, consts, shape, scan, ...) \
    std::uint32_t name();                                                \
    std::uint32_t name##_throughput();                                   \
    void step_once_##name(std::uint32_t*, std::uint32_t*);               \
    BSR_SCAN_ENTRY_##scan(name, lane_bits)
#include "rows.def"
#undef ROW
#undef BSR_SCAN_ENTRY_SCAN
#undef BSR_SCAN_ENTRY_NO_SCAN
#undef CONSTANT

// The hand-written canaries (canaries.S): in every bank, one of each lane
// width its rows may scan, a line each: the entries, the bank's place in
// banks.def and the lane width.
struct HandWrittenCanary {
    void (*step_once)(std::uint32_t*, std::uint32_t*);
    scan_fn scan;        // the scanner of 32-bit lanes; null: not of the width
    scan_64_fn scan_64;  // the scanner of 64-bit lanes; null: not of the width
    void (*array)(const void*, void*, std::size_t);
    std::uint32_t bank_index;
    std::uint32_t lane_bits;
};
extern const HandWrittenCanary hand_written_canaries[];
extern const std::uint32_t hand_written_canary_count;

}  // extern "C"

#endif
