#include "check_cache.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/measuring/self_check.h"
#include "driver/platform/digest.h"
#include "driver/platform/platform.h"
#include "driver/registry/code_digest.h"
#include "kernels/checker.h"
#include "record.h"
#include "record_json.h"

namespace {

using json = nlohmann::json;

constexpr char cache_tool[] = "bsr_latency check cache";
constexpr int cache_schema = 2;

// The digest of the checker's own comparison and counting, every routine
// of it at every width: a change in any changes every key.
std::optional<std::string> checker_digest() {
    static const std::optional<std::string> digest = []() -> std::optional<std::string> {
        const void* routines[] = {
            reinterpret_cast<const void*>(fill_consecutive_32_128), reinterpret_cast<const void*>(fill_consecutive_32_256),
            reinterpret_cast<const void*>(fill_consecutive_32_512), reinterpret_cast<const void*>(count_unequal_32_128),
            reinterpret_cast<const void*>(count_unequal_32_256),    reinterpret_cast<const void*>(count_unequal_32_512),
            reinterpret_cast<const void*>(first_unequal_32_128),    reinterpret_cast<const void*>(first_unequal_32_256),
            reinterpret_cast<const void*>(first_unequal_32_512),    reinterpret_cast<const void*>(fill_consecutive_64_128),
            reinterpret_cast<const void*>(fill_consecutive_64_256), reinterpret_cast<const void*>(fill_consecutive_64_512),
            reinterpret_cast<const void*>(count_unequal_64_128),    reinterpret_cast<const void*>(count_unequal_64_256),
            reinterpret_cast<const void*>(count_unequal_64_512),    reinterpret_cast<const void*>(first_unequal_64_128),
            reinterpret_cast<const void*>(count_unequal_8),         reinterpret_cast<const void*>(first_unequal_8),
            reinterpret_cast<const void*>(count_unequal_16),        reinterpret_cast<const void*>(first_unequal_16)};
        Digest all;
        for (const void* routine : routines) {
            const std::optional<std::string> one = routine_digest(routine);
            if (!one) return std::nullopt;
            all.add(*one);
        }
        return all.text();
    }();
    return digest;
}

// The code a key holds of a row: its own routines' and the canary's of its
// shape, and the checker's; where the build cannot take those apart, the
// whole program's and the row's name.
std::optional<std::string> code_of(const Row& row) {
    const Row* canary = canary_for(row);
    const std::optional<std::string> own = row_code_digest(row);
    const std::optional<std::string> proof = canary != nullptr ? row_code_digest(*canary) : std::nullopt;
    const std::optional<std::string> checker = checker_digest();
    if (own && proof && checker) return *own + *proof + *checker;
    const std::optional<std::string> program = program_digest();
    if (!program) return std::nullopt;
    return *program + row.name;
}

json result_json(const CachedCheck& cached) {
    const RowCheck& c = cached.check;
    json entry{{"checked", cached.checked},
               {"range", json::array({cached.range.lo, cached.range.hi})},
               {"wrong_below", c.wrong.below_top_bit},
               {"wrong_from", c.wrong.from_top_bit},
               {"first", c.first ? json::array({c.first->x, c.first->gives, c.first->lanes}) : json(nullptr)},
               {"zero_checked", c.zero_checked},
               {"zero", c.zero ? json(*c.zero) : json(nullptr)},
               {"swept", c.swept},
               {"every_lane", c.every_lane}};
    return entry;
}

// An entry as written; nothing where it is not one.
std::optional<CachedCheck> read_result(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    CachedCheck cached;
    RowCheck& c = cached.check;
    const auto whole = [&](const char* key, std::uint64_t* out) {
        if (!entry.contains(key) || !entry[key].is_number_unsigned()) return false;
        *out = entry[key].get<std::uint64_t>();
        return true;
    };
    if (!entry.contains("checked") || !entry["checked"].is_string() || !whole("wrong_below", &c.wrong.below_top_bit) ||
        !whole("wrong_from", &c.wrong.from_top_bit) || !whole("swept", &c.swept)) {
        return std::nullopt;
    }
    cached.checked = entry["checked"].get<std::string>();
    const json range = entry.value("range", json());
    if (!range.is_array() || range.size() != 2 || !range[0].is_number_unsigned() || !range[1].is_number_unsigned() ||
        range[0].get<std::uint64_t>() >= range[1].get<std::uint64_t>() || range[1].get<std::uint64_t>() > all_inputs) {
        return std::nullopt;
    }
    cached.range = {range[0].get<std::uint64_t>(), range[1].get<std::uint64_t>()};
    const json first = entry.value("first", json());
    if (first.is_array() && first.size() == 3 && first[0].is_number_unsigned() && first[1].is_number_integer() &&
        first[2].is_number_unsigned()) {
        c.first = WrongInput{first[0].get<std::uint64_t>(), first[1].get<std::int64_t>(), first[2].get<std::uint64_t>()};
    } else if (!first.is_null()) {
        return std::nullopt;
    }
    const json zero = entry.value("zero", json());
    if (zero.is_number_integer()) c.zero = zero.get<std::int64_t>();
    c.zero_checked = read_flag(entry, "zero_checked");
    c.every_lane = read_flag(entry, "every_lane");
    return cached;
}

// The time as a file name may hold it anywhere: 20261215T011228Z.
std::string file_stamp() {
    std::string stamp = utc_timestamp(std::time(nullptr));
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return stamp;
}

}  // namespace

