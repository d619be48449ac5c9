// The results of the exhaustive checks, kept between runs in the user's
// cache folder: which inputs a row gets wrong depends on its machine code
// and the processor, neither of which changes between two runs, and the
// check of every row takes a minute. Each result is kept under a key that
// holds everything it depends on: the row's code (each routine that the
// check runs), the checker's and the canary's code, the processor (vendor,
// family, model, stepping, microcode), the inputs (range, sweep, every
// lane), the tools' version. The self-check runs every time all the same.
//
//   {"schema": 1, "tool": "bsr_latency check cache", "entries": {KEY: {"row",
//    "checked", "wrong_below", "wrong_from", "first", "zero_checked", "zero",
//    "swept", "every_lane"}}, "digest"}
//
// A file that is damaged, changed by hand or not the tools' is ignored
// with a warning (its own digest tells), never trusted; a write goes to a
// new file first and then takes the old one's place, so that two runs at
// once or a failed write leave a whole file or none.
#ifndef BSR_LATENCY_DRIVER_RECORDS_CHECK_CACHE_H
#define BSR_LATENCY_DRIVER_RECORDS_CHECK_CACHE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exactness_check.h"
#include "machine.h"
#include "run_table.h"

// What a check of a row depends on besides the row: the inputs and the
// processor.
struct CheckKeyParts {
    Range range{0, all_inputs};
    bool swept = false;  // with the 64-bit sweep beyond the range
    bool every_lane = false;
    Machine machine;
};

// The key of a row's check: a digest of everything its result depends on.
// None where the row's code cannot be told apart from another's (the
// build has no decoder and the program file cannot be read).
std::optional<std::string> check_key(const Row& row, const CheckKeyParts& parts);

// A result kept, with the date of its check.
struct CachedCheck {
    RowCheck check;
    std::string checked;  // UTC, ISO 8601
};

class CheckCache {
public:
    // The cache at `path` (a file), or an empty one where there is none
    // there yet; one that cannot be trusted is ignored, and `warnings` say
    // so.
    static CheckCache open(const std::string& path, std::vector<std::string>* warnings);
    // The cache file in platform::cache_directory(); none where there is
    // no such folder.
    static std::optional<std::string> default_path();

    std::optional<CachedCheck> find(const std::string& key) const;
    // Keeps a result: a whole check, not one cut short, crashed or not
    // made.
    void keep(const std::string& key, const std::string& row, const RowCheck& check, const std::string& checked);
    // Writes the cache back where it was opened, its folder made where
    // needed; false, with why in `problem`, where it cannot be.
    bool save(std::string* problem) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string row;
        CachedCheck result;
    };
    std::string path_;
    std::map<std::string, Entry> entries_;
};

#endif
