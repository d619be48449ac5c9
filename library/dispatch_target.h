// What the code of one processor family gives the library (dispatch.cpp):
// the levels it carries, the one this machine runs, and each lane width's
// method at a level. x86_64_target.cpp gives the table's methods at the
// levels of levels.def, aarch64_target.cpp NEON's, portable_target.cpp a
// plain loop for any other processor; the build compiles one of them.
#ifndef BSR_LIBRARY_DISPATCH_TARGET_H
#define BSR_LIBRARY_DISPATCH_TARGET_H

#include <cstddef>
#include <cstdint>

namespace bsr::dispatch_detail {

// The widths of the elements the library scans, one bsr::highest_bits of
// each (dispatch.h), narrowest first.
inline constexpr unsigned element_widths[] = {8, 16, 32, 64};

// The types of the elements of each width: what a scan reads and writes.
template <unsigned bits>
struct Element;
template <>
struct Element<8> {
    using In = std::uint8_t;
    using Out = std::int8_t;
};
template <>
struct Element<16> {
    using In = std::uint16_t;
    using Out = std::int16_t;
};
template <>
struct Element<32> {
    using In = std::uint32_t;
    using Out = std::int32_t;
};
template <>
struct Element<64> {
    using In = std::uint64_t;
    using Out = std::int64_t;
};

// The elements of in[0..n) scanned into out[0..n), 0 giving -1; in and
// out the same array or apart.
using Scan = void (*)(const void* in, void* out, std::size_t n);

// A method of one lane width: its name (on x86-64 the row of the tools
// that proves and times it) and its code.
struct Method {
    const char* name;
    Scan scan;
};

// The levels this build carries code for, lowest first, each with
// everything below it: level_count() of them, by their names and other
// names (space-separated), as BSR_MAX_LEVEL takes them.
std::size_t level_count();
const char* level_name(std::size_t level);
const char* level_aliases(std::size_t level);

// The highest level this processor and its operating system run, read
// from the processor: dispatch.cpp asks it once.
std::size_t machine_level();

// The method of `lane_bits` (8, 16, 32 or 64) at `level`.
Method method_at(unsigned lane_bits, std::size_t level);

// What the library runs now for `lane_bits` (decided at the first call,
// or by bsr::cap_level since), and at which level: for the tools' row of
// the dispatcher, whose code they digest and decode.
Method current_method(unsigned lane_bits);
std::size_t current_level();

}  // namespace bsr::dispatch_detail

#endif