std::optional<std::string> check_group(const Row& row, const Machine& machine) {
    const std::optional<std::string> code = code_of(row);
    if (!code) return std::nullopt;
    Digest group;
    group.add(*code)
        .add(row.name)
        .add(row.zero_undefined ? "0 undefined" : "0 as tried")
        .add(machine.vendor)
        .add(std::to_string(machine.family) + "/" + std::to_string(machine.model) + "/" +
             std::to_string(machine.stepping))
        .add(machine.microcode.value_or("microcode unknown"))
        .add(tool_version());
    return group.text();
}

std::optional<std::string> check_key(const Row& row, const CheckKeyParts& parts) {
    const std::optional<std::string> group = check_group(row, parts.machine);
    if (!group) return std::nullopt;
    Digest key;
    key.add(*group)
        .add(std::to_string(parts.range.lo) + "-" + std::to_string(parts.range.hi))
        .add(parts.swept ? "swept" : "not swept")
        .add(parts.every_lane ? "every lane" : "side by side");
    return key.text();
}

std::optional<std::string> CheckCache::default_path() {
    const std::optional<std::string> folder = platform::cache_directory();
    if (!folder) return std::nullopt;
    return (std::filesystem::path(*folder) / "checks.json").string();
}

std::optional<std::map<std::string, CheckCache::Entry>> CheckCache::read_entries(const std::string& path,
                                                                                 std::string* why) {
    std::map<std::string, Entry> entries;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return entries;
    const auto untrusted = [&](const std::string& reason) {
        *why = reason;
        return std::nullopt;
    };
    std::string problem;
    const std::optional<std::string> text = read_record_file(path, &problem);
    if (!text) return untrusted("cannot be read (" + problem + ")");
    json file;
    try {
        file = json::parse(*text);
    } catch (const json::exception&) {
        return untrusted("is not JSON (damaged?)");
    }
    if (!file.is_object() || file.value("tool", json()) != cache_tool || file.value("schema", json()) != cache_schema) {
        return untrusted("is not one this version of the tools writes");
    }
    if (!file.contains("digest") || file["digest"] != record_digest(file)) {
        return untrusted("does not match its digest (damaged or changed by hand)");
    }
    const json listed = file.value("entries", json());
    if (!listed.is_object()) return untrusted("holds no entries");
    for (const auto& [key, entry] : listed.items()) {
        const std::optional<CachedCheck> result = read_result(entry);
        if (!result || !entry.contains("row") || !entry["row"].is_string() || !entry.contains("group") ||
            !entry["group"].is_string()) {
            return untrusted("holds an entry it cannot read");
        }
        entries[key] = Entry{entry["row"].get<std::string>(), entry["group"].get<std::string>(), *result};
    }
    return entries;
}

