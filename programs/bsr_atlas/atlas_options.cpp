#include "atlas_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "atlas.h"
#include "bsr/lane_widths.h"
#include "driver/command_line/command_line.h"
#include "driver/platform/text.h"

namespace {

// The options, declared on `line`, and what they fill.
struct AtlasDeclared {
    AtlasOptions options;
    std::vector<std::string> lanes, levels;
    CommandLine::Option from, fleet, save, strict, force, partial, caveat, repeat;
    std::vector<std::string> caveats;
    // What measuring takes and records read back do not.
    std::vector<CommandLine::Option> run_options;
};

// What to answer for, and in which form.
void declare_answers(CommandLine& line, AtlasDeclared& d) {
    line.format(&d.options.format, {"table", "markdown", "json", "svg", "dispatch"});
    std::vector<std::string> widths;
    for (unsigned bits : lane_widths) widths.push_back(std::to_string(bits));
    const std::string lanes_help = "the lane widths to answer for: " + joined(widths) + " (default: every one)";
    line.list("--lanes", &d.lanes, lanes_help.c_str(), "BITS,...");
    const std::string levels_help =
        "the instruction-set levels to answer for: " + level_names_text() + " (default: every one the machine runs)";
    line.list("--level", &d.levels, levels_help.c_str(), "LEVEL,...");
}

// The records: those to keep, and those to draw from instead of measuring.
void declare_records(CommandLine& line, AtlasDeclared& d) {
    d.save = line.text("--save", &d.options.save,
                       "keep the records in DIR (stats.json, exactness.json, atlas.json), for --from", "DIR");
    d.from = line.values("--from", &d.options.from, 1, 2,
                         "the records of an earlier run, measuring nothing: the folder --save wrote, an "
                         "atlas record, or a stats and an exactness record",
                         "DIR|ATLAS.json|STATS.json EXACTNESS.json");
    d.fleet = line.values("--fleet", &d.options.fleet, 1, 0,
                          "the records of several machines, each a folder, an atlas record or a stats and an "
                          "exactness record of the same machine, NAME= naming it: the method to ship to all",
                          "[NAME=]RECORD...");
    d.force = line.flag("--force", &d.options.force, "with --save: write over the records already in DIR");
    d.caveat = line.texts("--caveat", &d.caveats,
                          "with --save: a known fault of this run's figures, kept in its records and shown with "
                          "them wherever they appear; \"SCOPE: TEXT\" narrows it to a bank of registers (gpr, "
                          "gpr64, xmm, ymm, zmm) or a row; given once per caveat",
                          "TEXT");
    d.strict = line.flag("--strict", &d.options.strict,
                         "with --from or --fleet: refuse a record whose content does not match its digest "
                         "(changed after it was written) or that was cut short, where it is otherwise read "
                         "with a warning");
    d.partial = line.flag("--fleet-partial", &d.options.fleet_partial,
                          "with --fleet: decide a cell that some machine did not measure from the machines and "
                          "rows that were, saying so (--format dispatch: on each line, what it rests on); without "
                          "it such a cell names what is missing, and --format dispatch refuses");
}

// How to measure, which records read back do not take.
void declare_run(CommandLine& line, SharedOptions& shared, AtlasDeclared& d) {
    d.repeat = line.number("--repeat", &d.options.repeat, 1, 100000,
                           "timed rounds (default 101); the quick method's most rounds for a row near a pick "
                           "(default 301)");
    d.run_options.push_back(d.repeat);
    d.run_options.push_back(shared.threads(&d.options.threads));
    d.run_options.push_back(shared.cpu(&d.options.cpu));
    d.run_options.push_back(shared.recheck(&d.options.recheck));
    d.run_options.push_back(line.flag("--every-lane", &d.options.every_lane,
                                      "what every run does: try each input of every row the verdict names in "
                                      "every lane of its register (a pass per lane), until they hold; kept for "
                                      "scripts that give it"));
    d.run_options.push_back(line.flag("--all", &d.options.all,
                                      "check every row over every input and time every row for every round, "
                                      "where by default the verdict's needs decide (as --save does)"));
    d.run_options.push_back(line.flag("--quick", &d.options.quick,
                                      "with --save: measure what the verdict needs only, where --save measures "
                                      "in full"));
    d.run_options.push_back(shared.rows("the bit scans to check and time (default: every one)"));
}

// In the order --help lists them.
void declare(CommandLine& line, SharedOptions& shared, AtlasDeclared& d) {
    declare_answers(line, d);
    declare_records(line, d);
    declare_run(line, shared, d);
    shared.version();
}

constexpr char description[] =
    "Times every bit scan that this processor runs (or those named), latency and\n"
    "throughput in core cycles as bsr_latency_stats does, checks over all 2^32\n"
    "inputs (64-bit ones: those and a sweep beyond) the rows the verdict needs, in\n"
    "the order of their figures, times on only the rows near a pick until they\n"
    "stand apart, and prints them; then, for each lane width and instruction-set\n"
    "level this processor runs, the method right for every nonzero input with the\n"
    "lowest latency and the one with the most lanes per cycle, and those that tie\n"
    "with them, every row it names tried in every lane of its register. --all\n"
    "checks and times every row in full, as --save does. A row's check is kept in\n"
    "the check cache and not run again on this machine and build.\n"
    "With --from it draws the same from records of any machine, measuring nothing;\n"
    "with --fleet, the method to ship to every machine of several. Ctrl-C ends the\n"
    "timing and reports the rounds completed (exit status 130).";

// What one option asks beside another that it does not go with, or
// without one that it needs: the message; none where they fit.
std::optional<std::string> refused_together(const CommandLine& line, const AtlasDeclared& d) {
    std::vector<CommandLine::Option> not_with_records = d.run_options;
    for (const CommandLine::Option records : {d.from, d.fleet}) {
        if (const auto refused = line.refused_beside(records, not_with_records)) return refused;
        not_with_records.push_back(records);
    }
    if (const auto refused = line.refused_beside(d.fleet, {d.save})) return refused;
    if (d.options.format == OutputFormat::dispatch && (!d.lanes.empty() || !d.levels.empty())) {
        return "--format dispatch writes every lane width and level: it takes no --lanes or --level";
    }
    if (line.given(d.strict) && !line.given(d.from) && !line.given(d.fleet)) {
        return "--strict goes with --from or --fleet";
    }
    if (d.options.all && d.options.quick) return "--all and --quick ask for two methods: give one";
    if (line.given(d.partial) && !line.given(d.fleet)) return "--fleet-partial goes with --fleet";
    for (const auto& [option, name] : {std::pair{d.force, "--force"}, std::pair{d.caveat, "--caveat"}}) {
        if (line.given(option) && !line.given(d.save)) return std::string(name) + " goes with --save";
    }
    return std::nullopt;
}

// --lanes: each width once, narrowest first.
std::optional<std::string> read_lanes(const std::vector<std::string>& given, std::vector<unsigned>* lanes) {
    for (const std::string& bits : given) {
        std::uint64_t value = 0;
        if (!parse_number(bits, 64, &value) || !is_lane_width(static_cast<unsigned>(value))) {
            return "--lanes: " + bits + " is not a lane width (" + lane_widths_text() + ")";
        }
        if (std::find(lanes->begin(), lanes->end(), value) == lanes->end()) lanes->push_back(static_cast<unsigned>(value));
    }
    std::sort(lanes->begin(), lanes->end());
    return std::nullopt;
}

// --level: each level once, by its name.
std::optional<std::string> read_levels(const std::vector<std::string>& given, std::vector<std::string>* levels) {
    for (const std::string& text : given) {
        const char* name = level_named(text);
        if (name == nullptr) return "--level: " + text + " is not a level (" + level_names_text() + ")";
        if (std::find(levels->begin(), levels->end(), name) == levels->end()) levels->push_back(name);
    }
    return std::nullopt;
}

}  // namespace

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args) {
    ToolLine<AtlasDeclared> tool_line("bsr_atlas", description, declare);
    CommandLine& line = tool_line.line;
    AtlasDeclared& d = tool_line.declared;
    ParsedAtlasOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    const auto fail = [](std::string message) { return ParsedAtlasOptions{refusal(std::move(message)), {}}; };
    if (const auto refused = refused_together(line, d)) return fail(*refused);
    for (const std::string& given : d.caveats) {
        std::string problem;
        const std::optional<Caveat> caveat = parse_caveat(given, &problem);
        if (!caveat) return fail(problem);
        d.options.caveats.push_back(*caveat);
    }
    if (const auto refused = tool_line.shared.finish(every_row(), true, {})) return fail(*refused);
    AtlasOptions& options = d.options;
    options.repeat_given = line.given(d.repeat);
    if (const auto refused = read_lanes(d.lanes, &options.lanes)) return fail(*refused);
    if (const auto refused = read_levels(d.levels, &options.levels)) return fail(*refused);
    options.rows = narrowed(options.rows, options.lanes, options.levels);
    result.options = options;
    return result;
}

std::string atlas_help() {
    return ToolLine<AtlasDeclared>("bsr_atlas", description, declare).line.help();
}
