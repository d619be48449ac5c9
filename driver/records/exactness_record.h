// The record of bsr_exactness: the machine, the run and what each row's
// step gets wrong. Written as JSON by bsr_exactness and the atlas, read
// back by --compare and by the atlas's --from.
//
//   "run": {"date", "range": {"lo", "hi"}, "threads", "seconds", "cpu_seconds", "interrupted"}
//   "rows": [{"row", "origin", ["compiler"], "requires", "lane_bits", "wrong_below_2^31", "wrong_from_2^31",
//             "coverage", "inputs_checked", "first_wrong", "first_wrong_gives", "first_wrong_lanes",
//             "zero_gives", "zero_varies", "needs", "crashed", "not_checked", "skipped", "every_lane", "from_cache",
//             "checked_on", "earlier_faults": [{"input", "gives", "lanes", "every_lane", "range",
//             "coverage", "checked_on"}], "seconds", "cpu_seconds"}]
//   (a row of 64-bit lanes: "wrong_below_2^63", "wrong_from_2^63"; "coverage"
//   "sweep" where it was swept beyond its range)
#ifndef BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H
#define BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H

#include <optional>
#include <string>
#include <vector>

#include "driver/measuring/exactness_check.h"
#include "record_header.h"

// A wrong input that an earlier check of the same code on the same
// processor found, and the check that gave a row's result did not: one of
// other inputs, or in every lane where this one tried one.
struct EarlierFault {
    WrongInput input;
    bool every_lane = false;  // the check that found it tried each input in every lane
    Range range{0, all_inputs};  // that check's inputs,
    bool swept = false;          // and the 64-bit sweep beyond them
    std::string checked_on{};    // when it ran, UTC, ISO 8601
};

// What a check found of a row, with its facts.
struct RowReport : RowFacts {
    std::string missing{};  // what this processor lacks to run it ("AVX-512CD"); empty if checked
    // The check's result, with the faults of earlier checks added to its
    // counts and first wrong input where it cannot have counted them
    // (combined_check.h).
    RowCheck check{};
    double seconds = 0, cpu_seconds = 0;
    bool from_cache = false;  // its result kept from an earlier run (check_cache.h)
    // Not checked because the verdict did not need it (a quick atlas): its
    // check.not_checked says so. Not a failure: the cache fills it when a
    // later run checks it.
    bool skipped = false;
    std::string checked_on{};  // when it was checked, UTC, ISO 8601; empty where it was not
    std::vector<EarlierFault> earlier_faults{};  // smallest input first
};

struct ExactnessRecord : RecordHeader {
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

// The lanes of a register of `lanes` lanes that WrongInput::lanes names,
// as the reports print them: "lane 3", "lanes 0, 5", "every lane"; empty
// where it names none (the input was tried in one lane).
std::string lanes_text(std::uint64_t wrong_lanes, std::size_t lanes);

// The numbers of the lanes that WrongInput::lanes names, lowest first, as
// the records write them.
std::vector<unsigned> lane_numbers(std::uint64_t wrong_lanes);

// The lanes of the row's register: 4 for 32-bit lanes of 128 bits, 1 for
// one value; 0 where the record does not say its register's width.
std::size_t lanes_in_register(const RowFacts& row);

// Whether `x` is among the row's earlier faults: its first wrong input
// came from another check, whose line says where.
bool found_earlier(const RowReport& row, std::uint64_t x);

// A fault of an earlier check, as the reports print it: "0x0BADF00D gives
// 28 in lane 3, found by a check in every lane of [0x0BADF000, 0x0BAE0000)
// on 2026-12-14".
std::string earlier_fault_text(const EarlierFault& fault, const RowFacts& row);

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
