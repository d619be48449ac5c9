// One way a companion tool starts and ends: output that fails is an
// error; a registry the tools cannot trust (two rows of one name) is
// refused; the command line parsed, a bad argument exit status 2 with its
// message; --help and --version answered. Then the tool's own work, whose
// report goes out through finish(), and --compare of two of its records
// through compare_records().
//
//   int stats_main(int argc, char** argv) {
//       return run_tool(stats_command, argc, argv, [](const StatsOptions& options) { ... });
//   }
#ifndef BSR_LATENCY_DRIVER_TOOL_TOOL_START_H
#define BSR_LATENCY_DRIVER_TOOL_TOOL_START_H

#include <csignal>
#include <span>
#include <string>
#include <vector>

#include "driver/command_line/command_line_types.h"
#include "driver/records/record.h"
#include "tool_options.h"

// A tool's name, and its command line's parser and help.
template <typename Options>
struct ToolCommand {
    const char* tool;
    ParsedOptions<Options> (*parse)(std::span<const char* const> args);
    std::string (*help)();
};

// What every tool does before its own work, where it stops there: its
// exit status; else none.
std::optional<int> before_the_work(const char* tool);
std::optional<int> answered_at_once(const char* tool, const Parsed& parsed, bool version, std::string (*help)());

template <typename Options, typename Work>
int run_tool(const ToolCommand<Options>& command, int argc, char** argv, Work work) {
    if (const std::optional<int> status = before_the_work(command.tool)) return *status;
    const ParsedOptions<Options> parsed = command.parse({argv + 1, static_cast<std::size_t>(argc - 1)});
    if (const std::optional<int> status = answered_at_once(command.tool, parsed.parsed, parsed.options.version,
                                                           command.help)) {
        return *status;
    }
    return work(parsed.options);
}

// The report on standard output: 0, or 1 where writing it failed.
int finish(const char* tool, const std::string& text);

// --compare OLD NEW: the two records of one kind, read (refused, with
// `strict`, where one was changed after it was written) and shown side
// by side in `format`; 2 where one cannot be read.
template <typename Record>
int compare_records(const char* tool, const ToolOptions& options,
                    std::optional<Record> (*parse)(const std::string&, std::string*),
                    std::string (*show)(const Record&, const Record&, OutputFormat)) {
    const auto old_record = load_record_or_say(tool, options.compare[0], parse, options.strict);
    if (!old_record) return exit_bad_usage;
    const auto new_record = load_record_or_say(tool, options.compare[1], parse, options.strict);
    if (!new_record) return exit_bad_usage;
    return finish(tool, show(*old_record, *new_record, options.format));
}

// Ctrl-C from here on sets the flag a run asks (Ctrl-C again, or a run
// that does not stop within a second, ends the tool): the one flag of the
// process.
volatile std::sig_atomic_t* catch_interrupts(const char* tool);

#endif
