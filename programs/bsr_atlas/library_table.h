// --format dispatch: the table of bsr::highest_bits (library/dispatch_table.h),
// drawn from the verdict of one machine or of a fleet: for each lane width
// and vector level, the method with the most lanes per cycle, by the row
// of its bsr/bitscan.h function (a hand-written pick by its twin), or the
// one-value pick on each element where that does more lanes per cycle (or
// no vector method of the width runs at the level).
#ifndef BSR_ATLAS_ATLAS_DISPATCH_H
#define BSR_ATLAS_ATLAS_DISPATCH_H

#include <optional>
#include <string>
#include <vector>

#include "atlas.h"
#include "fleet.h"

struct DispatchLine {
    unsigned lane_bits = 0;
    std::string level;      // the table's token: x86_64, ssse3, sse41, avx2, avx512
    bool one_value = false;  // a method of one value on each element, widened to its width
    std::string row;        // of bitscan.h, which the library calls
    std::string function;   // "bsr::highest_bits_clamp_sse2"
    std::string lane_type;  // "__m128i", "std::uint32_t"
    std::string target;     // GCC's: "ssse3", "avx512f,avx512cd"
    std::string zero;       // what the function gives for 0: "-127", "varies"
    std::string why;        // the pick it stands for, and its figure
    // What else its comment says: what it rests on (a fleet's machines
    // where --fleet-partial left some out), rows tried in one lane only,
    // the caveats that cover its rows.
    std::vector<std::string> notes;
};

// The lines of one machine's verdict, or of a fleet's, each decided from
// complete evidence: none, with why in `problem`, where a cell a line rests
// on (the vectors' batch pick at the level, and that of one value) was not
// measured on some machine (naming the cells and machines; a fleet's
// --fleet-partial decides them from what was measured, saying so on each
// line), or where a lane width has no method at x86-64. Never a silent
// fall back to a slower kind or level.
std::optional<std::vector<DispatchLine>> dispatch_lines(const Atlas& atlas, std::string* problem);
std::optional<std::vector<DispatchLine>> dispatch_lines(const Fleet& fleet, std::string* problem);

// The header the library compiles: where it was drawn from (`sources`,
// a line each), then a BSR_DISPATCH_PICK line for each of `lines`.
std::string dispatch_header(const std::vector<DispatchLine>& lines, const std::vector<std::string>& sources);

// Its sources: the machines of an atlas or a fleet, a line each.
std::vector<std::string> dispatch_sources(const Atlas& atlas);
std::vector<std::string> dispatch_sources(const Fleet& fleet);

#endif
