/*
 * Reads, checks and pairs the stats and exactness records an atlas is drawn from, and writes a
 * run's records to a folder. Each file goes through read_file, which tells its kind by the tool
 * name in its head, parses it and applies `strict` to changed or cut short records. load_machine
 * gathers one pair; load_fleet gathers several, holding lone records back until pair_halves
 * matches them. Both put a pair through fit before returning it, and say a failure on standard
 * error where it is found, so their callers need only pass on the empty result. save_refused
 * belongs before save_records, which does not itself ask about earlier records.
 */
#include "atlas_sources.h"

#include <cstdio>
#include <filesystem>

#include "atlas.h"
#include "driver/platform/text.h"
#include "driver/records/record.h"
#include "driver/records/record_json.h"
#include "driver/records/record_set.h"

namespace {

using json = nlohmann::json;

// Which tool wrote the record in `text`: its head's tool name, or empty
// where it is not a record of any.
std::string tool_of(const std::string& text) {
    // With exceptions off, text that is not JSON parses to a discarded value, which is no object,
    // so it ends in the same empty name as a record without a tool head.
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("tool") || !record["tool"].is_object()) return "";
    // The null default stands in for a missing name; the type test after it also turns away a name
    // that is not a string.
    const json name = record["tool"].value("name", json());
    return name.is_string() ? name.get<std::string>() : "";
}

// The path may be several joined by spaces: fit and load_machine pass the whole source of a pair.
void say(const char* program, const std::string& path, const std::string& problem) {
    std::fprintf(stderr, "%s: %s: %s\n", program, printable(path).c_str(), problem.c_str());
}

// A record whose content does not match its digest: refused with
// `strict`, else read with a warning.
bool accepted(const char* program, const std::string& path, const std::string& changed, bool strict) {
    // An empty `changed` marks a record with nothing to report and prints nothing. Otherwise the
    // same text is printed in both modes, and `strict` decides the word "warning" and the result.
    if (changed.empty()) return true;
    std::fprintf(stderr, "%s: %s%s: %s\n", program, strict ? "" : "warning: ", printable(path).c_str(), changed.c_str());
    return !strict;
}

// Records of two machines make an atlas of neither: said, not refused, as
// a rerun on the same machine may differ in its microcode or system alone.
void warn_of_other_machines(const char* program, const MachineRecords& records) {
    for (const Difference& d : head_differences(records.stats.machine, records.stats.version,
                                                records.exactness.machine, records.exactness.version)) {
        if (d.field != "processor") continue;
        std::fprintf(stderr, "%s: warning: %s: the records are of two processors: %s | %s\n", program,
                     printable(records.source).c_str(), d.old_value.c_str(), d.new_value.c_str());
    }
}

// Records of other rows would give a verdict among the rows of both
// alone, without a word: refused, naming the rows, which either tool's
// row arguments can narrow a record to.
std::optional<std::string> records_apart_text(const StatsRecord& stats, const ExactnessRecord& exactness) {
    const RecordsApart apart = rows_apart(stats, exactness);
    if (apart.none()) return std::nullopt;
    const auto listed = [](const std::vector<std::string>& names) {
        // At most 8 names are listed: 11 names give the first 8 and then "and 3 more".
        constexpr std::size_t shown = 8;
        std::string text;
        for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
            text += (i == 0 ? "" : ", ") + printable(names[i]);
        }
        if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
        return text;
    };
    // Both clauses can appear, since each record may have rows that the other lacks.
    std::string text = "the two records are not of the same rows:";
    if (!apart.only_timed.empty()) text += " only the stats record has " + listed(apart.only_timed) + ";";
    if (!apart.only_checked.empty()) {
        text += " only the exactness record has " + listed(apart.only_checked) + ";";
    }
    return text + " record both with the same rows (each tool takes them as arguments)";
}

// The pair made whole: fit for an atlas, of the same rows.
bool fit(const char* program, const MachineRecords& records) {
    // Both records are tested before their rows are compared, and the first reason found is the
    // only one said. The processor check between the two steps warns but does not fail the pair.
    for (const std::optional<std::string>& unfit :
         {unfit_for_atlas(records.stats), unfit_for_atlas(records.exactness)}) {
        if (unfit) {
            say(program, records.source, *unfit);
            return false;
        }
    }
    warn_of_other_machines(program, records);
    if (const std::optional<std::string> apart = records_apart_text(records.stats, records.exactness)) {
        say(program, records.source, *apart);
        return false;
    }
    return true;
}

