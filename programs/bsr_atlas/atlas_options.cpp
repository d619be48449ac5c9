#include "atlas_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "atlas.h"
#include "bsr/lane_widths.h"
#include "command_line.h"
#include "text.h"

namespace {

// The options, declared on `line`, and what they fill.
struct Declared {
    AtlasOptions options;
    std::vector<std::string> rows, lanes, levels;
    CommandLine::Option from, fleet, save, strict, force, partial, caveat, repeat;
    std::vector<std::string> caveats;
    // What measuring takes and records read back do not.
    std::vector<CommandLine::Option> run_options;
};

void declare(CommandLine& line, Declared& d) {
    line.format(&d.options.format, {"table", "markdown", "json", "svg", "dispatch"});
    std::vector<std::string> widths;
    for (unsigned bits : lane_widths) widths.push_back(std::to_string(bits));
    const std::string lanes_help = "the lane widths to answer for: " + joined(widths) + " (default: every one)";
    line.list("--lanes", &d.lanes, lanes_help.c_str(), "BITS,...");
    const std::string levels_help =
        "the instruction-set levels to answer for: " + level_names_text() + " (default: every one the machine runs)";
    line.list("--level", &d.levels, levels_help.c_str(), "LEVEL,...");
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
    d.repeat = line.number("--repeat", &d.options.repeat, 1, 100000,
                           "timed rounds (default 101); the quick method's most rounds for a row near a pick "
                           "(default 301)");
    d.run_options.push_back(d.repeat);
    d.run_options.push_back(line.number("--threads", &d.options.threads, 1, 1024,
                                        "threads to check on (default: one per processor)"));
    d.run_options.push_back(line.optional_number("--cpu", &d.options.cpu, "the processor to time on"));
    d.run_options.push_back(line.flag("--recheck", &d.options.recheck,
                                      "check every row again, whatever the check cache holds of it"));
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
    d.run_options.push_back(line.rows(&d.rows, "the bit scans to check and time (default: every one)"));
    line.flag("--version", &d.options.version, "print the version");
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

Parsed refused(std::string message) { return {false, false, std::move(message)}; }

}  // namespace

ParsedAtlasOptions parse_atlas_options(std::span<const char* const> args) {
    CommandLine line("bsr_atlas", description);
    Declared d;
    declare(line, d);
    ParsedAtlasOptions result{line.parse(args), {}};
    if (!result.parsed.ok || result.parsed.help) return result;
    std::vector<CommandLine::Option> not_with_records = d.run_options;
    for (const CommandLine::Option records : {d.from, d.fleet}) {
        if (const auto refusal = line.refused_beside(records, not_with_records)) {
            result.parsed = refused(*refusal);
            return result;
        }
        not_with_records.push_back(records);
    }
    if (const auto refusal = line.refused_beside(d.fleet, {d.save})) {
        result.parsed = refused(*refusal);
        return result;
    }
    if (d.options.format == OutputFormat::dispatch && (!d.lanes.empty() || !d.levels.empty())) {
        result.parsed = refused("--format dispatch writes every lane width and level: it takes no --lanes or --level");
        return result;
    }
    if (line.given(d.strict) && !line.given(d.from) && !line.given(d.fleet)) {
        result.parsed = refused("--strict goes with --from or --fleet");
        return result;
    }
    if (d.options.all && d.options.quick) {
        result.parsed = refused("--all and --quick ask for two methods: give one");
        return result;
    }
    if (line.given(d.partial) && !line.given(d.fleet)) {
        result.parsed = refused("--fleet-partial goes with --fleet");
        return result;
    }
    for (const auto& [option, name] : {std::pair{d.force, "--force"}, std::pair{d.caveat, "--caveat"}}) {
        if (line.given(option) && !line.given(d.save)) {
            result.parsed = refused(std::string(name) + " goes with --save");
            return result;
        }
    }
    for (const std::string& given : d.caveats) {
        std::string problem;
        const std::optional<Caveat> caveat = parse_caveat(given, &problem);
        if (!caveat) {
            result.parsed = refused(problem);
            return result;
        }
        d.options.caveats.push_back(*caveat);
    }
    std::string error;
    const auto rows = select_rows(every_row(), d.rows, true, &error);
    if (!rows) {
        result.parsed = refused(error);
        return result;
    }
    result.options = d.options;
    result.options.rows_named = !d.rows.empty();
    result.options.repeat_given = line.given(d.repeat);
    for (const std::string& bits : d.lanes) {
        std::uint64_t value = 0;
        if (!parse_number(bits, 64, &value) || !is_lane_width(static_cast<unsigned>(value))) {
            result.parsed = refused("--lanes: " + bits + " is not a lane width (8, 16, 32 or 64)");
            return result;
        }
        if (std::find(result.options.lanes.begin(), result.options.lanes.end(), value) == result.options.lanes.end()) {
            result.options.lanes.push_back(static_cast<unsigned>(value));
        }
    }
    std::sort(result.options.lanes.begin(), result.options.lanes.end());
    for (const std::string& text : d.levels) {
        const char* name = level_named(text);
        if (name == nullptr) {
            result.parsed = refused("--level: " + text + " is not a level (" + level_names_text() + ")");
            return result;
        }
        if (std::find(result.options.levels.begin(), result.options.levels.end(), name) ==
            result.options.levels.end()) {
            result.options.levels.push_back(name);
        }
    }
    result.options.rows = narrowed(*rows, result.options.lanes, result.options.levels);
    return result;
}

std::string atlas_help() {
    CommandLine line("bsr_atlas", description);
    Declared d;
    declare(line, d);
    return line.help();
}
