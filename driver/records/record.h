// The record that a companion tool writes as JSON: what ran, where, when
// and how, before its rows; and its reading back, which trusts nothing in
// the file. What needs nlohmann::json is in record_json.h, for the files
// that write or read the JSON itself.
//
//   {"schema": 4, "tool": {"name", "version"},
//    "machine": {"vendor", "brand", "microarchitecture", "family", "model", "stepping",
//                "microcode", "hypervisor", "logical_processors", "os",
//                "compiler", "extensions"},
//    "run": {...}, "rows": [...]}
//
// Schema 2 added the machine's extensions (those it runs, by their GCC
// target names), the intervals of the stats tool's figures, and
// bsr_exactness's zero_varies. Schema 3 adds each row's origin, the
// figures of each round of the stats tool, and bsr_exactness's crashed.
// Schema 4 adds the machine's microarchitecture, each row's facts
// (record_json.h: method, register_bits, twin, function, loop,
// zero_undefined, whole_scan) and the record's digest of itself. Schemas 1
// to 3 are read still.
#ifndef BSR_LATENCY_DRIVER_RECORDS_RECORD_H
#define BSR_LATENCY_DRIVER_RECORDS_RECORD_H

#include <cstdint>
#include <ctime>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/platform/machine.h"

inline constexpr int record_schema = 5;

// "2026-12-13T20:30:44Z"
std::string utc_timestamp(std::time_t time);

// The machine in two lines for a table's foot.
std::string describe_for_table(const std::string& tool_name, const Machine& machine);

// ---- reading a record back ----

// Far above any real record (a full run is some 20 KB): a file past it is
// refused without being read further.
inline constexpr std::uintmax_t record_size_cap = 16U << 20;

// The text of the record file at `path`: a regular file of at most 16 MB.
// Anything else (a device such as /dev/zero, a FIFO, a file too large)
// is refused before it is read, with the reason in `problem`.
std::optional<std::string> read_record_file(const std::string& path, std::string* problem);

// Writes `text` to the file at `path`, its folder made where missing: to a
// file of its own first, then in the old one's place at once, so that a
// reader finds the old record or the new one whole, and a failed write
// leaves the old. False with why in `problem`.
bool write_record_file(const std::string& path, const std::string& text, std::string* problem);

// Writes `text` to a new file at `path` and nothing else: false, with the
// system's reason in `reason` and nothing left at `path`, where it cannot
// be written whole.
bool write_new_file(const std::string& path, const std::string& text, std::string* reason);

// Whether records can be written in `folder`, made where missing: a file
// made there and removed again; false with why in `problem` (the folder
// and the system's reason).
bool writable_folder(const std::string& folder, std::string* problem);

// A field of two records' heads that differs: its name and both values,
// printable.
struct Difference {
    std::string field, old_value, new_value;
};

// The fields of the machines and tools of two records that differ:
// processor, system, compiler, version, extensions.
std::vector<Difference> head_differences(const Machine& old_machine, const std::string& old_version,
                                         const Machine& new_machine, const std::string& new_version);

// One side of a comparison of two records.
struct ComparedSide {
    const Machine& machine;
    const std::string& date;
    const std::string& version;
};

// What a comparison starts with: "old: brand, date", "new: brand, date"
// and a line per field that differs (record_json.h has it as JSON).
std::string comparison_head(const ComparedSide& old_side, const ComparedSide& new_side,
                            const std::vector<Difference>& differences);

// A text from a file, fit for a terminal: control characters as \xNN.
std::string printable(const std::string& text);

// Whether `name` can be a row's name: a lower-case letter, then lower-case
// letters, digits and underscores, at most 64 in all.
bool looks_like_row_name(const std::string& name);

// The record at `path`, read with read_record_file and then `parse`;
// where it cannot be read or is not one, nothing and why in `problem`.
template <typename Record>
std::optional<Record> load_record(const std::string& path,
                                  std::optional<Record> (*parse)(const std::string&, std::string*),
                                  std::string* problem) {
    const std::optional<std::string> text = read_record_file(path, problem);
    if (!text) return std::nullopt;
    return parse(*text, problem);
}

// The same, saying why not on standard error: "tool: path: problem". A
// record whose content does not match its digest (a hand edit, a damaged
// copy) is refused with `strict`, else read with a warning.
template <typename Record>
std::optional<Record> load_record_or_say(const char* tool, const std::string& path,
                                         std::optional<Record> (*parse)(const std::string&, std::string*),
                                         bool strict = false) {
    std::string problem;
    std::optional<Record> record = load_record(path, parse, &problem);
    if (!record) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, printable(path).c_str(), problem.c_str());
    } else if (!record->changed.empty()) {
        std::fprintf(stderr, "%s: %s%s: %s\n", tool, strict ? "" : "warning: ", printable(path).c_str(),
                     record->changed.c_str());
        if (strict) return std::nullopt;
    }
    return record;
}

#endif
