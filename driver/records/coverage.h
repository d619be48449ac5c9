// What a record holds beside its figures: what its run was asked to
// measure, so that a row it lacks reads as "not measured there" and never
// as "cannot run there" or "wrong there"; and the caveats known of it,
// which travel with its figures into every report drawn from it.
//
//   "coverage": {"lane_widths": [32], "levels": ["AVX2"], "rows": "every" | "named", "method": "full"}
//   "caveats": [{"scope": "record" | a bank of registers ("xmm") | a row, "text": "..."}]
//
// The rest of what a record covers is in its run and rows: the rounds
// completed and whether the run was interrupted, each row's lanes tried
// (every_lane), the run's effects.
#ifndef BSR_LATENCY_DRIVER_RECORDS_COVERAGE_H
#define BSR_LATENCY_DRIVER_RECORDS_COVERAGE_H

#include <optional>
#include <string>
#include <vector>

#include "driver/registry/run_table.h"

struct Coverage {
    std::vector<unsigned> lane_widths{};  // asked for (--lanes); none: every width
    std::vector<std::string> levels{};    // asked for (--level), by their verdict names; none: every level
    bool rows_named = false;              // only the rows named on the command line
    // "full": every row asked for timed for every round and checked;
    // "quick": a verdict's method, which times and checks what the verdict
    // needs (docs/atlas.md).
    std::string method = "full";

    // What it says in a few words: "32-bit lanes at AVX2", "every lane
    // width and level", "the rows named".
    std::string text() const;
    bool operator==(const Coverage&) const = default;
};

// A known fault of a record's figures, with what it covers.
struct Caveat {
    std::string scope = "record";  // "record", a bank of registers by width ("gpr", "gpr64", "xmm", "ymm", "zmm"), or a row's name
    std::string text;
    bool operator==(const Caveat&) const = default;
};

// The banks of registers a caveat can name, by the width of their
// registers: rows of every encoding of that width fall under it.
struct CaveatBank {
    const char* name;
    unsigned register_bits;
};
inline constexpr CaveatBank caveat_banks[] = {{"gpr", 32}, {"gpr64", 64}, {"xmm", 128}, {"ymm", 256}, {"zmm", 512}};

// A caveat as given on the command line: "SCOPE: TEXT", where SCOPE is
// "record", a bank above or a row's name (looks_like_row_name), else the
// whole of it is the record's. None, with why, where the text is empty.
std::optional<Caveat> parse_caveat(const std::string& given, std::string* problem);

// Whether the caveat covers the row of these facts: the record's covers
// every row.
bool covers(const Caveat& caveat, const RowFacts& row);

// The caveats of `all` that cover the row, and those of the whole record.
std::vector<const Caveat*> caveats_of(const std::vector<Caveat>& all, const RowFacts& row);
std::vector<const Caveat*> record_caveats(const std::vector<Caveat>& all);

// "record: text", "xmm rows: text", "gpr64_bsr_cpp: text".
std::string caveat_text(const Caveat& caveat);

// `a` with each caveat of `b` it lacks.
std::vector<Caveat> merged(std::vector<Caveat> a, const std::vector<Caveat>& b);

#endif
