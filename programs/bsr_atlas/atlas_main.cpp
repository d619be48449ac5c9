#include "atlas_main.h"

#include <cstdio>
#include <memory>

#include "atlas.h"
#include "atlas_chart.h"
#include "atlas_measure.h"
#include "atlas_options.h"
#include "atlas_report.h"
#include "atlas_sources.h"
#include "driver/measuring/placement.h"
#include "driver/platform/cpu.h"
#include "driver/running/runs.h"
#include "driver/tool/tool_start.h"
#include "fleet.h"
#include "fleet_report.h"
#include "library_table.h"

namespace {

constexpr char tool[] = "bsr_atlas";

constexpr ToolCommand<AtlasOptions> command{tool, parse_atlas_options, atlas_help};

std::string report(const Atlas& atlas, OutputFormat format, const AtlasView& view) {
    switch (format) {
        case OutputFormat::markdown: return atlas_markdown(atlas, view);
        case OutputFormat::json: return atlas_json_text(atlas, view);
        case OutputFormat::svg: return atlas_svg(atlas, view);
        default: return atlas_table(atlas, view);
    }
}

// --fleet: the records of several machines, measuring nothing.
int show_fleet(const AtlasOptions& options, const AtlasView& view) {
    const std::optional<std::vector<MachineRecords>> machines = load_fleet(tool, options.fleet, options.strict);
    if (!machines) return exit_bad_usage;
    std::string problem;
    const std::unique_ptr<const Fleet> fleet = make_fleet(*machines, options.fleet_partial, &problem);
    if (!fleet) return refuse(tool, problem);
    if (options.format == OutputFormat::dispatch) {
        const auto lines = dispatch_lines(*fleet, &problem);
        return lines ? finish(tool, dispatch_header(*lines, dispatch_sources(*fleet))) : refuse(tool, problem);
    }
    return finish(tool, fleet_report(*fleet, options.format, view));
}

// This machine's records, measured now: quickly or in full, as the
// options ask; the exit status where there is nothing to report.
struct Made {
    std::optional<StatsRecord> stats;
    std::optional<ExactnessRecord> exactness;
    std::optional<int> status;
};
Made measure(const AtlasOptions& options, volatile std::sig_atomic_t* interrupted) {
    if (const auto refused = options.cpu ? processor_refused(*options.cpu) : std::nullopt) {
        return {.stats = {}, .exactness = {}, .status = usage_error(tool, *refused)};
    }
    const CpuFeatures features = detect_cpu_features();
    const bool quick = options.quick_method();
    Measured measured = quick ? measure_quickly(options, features, interrupted)
                              : measure_in_full(options, features, interrupted);
    if (measured.interrupted_while_checking) {
        std::fprintf(stderr, "%s: interrupted while checking: nothing to report\n", tool);
        return {.stats = {}, .exactness = {}, .status = exit_interrupted};
    }
    const unsigned rounds = measured.stats ? measured.stats->run.rounds : 0;
    if (*interrupted != 0) {
        std::fprintf(stderr, "%s: interrupted: %u rounds timed\n", tool, rounds);
        if (rounds == 0) return {.stats = {}, .exactness = {}, .status = exit_interrupted};
    }
    Coverage coverage = options.coverage();
    coverage.method = quick ? "quick" : "full";
    measured.stats->coverage = measured.exactness.coverage = coverage;
    return {.stats = std::move(measured.stats), .exactness = std::move(measured.exactness), .status = {}};
}

// The atlas of one machine: its report (or its table of the library)
// first, whatever becomes of the files; then --save's records.
int show_atlas(const AtlasOptions& options, const AtlasView& view, StatsRecord stats, ExactnessRecord exactness,
               volatile std::sig_atomic_t* interrupted) {
    stats.caveats = merged(stats.caveats, options.caveats);
    exactness.caveats = merged(exactness.caveats, options.caveats);
    std::string problem;  // none: both records were found fit
    const std::unique_ptr<const Atlas> atlas = make_atlas(std::move(stats), std::move(exactness), &problem);
    std::string text;
    if (options.format == OutputFormat::dispatch) {
        const auto lines = dispatch_lines(*atlas, &problem);
        if (!lines) return refuse(tool, problem);
        text = dispatch_header(*lines, dispatch_sources(*atlas));
    } else {
        text = report(*atlas, options.format, view);
    }
    const int status = finish(tool, text);
    if (!options.save.empty() &&
        !save_records(tool, options.save, atlas->stats, atlas->exactness, atlas_json_text(*atlas, AtlasView{}))) {
        return exit_failed_output;
    }
    if (status != 0) return status;
    if (interrupted != nullptr && *interrupted != 0) return exit_interrupted;
    return some_row_failed(atlas->exactness) ? exit_failed_output : 0;
}

int atlas(const AtlasOptions& options) {
    const AtlasView view{options.lanes, options.levels};
    if (!options.fleet.empty()) return show_fleet(options, view);
    // Before anything is read or measured: the folder must take the records.
    if (!options.save.empty()) {
        if (const std::optional<std::string> refused = save_refused(options.save, options.force)) {
            std::fprintf(stderr, "%s: %s\n", tool, refused->c_str());
            return exit_failed_output;
        }
    }
    if (!options.from.empty()) {
        std::optional<MachineRecords> records = load_machine(tool, options.from, options.strict);
        if (!records) return exit_bad_usage;
        return show_atlas(options, view, std::move(records->stats), std::move(records->exactness), nullptr);
    }
    volatile std::sig_atomic_t* interrupted = catch_interrupts(tool);
    Made made = measure(options, interrupted);
    if (made.status) return *made.status;
    return show_atlas(options, view, std::move(*made.stats), std::move(*made.exactness), interrupted);
}

}  // namespace

int atlas_main(int argc, char** argv) { return run_tool(command, argc, argv, atlas); }
