// Where an atlas's records come from when it measures nothing: the folder
// that --save wrote, an atlas record (which keeps the two records it was
// drawn from), or a stats and an exactness record; for --fleet, those of
// several machines, a stats and an exactness record paired by machine.
// And --save, which keeps a run's records for them.
#ifndef BSR_ATLAS_ATLAS_SOURCES_H
#define BSR_ATLAS_ATLAS_SOURCES_H

#include <optional>
#include <string>
#include <vector>

#include "driver/records/exactness_record.h"
#include "driver/records/record_set.h"
#include "driver/records/stats_record.h"

// One machine's two records, and where they came from.
struct MachineRecords {
    std::string name;    // given on the command line (NAME=RECORD), else empty
    std::string source;  // the paths, for messages
    StatsRecord stats;
    ExactnessRecord exactness;
};

// The files that --save writes in its folder, and --from reads there.
inline constexpr char saved_stats[] = "stats.json";
inline constexpr char saved_exactness[] = "exactness.json";
inline constexpr char saved_atlas[] = "atlas.json";

// The two records that an atlas record keeps; where it is not one (or one
// written before atlas records kept them), nothing and why in `problem`.
std::optional<MachineRecords> parse_atlas_record(const std::string& text, std::string* problem);

// --from: one machine's records from `paths` (a folder, an atlas record,
// or a stats and an exactness record), fit for an atlas; where they are
// not, nothing, and why said on standard error as "tool: path: why".
std::optional<MachineRecords> load_machine(const char* tool, const std::vector<std::string>& paths, bool strict);

// --fleet: the machines of `arguments`, each [NAME=]PATH, PATH a folder,
// an atlas record, or one of a stats and an exactness record; those two
// are paired by name where given, else by machine (the processor and its
// microcode, the system, the tools' version), in the order given.
std::optional<std::vector<MachineRecords>> load_fleet(const char* tool, const std::vector<std::string>& arguments,
                                                      bool strict);

// Why --save cannot keep records in `folder`, checked before anything is
// measured: it cannot be made or written in, or it holds records already
// and `force` was not given. Nothing where it can.
std::optional<std::string> save_refused(const std::string& folder, bool force);

// --save: the three records in `folder` (which save_refused made), the
// three replaced whole or not at all (record_set.h: `write` writes each
// new file, the system's by default); false with why said on standard
// error, the earlier records there as they were.
bool save_records(const char* tool, const std::string& folder, const StatsRecord& stats,
                  const ExactnessRecord& exactness, const std::string& atlas_json, const NewFileWriter& write = {});

#endif
