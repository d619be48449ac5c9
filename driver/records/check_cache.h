// The results of the exhaustive checks, kept between runs in the user's
// cache folder: which inputs a row gets wrong depends on its machine code
// and the processor, neither of which changes between two runs, and the
// check of every row takes a minute. The checks of one row's code on one
// processor form a group (check_group: the row's code, the checker's and
// the canary's code, the processor's vendor, family, model, stepping and
// microcode, the tools' version); each check of the group is kept under a
// key of the group and its inputs (range, sweep, every lane), so that a
// fault that any of them found stays beside the others until the code
// changes (combined_check.h reports them together). The self-check runs
// every time all the same.
//
//   {"schema": 2, "tool": "bsr_latency check cache", "entries": {KEY: {"row",
//    "group", "range", "checked", "wrong_below", "wrong_from", "first",
//    "zero_checked", "zero", "swept", "every_lane"}}, "digest"}
//
// A file that is damaged, changed by hand or not the tools' is never
// trusted, nor written over: it is moved aside (checks.json.unreadable-
// and the time), named in the warning, and the cache starts anew; where it
// cannot be moved, nothing is written. A save holds a
// lock of the folder's while it reads the file again, adds this run's
// results to what it holds and writes it back (to a new file first, which
// then takes the old one's place): runs that save at once lose nothing of
// each other's, and a failed write leaves a whole file.
#ifndef BSR_LATENCY_DRIVER_RECORDS_CHECK_CACHE_H
#define BSR_LATENCY_DRIVER_RECORDS_CHECK_CACHE_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/measuring/exactness_check.h"
#include "driver/platform/machine.h"
#include "driver/registry/run_table.h"

// What a check of a row depends on besides the row: the inputs and the
// processor.
struct CheckKeyParts {
    Range range{0, all_inputs};
    bool swept = false;  // with the 64-bit sweep beyond the range
    bool every_lane = false;
    Machine machine;
};

// The group of a row's checks on `machine`: a digest of everything but
// the inputs that its results depend on. None where the row's code cannot
// be told apart from another's (the build has no decoder and the program
// file cannot be read).
std::optional<std::string> check_group(const Row& row, const Machine& machine);

// The key of one check of a row: its group and its inputs.
std::optional<std::string> check_key(const Row& row, const CheckKeyParts& parts);

// A result kept, with the date of its check and its range (check.swept
// says whether the sweep was run beyond it, check.every_lane whether each
// input was tried in every lane).
struct CachedCheck {
    RowCheck check;
    std::string checked;  // UTC, ISO 8601
    Range range{0, all_inputs};
};

class CheckCache {
public:
    // The cache at `path` (a file), or an empty one where there is none
    // there yet; one that cannot be trusted is moved aside, and `warnings`
    // say so and where.
    static CheckCache open(const std::string& path, std::vector<std::string>* warnings);
    // The cache file in platform::cache_directory(); none where there is
    // no such folder.
    static std::optional<std::string> default_path();

    std::optional<CachedCheck> find(const std::string& key) const;
    // Every check of the group, each with its key, in the keys' order.
    std::vector<std::pair<std::string, CachedCheck>> checks_of(const std::string& group) const;
    // Keeps a result: a whole check, not one cut short, crashed or not
    // made.
    void keep(const std::string& key, const std::string& group, const std::string& row, const CachedCheck& result);
    // Forgets every check of the group (--recheck), here and, at the next
    // save, in the file: those it held when this run read it.
    void forget(const std::string& group);
    // Writes the cache back where it was opened, its folder made where
    // needed: under the folder's lock, the file read again (moved aside
    // where it cannot be trusted, said in `warnings`), what this run kept
    // added and what it forgot taken out; false, with why in `problem`,
    // where it cannot be written, or where a file it cannot trust could
    // not be moved aside.
    bool save(std::string* problem, std::vector<std::string>* warnings = nullptr) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string row;
        std::string group;
        CachedCheck result;
    };
    // The file's entries; none where there is no file; nothing, with why,
    // where it cannot be trusted.
    static std::optional<std::map<std::string, Entry>> read_entries(const std::string& path, std::string* why);
    // The same, a file that cannot be trusted moved aside (under the
    // folder's lock, which the caller holds) and an empty cache in its
    // place; nothing where it cannot be moved.
    static std::optional<std::map<std::string, Entry>> read_or_set_aside(const std::string& path,
                                                                         std::vector<std::string>* warnings);

    std::string path_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, Entry> kept_;          // by this run
    std::map<std::string, std::string> forgotten_;  // by this run: each key with its check's date
};

#endif
