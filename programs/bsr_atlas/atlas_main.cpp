#include "atlas_main.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <span>

#include "atlas.h"
#include "atlas_chart.h"
#include "atlas_options.h"
#include "atlas_report.h"
#include "command_line_types.h"
#include "cpu_features.h"
#include "exactness_record.h"
#include "machine.h"
#include "output.h"
#include "placement.h"
#include "platform.h"
#include "record.h"
#include "run_table.h"
#include "runs.h"
#include "self_check.h"
#include "stats_record.h"
#include "text.h"
#include "watchdog.h"

namespace {

constexpr char tool[] = "bsr_atlas";

volatile std::sig_atomic_t interrupted = 0;

int finish(const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

// A record file read with `parse` and fit for an atlas, or why not on
// standard error.
template <typename Record>
std::optional<Record> load(const std::string& path,
                           std::optional<Record> (*parse)(const std::string&, std::string*), bool strict) {
    std::optional<Record> record = load_record_or_say(tool, path, parse, strict);
    if (!record) return std::nullopt;
    if (const std::optional<std::string> unfit = unfit_for_atlas(*record)) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, printable(path).c_str(), unfit->c_str());
        return std::nullopt;
    }
    return record;
}

// Records of two machines make an atlas of neither: said, not refused, as
// a rerun on the same machine may differ in its microcode or system alone.
void warn_of_other_machines(const StatsRecord& stats, const ExactnessRecord& exactness) {
    for (const Difference& d :
         head_differences(stats.machine, stats.version, exactness.machine, exactness.version)) {
        if (d.field != "processor") continue;
        std::fprintf(stderr, "%s: warning: the records are of two processors: %s | %s\n", tool,
                     d.old_value.c_str(), d.new_value.c_str());
    }
}

// Records of other rows would give a verdict among the rows of both
// alone, without a word: refused, naming the rows, which either tool's
// row arguments can narrow a record to.
std::optional<std::string> records_apart_text(const StatsRecord& stats, const ExactnessRecord& exactness) {
    const RecordsApart apart = rows_apart(stats, exactness);
    if (apart.none()) return std::nullopt;
    const auto listed = [](const std::vector<std::string>& names) {
        constexpr std::size_t shown = 8;
        std::string text;
        for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
            text += (i == 0 ? "" : ", ") + printable(names[i]);
        }
        if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
        return text;
    };
    std::string text = "the two records are not of the same rows:";
    if (!apart.only_timed.empty()) text += " only the stats record has " + listed(apart.only_timed) + ";";
    if (!apart.only_checked.empty()) {
        text += " only the exactness record has " + listed(apart.only_checked) + ";";
    }
    return text + " record both with the same rows (each tool takes them as arguments)";
}

std::string report(const Atlas& atlas, OutputFormat format) {
    switch (format) {
        case OutputFormat::markdown: return atlas_markdown(atlas);
        case OutputFormat::json: return atlas_json_text(atlas);
        case OutputFormat::svg: return atlas_svg(atlas);
        default: return atlas_table(atlas);
    }
}

}  // namespace

int atlas_main(int argc, char** argv) {
    platform::keep_running_if_output_fails();
    if (const auto problem = registry_problem()) return refuse(tool, *problem);
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    const ParsedAtlasOptions parsed = parse_atlas_options(args);
    if (!parsed.parsed.ok) return usage_error(tool, parsed.parsed.error);
    if (parsed.parsed.help) return finish(atlas_help());
    const AtlasOptions& options = parsed.options;
    if (options.version) return finish(std::string(tool) + " " + tool_version() + "\n");

    std::optional<StatsRecord> stats;
    std::optional<ExactnessRecord> exactness;
    if (!options.from.empty()) {
        stats = load(options.from[0], parse_stats_record, options.strict);
        if (!stats) return exit_bad_usage;
        exactness = load(options.from[1], parse_exactness_record, options.strict);
        if (!exactness) return exit_bad_usage;
        warn_of_other_machines(*stats, *exactness);
        if (const std::optional<std::string> apart = records_apart_text(*stats, *exactness)) {
            return refuse(tool, *apart);
        }
    } else {
        if (const auto refused = options.cpu ? processor_refused(*options.cpu) : std::nullopt) {
            return usage_error(tool, *refused);
        }
        const CpuFeatures features = detect_cpu_features();
        const std::vector<const Row*>& whole_scans = options.rows;
        platform::catch_interrupt(&interrupted);
        watch_for_hung_interrupt(tool, &interrupted);
        CheckSettings settings;
        settings.threads = options.threads;
        settings.not_checked = unprovable_rows(whole_scans, features);
        std::optional<CheckCache> cache = open_check_cache(tool);
        settings.cache = cache ? &*cache : nullptr;
        settings.recheck = options.recheck;
        exactness = run_checks(whole_scans, features, settings, &interrupted);
        if (cache && interrupted == 0) save_check_cache(tool, *cache);
        if (interrupted != 0) {
            std::fprintf(stderr, "%s: interrupted while checking: nothing to report\n", tool);
            return exit_interrupted;
        }
        // A row that crashed in its check is not timed: its timing runs
        // in this process.
        std::vector<const Row*> to_time;
        for (const Row* row : whole_scans) {
            const auto report = std::find_if(exactness->rows.begin(), exactness->rows.end(),
                                             [row](const RowReport& r) { return r.name == row->name; });
            if (report == exactness->rows.end() || (!report->check.crashed && !report->check.not_checked)) {
                to_time.push_back(row);
            }
        }
        stats = run_timings(tool, to_time, features, options.repeat, Measure{}, options.cpu, &interrupted);
        if (interrupted != 0) {
            std::fprintf(stderr, "%s: interrupted: %u of %u rounds timed\n", tool, stats->run.rounds,
                         options.repeat);
            if (stats->run.rounds == 0) return exit_interrupted;
        }
    }
    std::string problem;  // none: both records were found fit above
    const std::unique_ptr<const Atlas> atlas = make_atlas(*stats, *exactness, &problem);
    const int status = finish(report(*atlas, options.format));
    if (status != 0) return status;
    if (interrupted != 0) return exit_interrupted;
    return some_row_failed(*exactness) ? exit_failed_output : 0;
}
