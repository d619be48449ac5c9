// The JSON of the records, with nlohmann::json: the head that every
// record starts with, and the checked reading of its fields. Only the
// files that write or read the JSON itself include this.
#ifndef BSR_LATENCY_DRIVER_RECORDS_RECORD_JSON_H
#define BSR_LATENCY_DRIVER_RECORDS_RECORD_JSON_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "record.h"

// schema, tool and machine; the tool adds "run" and "rows".
nlohmann::ordered_json record_head(const std::string& tool_name, const Machine& machine);

// What every record starts with, as read.
struct RecordHead {
    std::string tool;     // "bsr_latency_stats", "bsr_exactness"
    std::string version;
    Machine machine;
    std::string date;     // the run's, UTC, ISO 8601
    nlohmann::json run;   // the object, the tool reads its other fields
    nlohmann::json rows;  // the array
};

// The record of tool `tool` in `text`, its head checked field by field;
// where it is not one, what is wrong in `problem`.
std::optional<RecordHead> parse_record(const std::string& text, const std::string& tool,
                                       std::string* problem);

// The start of a comparison's JSON object, {"old", "new", "differences",
// "rows": []}, as comparison_head starts its text.
nlohmann::ordered_json comparison_json(const ComparedSide& old_side, const ComparedSide& new_side,
                                       const std::vector<Difference>& differences);

// A row's requirement in a record: the extensions by GCC's target names
// ("requires": ["sse2", "ssse3"]); and read back (absent in schema 1:
// none known).
nlohmann::ordered_json requirement_json(Features requirement);
bool read_requirement(const nlohmann::json& row, Features* requirement, std::string* problem);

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

// A row's name and where it comes from ("origin", schema 3; a record
// without one is the tools' own rows): a name that looks like a row's,
// and, where the row is not from a user's file, one that some version of
// the tools has.
bool read_row_name(const nlohmann::json& row, std::string* name, MethodOrigin* origin,
                   std::string* problem);

// A compiler's loop says what compiled it and what its loop became
// ("compiler": "GCC 12.2.0, -O3 -march=x86-64-v3: lzcnt, scalar"); other
// rows have no such field.
bool read_compiled_as(const nlohmann::json& row, const std::string& name, std::string* text,
                      std::string* problem);
void write_compiled_as(nlohmann::ordered_json& row, const std::string& text);

// Each of `names` once, or false, naming the one twice.
bool each_row_once(const std::vector<std::string>& names, std::string* problem);

#endif