// One file read: an atlas record gives both records, a stats or an
// exactness record one of them.
struct ReadFile {
    std::optional<StatsRecord> stats;
    std::optional<ExactnessRecord> exactness;
};

// On success either one of the two records is set, or both for an atlas record; load_fleet tells
// the cases apart by that. Nothing is returned only after the reason has been printed.
std::optional<ReadFile> read_file(const char* program, const std::string& path, bool strict) {
    std::string problem;
    const std::optional<std::string> text = read_record_file(path, &problem);
    // The comma runs say first and then gives the empty result, here and in the returns like it
    // below.
    if (!text) return say(program, path, problem), std::nullopt;
    const std::string writer = tool_of(*text);
    ReadFile read;
    if (writer == "bsr_atlas") {
        std::optional<MachineRecords> both = parse_atlas_record(*text, &problem);
        if (!both) return say(program, path, problem), std::nullopt;
        if (!accepted(program, path, both->stats.changed, strict)) return std::nullopt;
        // parse_atlas_record puts one text in both records when only the atlas record around them
        // changed. Comparing the two keeps that text from being printed twice.
        if (both->exactness.changed != both->stats.changed && !accepted(program, path, both->exactness.changed, strict)) {
            return std::nullopt;
        }
        read.stats = std::move(both->stats);
        read.exactness = std::move(both->exactness);
    } else if (writer == exactness_tool) {
        read.exactness = parse_exactness_record(*text, &problem);
        if (!read.exactness) return say(program, path, problem), std::nullopt;
        if (!accepted(program, path, read.exactness->changed, strict)) return std::nullopt;
    } else {
        // A stats record, or none: its reader says which.
        read.stats = parse_stats_record(*text, &problem);
        if (!read.stats) return say(program, path, problem), std::nullopt;
        if (!accepted(program, path, read.stats->changed, strict)) return std::nullopt;
    }
    // A timing cut short is read with a warning, and refused with --strict.
    if (read.stats && read.stats->run.interrupted) {
        // Goes through accepted like a changed record, but as a separate step, so a record that is
        // both changed and cut short gets two warnings when not strict.
        const std::string cut = formatted("cut short: %u of %u rounds timed", read.stats->run.rounds, read.stats->run.repeat);
        if (!accepted(program, path, cut, strict)) return std::nullopt;
    }
    return read;
}

// The files of a folder that --save wrote: its stats and exactness
// records, else its atlas record (which keeps them).
std::vector<std::string> files_of_folder(const std::string& folder) {
    const std::filesystem::path dir(folder);
    std::error_code error;
    const bool pair = std::filesystem::is_regular_file(dir / saved_stats, error) &&
                      std::filesystem::is_regular_file(dir / saved_exactness, error);
    // The pair is preferred when both files are there. With neither a pair nor an atlas record the
    // two names are still returned, so that reading them reports which file is missing.
    if (!pair && std::filesystem::is_regular_file(dir / saved_atlas, error)) return {(dir / saved_atlas).string()};
    return {(dir / saved_stats).string(), (dir / saved_exactness).string()};
}

bool is_folder(const std::string& path) {
    // The error_code overload makes a path that cannot be examined count as no folder, instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Whether two records are of one machine and one build of the tools.
bool same_machine(const Machine& a, const std::string& a_version, const Machine& b, const std::string& b_version) {
    for (const Difference& d : head_differences(a, a_version, b, b_version)) {
        // A difference in the extensions alone does not part two records; any other field that
        // differs, the version included, does.
        if (d.field != "extensions") return false;
    }
    return true;
}

}  // namespace

