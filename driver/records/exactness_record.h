// The record of bsr_exactness: the machine, the run and what each row's
// step gets wrong. Written as JSON by bsr_exactness and the atlas, read
// back by --compare and by the atlas's --from.
//
//   "run": {"date", "range": {"lo", "hi"}, "threads", "seconds", "cpu_seconds", "interrupted"}
//   "rows": [{"row", "requires", "wrong_below_2^31", "wrong_from_2^31", "first_wrong",
//             "first_wrong_gives", "zero_gives", "zero_varies", "needs",
//             "seconds", "cpu_seconds"}]
#ifndef BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H
#define BSR_LATENCY_DRIVER_EXACTNESS_RECORD_H

#include <optional>
#include <string>
#include <vector>

#include "exactness_check.h"
#include "machine.h"

struct RowReport {
    std::string name;
    Features requirement = 0;  // every extension the row needs
    std::string missing{};  // what this processor lacks to run it ("AVX-512CD"); empty if checked
    RowCheck check{};
    double seconds = 0, cpu_seconds = 0;
    MethodOrigin origin = MethodOrigin::hand_written;
};

struct ExactnessRecord {
    std::string version;  // of the tool that wrote it
    Machine machine;
    std::string date;  // UTC, ISO 8601
    Range range{0, all_inputs};
    unsigned threads = 1;
    double seconds = 0, cpu_seconds = 0;
    bool interrupted = false;  // stopped before every row was checked; those rows are left out
    std::vector<RowReport> rows;
};

inline constexpr char exactness_tool[] = "bsr_exactness";

// A lane's result as the reports print it, read as a signed 32-bit
// number: -127, 287.
std::string lane_text(std::uint32_t value);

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
