// The JSON of the records, with nlohmann::json: the head that every
// record starts with, and the checked reading of its fields. Only the
// files that write or read the JSON itself include this.
#ifndef BSR_LATENCY_DRIVER_RECORDS_RECORD_JSON_H
#define BSR_LATENCY_DRIVER_RECORDS_RECORD_JSON_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "coverage.h"
#include "driver/registry/run_table.h"
#include "record.h"
#include "record_header.h"

// schema, tool and machine; the tool adds "run" and "rows". The version is
// that of the build that measured (a record written again from one read
// keeps its own); empty: this build's.
nlohmann::ordered_json record_head(const std::string& tool_name, const Machine& machine,
                                   const std::string& version = "");

// What every record starts with, as read.
struct RecordHead {
    std::string tool;     // "bsr_latency_stats", "bsr_exactness"
    std::string version;
    Machine machine;
    std::string date;     // the run's, UTC, ISO 8601
    nlohmann::json run;   // the object, the tool reads its other fields
    nlohmann::json rows;  // the array
    std::string changed;  // where the record's digest does not match its content: why; else empty
    Coverage coverage;    // as read; a record written before it was kept: every width and level, in full
    std::vector<Caveat> caveats;
};

// The head of a record read back (parse_record), into the record.
void take_head(const RecordHead& head, RecordHeader* record);

// The record's "coverage" and "caveats" (coverage.h), after its "run";
// and their reading, which leaves a record without them as covering every
// width and level in full, with no caveat.
void write_coverage(nlohmann::ordered_json& record, const Coverage& coverage, const std::vector<Caveat>& caveats);
bool read_coverage(const nlohmann::json& record, Coverage* coverage, std::vector<Caveat>* caveats,
                   std::string* problem);

// The record's text with its digest ("digest", record_digest of the rest)
// as its last field: every writer of a record ends so. A record that was
// read back `changed` (RecordHead::changed) gets a digest that matches
// nothing, so that every later reader says so too.
std::string with_digest(nlohmann::ordered_json record, const std::string& changed = "");

// The digest of a record's content: of every field but "digest", in a
// form that does not depend on the order or the spacing of the fields, so
// that a reader takes it again of what it read.
std::string record_digest(nlohmann::json record);

// The record of tool `tool` in `text`, its head checked field by field;
// where it is not one, what is wrong in `problem`.
std::optional<RecordHead> parse_record(const std::string& text, const std::string& tool,
                                       std::string* problem);

// The start of a comparison's JSON object, {"old", "new", "differences",
// "rows": []}, as comparison_head starts its text.
nlohmann::ordered_json comparison_json(const ComparedSide& old_side, const ComparedSide& new_side,
                                       const std::vector<Difference>& differences);

// The fields that every record writes of a row before its figures, and
// that every reader reads first: "row", "origin", "requires" (the
// extensions by GCC's target names), "lane_bits", "register_bits",
// "method", "twin", "function", "loop" ({"compiler", "level"}, a
// compiler's loop's), "calls" (a dispatcher's: the row it calls there),
// "capped_at" (a dispatcher's run under BSR_MAX_LEVEL: the level it took),
// "compiler" (what compiled a compiler's loop and what it became) and
// "zero_undefined", those without a value left out.
void write_row_facts(nlohmann::ordered_json& row, const RowFacts& facts);

// Reads them back. A record written before the facts were kept (schema 3
// and before) names them through its rows' names only: there they are
// those of the row of that name that some build of the tools has
// (known_row), and a user's row is a method of its own.
bool read_row_facts(const nlohmann::json& row, RowFacts* facts, std::string* problem);

// Says what is wrong with a record in `problem`; false, for a reader to
// return.
bool fail(std::string* problem, std::string what);

// A flag of a record's object: true only where it is there and true; a
// field of any other type reads as false, never as an error.
bool read_flag(const nlohmann::json& object, const char* key);

// A figure read from a record: null (nothing), or a finite number, positive
// where `positive`, within a million. False for anything else, with
// `problem` naming `field`.
inline constexpr double record_figure_cap = 1e6;
bool read_figure(const nlohmann::json& value, const std::string& field, bool positive,
                 std::optional<double>* figure, std::string* problem);

// A text read from a record, of at most 256 characters (a brand, a
// version, an extension's name).
inline constexpr std::size_t record_text_cap = 256;
bool read_text(const nlohmann::json& value, const std::string& field, std::string* text,
               std::string* problem);

// Each of `names` once, or false, naming the one twice.
bool each_row_once(const std::vector<std::string>& names, std::string* problem);

#endif
