// What the companion tools' command lines have in common, declared once:
// the rows named (or every one), the output format, --version, and the
// options two or three of them take alike (--compare with --strict,
// --list, --cpu, --threads, --recheck), with the rules that go with them.
// A tool declares its own options beside these on the same CommandLine.
#ifndef BSR_LATENCY_DRIVER_TOOL_TOOL_OPTIONS_H
#define BSR_LATENCY_DRIVER_TOOL_TOOL_OPTIONS_H

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/command_line/command_line.h"
#include "driver/registry/run_table.h"

// The options every tool's own options begin with.
struct ToolOptions {
    OutputFormat format = OutputFormat::table;
    std::vector<const Row*> rows;  // in table order, each once
    bool rows_named = false;       // rows were named, not every one taken (the record's coverage)
    std::vector<std::string> compare;  // --compare OLD NEW: the two files
    bool strict = false;               // --strict: refuse a record changed after it was written
    bool version = false;
};

// The parsed options of a tool, or why there are none (Parsed).
template <typename Options>
struct ParsedOptions {
    Parsed parsed;
    Options options;
};

// The shared options as one tool declares them, and what they fill.
class SharedOptions {
public:
    SharedOptions(CommandLine& line, ToolOptions& options) : line_(line), options_(options) {}

    // The rows to work on, positional, and --version.
    CommandLine::Option rows(const char* help);
    void version();
    // --compare OLD NEW (what it says is the tool's own) and --strict,
    // which goes with it.
    CommandLine::Option compare(const char* help);
    // --list; --cpu; --threads; --recheck: the same words in every tool.
    CommandLine::Option list(bool* value);
    CommandLine::Option cpu(std::optional<unsigned>* value);
    CommandLine::Option threads(unsigned* value);
    CommandLine::Option recheck(bool* value);

    // After parsing: --strict without --compare, or --compare beside an
    // option it has no use for (`not_with_compare`), refused; the rows
    // named selected from `table` (only those with a scanner where
    // `whole_scans`), every one where none is named. The message, where
    // something is refused.
    std::optional<std::string> finish(std::span<const Row> table, bool whole_scans,
                                      const std::vector<CommandLine::Option>& not_with_compare);

private:
    CommandLine& line_;
    ToolOptions& options_;
    std::vector<std::string> row_names_;
    std::optional<CommandLine::Option> compare_, strict_;
};

// A tool's command line with every option declared on it: `declare`
// (which declares its own beside the shared ones, filling `declared`) is
// called on a fresh line for parsing and for --help alike, so that both
// see the same options.
template <typename Declared>
struct ToolLine {
    CommandLine line;
    Declared declared;
    SharedOptions shared;
    ToolLine(const char* tool, const char* description, void (*declare)(CommandLine&, SharedOptions&, Declared&))
        : line(tool, description), declared{}, shared(line, declared.options) {
        declare(line, shared, declared);
    }
};

// "<tool>: <message>" as a refusal of what the command line asked.
inline Parsed refusal(std::string message) { return {false, false, std::move(message)}; }

#endif
