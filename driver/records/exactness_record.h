// The record of bsr_exactness: the machine, the run and what each row's
// step gets wrong. Written as JSON by bsr_exactness and the atlas, read
// back by --compare and by the atlas's --from.
//
//   "run": {"date", "range": {"lo", "hi"}, "threads", "seconds", "cpu_seconds", "interrupted"}
//   "rows": [{"row", "origin", ["compiler"], "requires", "lane_bits", "wrong_below_2^31", "wrong_from_2^31",
//             "coverage", "inputs_checked", "first_wrong", "first_wrong_gives", "zero_gives",
//             "zero_varies", "needs", "crashed", "not_checked", "every_lane", "from_cache",
//             "checked_on", "seconds", "cpu_seconds"}]
//   (a row of 64-bit lanes: "wrong_below_2^63", "wrong_from_2^63"; "coverage"
//   "sweep" where it was swept beyond its range)
#ifndef BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H
#define BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H

#include <optional>
#include <string>
#include <vector>

#include "exactness_check.h"
#include "machine.h"

// What a check found of a row, with its facts.
struct RowReport : RowFacts {
    std::string missing{};  // what this processor lacks to run it ("AVX-512CD"); empty if checked
    RowCheck check{};
    double seconds = 0, cpu_seconds = 0;
    bool from_cache = false;  // its result kept from an earlier run (check_cache.h)
    std::string checked_on{};  // when it was checked, UTC, ISO 8601; empty where it was not
};

struct ExactnessRecord {
    std::string version;  // of the tool that wrote it
    std::string changed{};  // read back: why its content does not match its digest, if it does not
    Machine machine;
    std::string date;  // UTC, ISO 8601
    Range range{0, all_inputs};
    unsigned threads = 1;
    double seconds = 0, cpu_seconds = 0;
    bool interrupted = false;  // stopped before every row was checked; those rows are left out
    std::vector<RowReport> rows;
};

inline constexpr char exactness_tool[] = "bsr_exactness";

// The widths of the lanes that the record's rows scan, narrowest first,
// each once: the tables and verdicts that go width by width.
std::vector<unsigned> lane_widths_of(const ExactnessRecord& record);

// The nonzero inputs that checking the row ran: those of the range and
// its sweep.
std::uint64_t checked_inputs(const Range& range, const RowReport& row);

// A lane's result as the reports print it, signed: -127, 287.
std::string lane_text(std::int64_t value);

// The lane's top bit as the reports name it: "2^31", "2^63".
std::string top_bit_text(unsigned lane_bits);

// An input as the reports print it, a hex digit for every 4 bits of the
// lane: 0x01FFFFFF, 0x003FFFFFFFFFFFFF, 0x7F.
std::string input_text(std::uint64_t x, unsigned lane_bits);

// Inputs as the reports print them: "[0x12340000, 0x12380000)".
std::string range_text(const Range& range);

// A crash as the reports print it: "SIGSEGV in [0x12340000, 0x12380000)".
std::string crash_text(const Crash& crash);

// What 0 gives: its value, "varies", or `unchecked` where 0 was not among
// the inputs checked.
std::string zero_text(const RowCheck& check, const std::string& unchecked);

// The record as JSON text, indented, with a newline at its end.
std::string exactness_json_text(const ExactnessRecord& record);

// The record in `text`; where it is not one, what is wrong in `problem`.
std::optional<ExactnessRecord> parse_exactness_record(const std::string& text, std::string* problem);

#endif