std::optional<MachineRecords> parse_atlas_record(const std::string& text, std::string* problem) {
    const json record = json::parse(text, nullptr, false);
    // tool_of parses the text a second time, so this test and read_file's choice of reader follow
    // one rule for what names the tool.
    if (!record.is_object() || tool_of(text) != "bsr_atlas") {
        *problem = "not a record of bsr_atlas";
        return std::nullopt;
    }
    std::string changed;
    // A missing or wrong digest does not stop the reading. It is kept as text in `changed`, and
    // the caller's accepted decides whether that is a warning or a refusal.
    if (!record.contains("digest") || !record["digest"].is_string()) {
        changed = "changed after it was written (its digest is gone)";
    } else if (record["digest"].get<std::string>() != record_digest(record)) {
        changed = "changed after it was written (its content does not match its digest)";
    }
    const json kept = record.value("records", json());
    if (!kept.is_object() || !kept.contains("stats") || !kept.contains("exactness")) {
        *problem = "an atlas record that keeps no records (written before atlas records kept them): give its "
                   "stats and exactness records instead";
        return std::nullopt;
    }
    MachineRecords records;
    // The kept record is turned back into text so that it passes through the same parser as a
    // record in a file of its own, with the same checks.
    std::optional<StatsRecord> stats = parse_stats_record(kept["stats"].dump(), problem);
    if (!stats) return *problem = "its stats record: " + *problem, std::nullopt;
    std::optional<ExactnessRecord> exactness = parse_exactness_record(kept["exactness"].dump(), problem);
    if (!exactness) return *problem = "its exactness record: " + *problem, std::nullopt;
    records.stats = std::move(*stats);
    records.exactness = std::move(*exactness);
    // A change to the atlas record around them is a change to both.
    const std::string& changed_around = changed;
    // A record that already has its own reason keeps it; only an empty one takes the reason of the
    // atlas record around it.
    for (std::string* inner : {&records.stats.changed, &records.exactness.changed}) {
        if (inner->empty()) *inner = changed_around;
    }
    return records;
}

std::optional<MachineRecords> load_machine(const char* program, const std::vector<std::string>& paths, bool strict) {
    // A folder is opened up only when it is the sole path; beside other paths it would be read as
    // a file.
    const std::vector<std::string> files = paths.size() == 1 && is_folder(paths[0]) ? files_of_folder(paths[0]) : paths;
    std::string source;
    std::optional<StatsRecord> stats;
    std::optional<ExactnessRecord> exactness;
    for (const std::string& path : files) {
        source += (source.empty() ? "" : " ") + path;
        std::optional<ReadFile> read = read_file(program, path, strict);
        if (!read) return std::nullopt;
        // An atlas record fills both kinds at once, so a stats or an exactness record given beside
        // one is refused here too.
        if ((read->stats && stats) || (read->exactness && exactness)) {
            say(program, path, "a second record of the same kind: give a stats and an exactness record");
            return std::nullopt;
        }
        if (read->stats) stats = std::move(read->stats);
        if (read->exactness) exactness = std::move(read->exactness);
    }
    // One of the two is missing. With no paths at all both are, and the message names the stats
    // record.
    if (!stats || !exactness) {
        say(program, source,
            std::string("no ") + (!stats ? "stats" : "exactness") +
                " record among them: give an atlas record, or a stats and an exactness record");
        return std::nullopt;
    }
    // The name stays empty here; load_fleet sets it afterwards from the argument.
    MachineRecords records{"", source, std::move(*stats), std::move(*exactness)};
    if (!fit(program, records)) return std::nullopt;
    return records;
}

