/*
 * The widths of the lanes that rows scan, narrowest first: the one list of
 * them, for the assembler and for C++. Each bank's rows scan some of them
 * (the lanes column of banks.def), and every bank has a canary of each of
 * its lane widths, hand-written and compiled (canaries.S,
 * methods/canaries.cpp); a vector row's name says its width
 * (lane_width_suffix), which BSR_METHOD checks.
 */
#ifndef BSR_LANE_WIDTHS_H
#define BSR_LANE_WIDTHS_H

#define BSR_LANE_WIDTHS 8, 16, 32, 64

#if !defined(__ASSEMBLER__)
#ifdef __cplusplus
inline constexpr unsigned lane_widths[] = {BSR_LANE_WIDTHS};

// How a row's name says it scans lanes of `bits`: "pbsrb", "pbsrw",
// "pbsrd", "pbsrq" (a packed bit scan reverse of bytes, words, doublewords
// or quadwords).
constexpr const char* lane_width_suffix(unsigned bits) {
    return bits == 8 ? "pbsrb" : bits == 16 ? "pbsrw" : bits == 32 ? "pbsrd" : "pbsrq";
}

// The place of `bits` among them, narrowest first; one past them where it
// is none.
constexpr unsigned lane_width_index(unsigned bits) {
    unsigned index = 0;
    for (unsigned width : lane_widths) {
        if (width == bits) return index;
        ++index;
    }
    return index;
}

// Whether `bits` is one of them.
constexpr bool is_lane_width(unsigned bits) {
    for (unsigned width : lane_widths) {
        if (width == bits) return true;
    }
    return false;
}
#endif
#endif

#endif
