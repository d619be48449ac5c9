// What a report says of the records it was drawn from beside their
// figures, in every format: a record changed after it was written, a run
// cut short, what the run met that moves figures, what the records cover
// where it is less than everything, and the caveats known of them. A
// reader of the figures alone must not miss any of it.
#ifndef BSR_ATLAS_RECORD_NOTES_H
#define BSR_ATLAS_RECORD_NOTES_H

#include <string>
#include <vector>

#include "atlas.h"

// A line each: "changed after it was written (its content does not match
// its digest)", "interrupted: 35 of 101 rounds timed", "effects: the
// processor was shared with other work", "covers: 32-bit lanes at AVX2",
// "caveat: xmm rows: ...".
std::vector<std::string> record_notes(const Atlas& atlas);

// The mark a report puts after a row that a caveat covers, and the
// caveats' texts of the row (not the record's own, which cover all).
inline constexpr char caveat_mark[] = "!";
std::vector<std::string> row_caveats(const Atlas& atlas, const Method& method);

// The name of a method with its caveat mark where a caveat covers it.
std::string marked_name(const Atlas& atlas, const Method& method);

#endif
