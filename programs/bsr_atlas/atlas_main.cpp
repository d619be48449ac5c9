#include "atlas_main.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <span>

#include "atlas.h"
#include "atlas_chart.h"
#include "atlas_dispatch.h"
#include "atlas_measure.h"
#include "atlas_options.h"
#include "atlas_report.h"
#include "atlas_sources.h"
#include "fleet.h"
#include "fleet_report.h"
#include "command_line_types.h"
#include "cpu.h"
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

std::string report(const Atlas& atlas, OutputFormat format, const AtlasView& view) {
    switch (format) {
        case OutputFormat::markdown: return atlas_markdown(atlas, view);
        case OutputFormat::json: return atlas_json_text(atlas, view);
        case OutputFormat::svg: return atlas_svg(atlas, view);
        default: return atlas_table(atlas, view);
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

    const AtlasView view{options.lanes, options.levels};
    if (!options.fleet.empty()) {
        const std::optional<std::vector<MachineRecords>> machines = load_fleet(tool, options.fleet, options.strict);
        if (!machines) return exit_bad_usage;
        std::string problem;
        const std::unique_ptr<const Fleet> fleet = make_fleet(*machines, options.fleet_partial, &problem);
        if (!fleet) return refuse(tool, problem);
        if (options.format == OutputFormat::dispatch) {
            const auto lines = dispatch_lines(*fleet, &problem);
            return lines ? finish(dispatch_header(*lines, dispatch_sources(*fleet))) : refuse(tool, problem);
        }
        return finish(fleet_report(*fleet, options.format, view));
    }
    // Before anything is measured: the folder must take the records.
    if (!options.save.empty()) {
        if (const std::optional<std::string> refused = save_refused(options.save, options.force)) {
            std::fprintf(stderr, "%s: %s\n", tool, refused->c_str());
            return exit_failed_output;
        }
    }
    std::optional<StatsRecord> stats;
    std::optional<ExactnessRecord> exactness;
    if (!options.from.empty()) {
        std::optional<MachineRecords> records = load_machine(tool, options.from, options.strict);
        if (!records) return exit_bad_usage;
        stats = std::move(records->stats);
        exactness = std::move(records->exactness);
    } else {
        if (const auto refused = options.cpu ? processor_refused(*options.cpu) : std::nullopt) {
            return usage_error(tool, *refused);
        }
        const CpuFeatures features = detect_cpu_features();
        platform::catch_interrupt(&interrupted);
        watch_for_hung_interrupt(tool, &interrupted);
        const bool quick = options.quick_method();
        Measured measured = quick ? measure_quickly(options, features, &interrupted)
                                  : measure_in_full(options, features, &interrupted);
        if (measured.interrupted_while_checking) {
            std::fprintf(stderr, "%s: interrupted while checking: nothing to report\n", tool);
            return exit_interrupted;
        }
        const unsigned rounds = measured.stats ? measured.stats->run.rounds : 0;
        if (interrupted != 0) {
            std::fprintf(stderr, "%s: interrupted: %u rounds timed\n", tool, rounds);
            if (rounds == 0) return exit_interrupted;
        }
        stats = std::move(measured.stats);
        exactness = std::move(measured.exactness);
        Coverage coverage = options.coverage();
        coverage.method = quick ? "quick" : "full";
        stats->coverage = exactness->coverage = coverage;
    }
    stats->caveats = merged(stats->caveats, options.caveats);
    exactness->caveats = merged(exactness->caveats, options.caveats);
    std::string problem;  // none: both records were found fit above
    const std::unique_ptr<const Atlas> atlas = make_atlas(*stats, *exactness, &problem);
    std::string text;
    if (options.format == OutputFormat::dispatch) {
        const auto lines = dispatch_lines(*atlas, &problem);
        if (!lines) return refuse(tool, problem);
        text = dispatch_header(*lines, dispatch_sources(*atlas));
    } else {
        text = report(*atlas, options.format, view);
    }
    // The report first, whatever becomes of the files.
    const int status = finish(text);
    if (!options.save.empty() &&
        !save_records(tool, options.save, atlas->stats, atlas->exactness, atlas_json_text(*atlas, AtlasView{}))) {
        return exit_failed_output;
    }
    if (status != 0) return status;
    if (interrupted != 0) return exit_interrupted;
    return some_row_failed(*exactness) ? exit_failed_output : 0;
}