namespace {

// A record of one kind given alone, waiting for its other half.
struct Half {
    std::string name, path;
    ReadFile read;
};

// Each stats record with the first exactness record left of the same
// name, or where neither is named, of the same machine; false, having
// said so, where one is left without its other half or a pair is unfit.
bool pair_halves(const char* program, std::vector<Half>& halves, std::vector<MachineRecords>& machines) {
    std::vector<bool> used(halves.size(), false);
    for (std::size_t i = 0; i < halves.size(); ++i) {
        // Only stats halves lead the search. The inner loop scans the whole list from its start,
        // so an exactness record may be given before or after its stats record.
        if (used[i] || !halves[i].read.stats) continue;
        const StatsRecord& stats = *halves[i].read.stats;
        for (std::size_t j = 0; j < halves.size(); ++j) {
            if (used[j] || !halves[j].read.exactness) continue;
            const ExactnessRecord& exactness = *halves[j].read.exactness;
            // One name is enough to make names decide, so a named half never pairs with an unnamed
            // one, even from the same machine.
            const bool pairs = !halves[i].name.empty() || !halves[j].name.empty()
                                   ? halves[i].name == halves[j].name
                                   : same_machine(stats.machine, stats.version, exactness.machine, exactness.version);
            if (!pairs) continue;
            // Moving a record out leaves its optional still set, so `used` is what keeps a half
            // from being paired again. The references above are not to be read after the moves.
            used[i] = used[j] = true;
            MachineRecords records{halves[i].name, halves[i].path + " " + halves[j].path,
                                   std::move(*halves[i].read.stats), std::move(*halves[j].read.exactness)};
            if (!fit(program, records)) return false;
            machines.push_back(std::move(records));
            break;
        }
    }
    // Only the first half left over is reported, and it fails the whole fleet.
    for (std::size_t i = 0; i < halves.size(); ++i) {
        if (used[i]) continue;
        say(program, halves[i].path,
            std::string("no ") + (halves[i].read.stats ? "exactness" : "stats") + " record of " +
                (halves[i].name.empty() ? "the same machine" : "the name " + printable(halves[i].name)) +
                " to pair it with");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<MachineRecords>> load_fleet(const char* program, const std::vector<std::string>& arguments,
                                                      bool strict) {
    std::vector<MachineRecords> machines;
    std::vector<Half> halves;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        // "box1=runs/a" gives the name box1 and the path runs/a. An argument that exists as a path
        // is taken whole, so a file with "=" in its name can be given; so is one that begins with
        // "=".
        const bool named = equals != std::string::npos && equals > 0 && !std::filesystem::exists(argument);
        const std::string name = named ? argument.substr(0, equals) : "";
        const std::string path = named ? argument.substr(equals + 1) : argument;
        if (is_folder(path)) {
            std::optional<MachineRecords> records = load_machine(program, {path}, strict);
            if (!records) return std::nullopt;
            records->name = name;
            machines.push_back(std::move(*records));
            continue;
        }
        std::optional<ReadFile> read = read_file(program, path, strict);
        if (!read) return std::nullopt;
        // An atlas record is complete by itself and needs no partner.
        if (read->stats && read->exactness) {
            MachineRecords records{name, path, std::move(*read->stats), std::move(*read->exactness)};
            if (!fit(program, records)) return std::nullopt;
            machines.push_back(std::move(records));
        } else {
            // Lone records wait until the last argument is read, so the pairs made from them come
            // after the machines given whole.
            halves.push_back({name, path, std::move(*read)});
        }
    }
    if (!pair_halves(program, halves, machines)) return std::nullopt;
    return machines;
}

std::optional<std::string> save_refused(const std::string& folder, bool force) {
    std::string problem;
    // Tested before `force` is looked at: forcing writes over records but does not excuse a folder
    // that cannot be written in.
    if (!writable_folder(folder, &problem)) return "--save: " + problem;
    std::vector<std::string> there;
    for (const char* file : {saved_stats, saved_exactness, saved_atlas}) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(folder) / file, error)) there.push_back(file);
    }
    // All the files found are gathered first, so the message can name each of them; a single one
    // is enough to refuse.
    if (there.empty() || force) return std::nullopt;
    return "--save: " + printable(folder) + " holds the records of an earlier run (" + joined(there) +
           "): give another folder, or --force to write over them";
}

bool save_records(const char* program, const std::string& folder, const StatsRecord& stats,
                  const ExactnessRecord& exactness, const std::string& atlas_json, const NewFileWriter& write) {
    std::string problem;
    // The three texts go in one call, as the set is to be replaced together; an empty `write`
    // leaves the choice of writer to replace_record_set.
    if (!replace_record_set(folder,
                            {{saved_stats, stats_json_text(stats)},
                             {saved_exactness, exactness_json_text(exactness)},
                             {saved_atlas, atlas_json}},
                            &problem, write)) {
        std::fprintf(stderr, "%s: --save: %s\n", program, problem.c_str());
        return false;
    }
    return true;
}
