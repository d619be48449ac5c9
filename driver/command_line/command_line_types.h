// What the tools' command lines give the rest of a tool, without CLI11:
// the output formats, the exit statuses, the outcome of parsing and the
// message of a bad argument. Only the options files include
// command_line.h, and CLI11 with it.
#ifndef BSR_LATENCY_DRIVER_COMMAND_LINE_COMMAND_LINE_TYPES_H
#define BSR_LATENCY_DRIVER_COMMAND_LINE_COMMAND_LINE_TYPES_H

#include <string>

enum class OutputFormat { table, csv, json, markdown, svg, dispatch };

inline constexpr int exit_failed_output = 1, exit_bad_usage = 2, exit_interrupted = 130;

// The outcome of parsing argv[1..]: run, show the help, or a bad argument
// with its message.
struct Parsed {
    bool ok = true;
    bool help = false;
    std::string error;
};

// "<tool>: <message> (see --help)" on standard error; returns 2.
int usage_error(const char* tool, const std::string& message);

// "<tool>: <message>" on standard error; returns 2: what the tool will not
// do with what it was given (a build, a record, a processor).
int refuse(const char* tool, const std::string& message);

#endif