std::optional<std::map<std::string, CheckCache::Entry>> CheckCache::read_or_set_aside(
    const std::string& path, std::vector<std::string>* warnings) {
    std::string why;
    std::optional<std::map<std::string, Entry>> entries = read_entries(path, &why);
    if (entries) return entries;
    // Nothing of it is trusted, and nothing of it is lost: it moves aside,
    // where its owner may look into it, and the cache starts anew.
    std::string aside = path + ".unreadable-" + file_stamp();
    std::error_code error;
    for (int n = 2; std::filesystem::exists(aside, error); ++n) aside = path + ".unreadable-" + file_stamp() + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, error);
    if (error) {
        warnings->push_back("the check cache " + printable(path) + " " + why + ": ignored, every row is checked; it "
                            "cannot be moved aside (" + printable(aside) + ": " + error.message() +
                            "), so it is not written over and this run's checks are not kept");
        return std::nullopt;
    }
    warnings->push_back("the check cache " + printable(path) + " " + why + ": moved aside to " + printable(aside) +
                        " and ignored, every row is checked");
    return std::map<std::string, Entry>{};
}

CheckCache CheckCache::open(const std::string& path, std::vector<std::string>* warnings) {
    CheckCache cache;
    cache.path_ = path;
    std::string why;
    if (std::optional<std::map<std::string, Entry>> entries = read_entries(path, &why)) {
        cache.entries_ = std::move(*entries);
        return cache;
    }
    // Moved aside under the folder's lock, read again first: another run
    // may have put a whole file in its place meanwhile.
    const platform::FileLock lock(path + ".lock");
    if (std::optional<std::map<std::string, Entry>> entries = read_or_set_aside(path, warnings)) {
        cache.entries_ = std::move(*entries);
    }
    return cache;
}

std::optional<CachedCheck> CheckCache::find(const std::string& key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second.result;
}

std::vector<std::pair<std::string, CachedCheck>> CheckCache::checks_of(const std::string& group) const {
    std::vector<std::pair<std::string, CachedCheck>> checks;
    for (const auto& [key, entry] : entries_) {
        if (entry.group == group) checks.emplace_back(key, entry.result);
    }
    return checks;
}

void CheckCache::keep(const std::string& key, const std::string& group, const std::string& row,
                      const CachedCheck& result) {
    const RowCheck& check = result.check;
    if (check.interrupted || check.crashed || check.not_checked) return;
    entries_[key] = kept_[key] = Entry{row, group, result};
}

void CheckCache::forget(const std::string& group) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.group != group) {
            ++entry;
            continue;
        }
        if (kept_.erase(entry->first) == 0) forgotten_[entry->first] = entry->second.result.checked;
        entry = entries_.erase(entry);
    }
}

bool CheckCache::save(std::string* problem, std::vector<std::string>* warnings) const {
    const std::filesystem::path target(path_);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // Held until the file is written: another run's save waits, then
    // reads what this one wrote.
    const platform::FileLock lock(path_ + ".lock");
    // A file that cannot be read is moved aside, never written over.
    std::vector<std::string> said;
    const std::optional<std::map<std::string, Entry>> on_disk = read_or_set_aside(path_, &said);
    if (warnings != nullptr) warnings->insert(warnings->end(), said.begin(), said.end());
    if (!on_disk) {
        *problem = "the check cache " + printable(path_) + " cannot be read and cannot be moved aside: it is not "
                   "written over";
        return false;
    }
    std::map<std::string, Entry> merged = *on_disk;
    for (const auto& [key, checked] : forgotten_) {
        const auto found = merged.find(key);
        // A check another run kept since this one read the file stays.
        if (found != merged.end() && found->second.result.checked == checked) merged.erase(found);
    }
    for (const auto& [key, entry] : kept_) merged[key] = entry;
    nlohmann::ordered_json file{{"schema", cache_schema}, {"tool", cache_tool}, {"entries", nlohmann::ordered_json::object()}};
    for (const auto& [key, entry] : merged) {
        json written = result_json(entry.result);
        written["row"] = entry.row;
        written["group"] = entry.group;
        file["entries"][key] = nlohmann::ordered_json::parse(written.dump());
    }
    return write_record_file(path_, with_digest(file), problem);
}
