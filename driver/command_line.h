// What the companion tools' command lines share, on CLI11: one way to
// write an option (--opt value and --opt=value), help generated from the
// same declarations, and one exit status, 2, with a message for every bad
// argument.
#ifndef BSR_LATENCY_DRIVER_COMMAND_LINE_H
#define BSR_LATENCY_DRIVER_COMMAND_LINE_H

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class OutputFormat { table, csv, json, markdown, svg };

inline constexpr int exit_failed_output = 1, exit_bad_usage = 2, exit_interrupted = 130;

// --format, one of `choices` ("table", "csv", "json", "markdown", "svg").
CLI::Option* add_format_option(CLI::App& app, OutputFormat* format,
                               const std::vector<std::string>& choices);

// An option that takes exactly two values, once: --range LO HI,
// --compare OLD NEW, --from STATS EXACTNESS. `placeholder` names them in
// the help ("OLD NEW").
CLI::Option* add_pair_option(CLI::App& app, const std::string& name, std::vector<std::string>* values,
                             const std::string& help, const std::string& placeholder);

// Where `mode` (an option that makes the tool do something else, such as
// --compare) was given beside one of `unused`, the options it has no use
// for: the message, "--compare does not take --repeat". Nothing otherwise.
std::optional<std::string> refused_beside(const CLI::Option& mode,
                                          const std::vector<CLI::Option*>& unused);

// A whole number, decimal or 0x hex, at most `max`, as CLI11 checks an
// option's value.
CLI::Validator number_up_to(std::uint64_t max);

// A whole number, decimal or 0x hex, at most `max`; false for anything
// else (a sign, a fraction, trailing text, too many digits).
bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t* value);

// The outcome of parsing argv[1..] (`args`): run, show the help, or a bad
// argument with its message.
struct Parsed {
    bool ok = true;
    bool help = false;
    std::string error;
};
Parsed parse_command_line(CLI::App& app, std::span<const char* const> args);

// The help of a tool whose options `declare` declares on an App, with
// the values they fill.
template <typename Values, typename Declare>
std::string help_of(const char* tool, Declare declare) {
    CLI::App app("", tool);
    Values values;
    declare(app, values);
    return app.help();
}

// "<tool>: <message> (see --help)" on standard error; returns 2.
int usage_error(const char* tool, const std::string& message);

#endif
