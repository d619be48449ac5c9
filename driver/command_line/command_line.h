// What the companion tools' command lines share: one way to write an
// option (--opt value and --opt=value, the last of two taking effect),
// help generated from the same declarations, and one exit status, 2, with
// a message for every bad argument. Built on CLI11, which only
// command_line.cpp includes: a tool declares its options here and reads
// the values they fill.
#ifndef BSR_LATENCY_DRIVER_COMMAND_LINE_COMMAND_LINE_H
#define BSR_LATENCY_DRIVER_COMMAND_LINE_COMMAND_LINE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line_types.h"

class CommandLine {
public:
    // An option as declared, to ask later whether it was given.
    using Option = std::size_t;

    CommandLine(const char* tool, const char* description);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The positional arguments: row names.
    Option rows(std::vector<std::string>* names, const char* help);
    // --name N, from `lo` to `hi`.
    Option number(const char* name, unsigned* value, unsigned lo, unsigned hi, const char* help);
    // --name N, any whole number, left empty where not given.
    Option optional_number(const char* name, std::optional<unsigned>* value, const char* help);
    // --name WORD, one of `choices`; `placeholder` names it in the help.
    Option choice(const char* name, std::string* value, const std::vector<std::string>& choices,
                  const char* help, const char* placeholder);
    // --format, one of `choices` ("table", "csv", "json", "markdown", "svg"),
    // the first the default.
    Option format(OutputFormat* format, const std::vector<std::string>& choices);
    // An option that takes exactly two values, once: --range LO HI,
    // --compare OLD NEW. With `max_number`, each must be a whole number,
    // decimal or 0x hex, up to it.
    Option pair(const char* name, std::vector<std::string>* values, const char* help,
                const char* placeholder, std::optional<std::uint64_t> max_number = std::nullopt);
    // An option that takes from `least` to `most` values (0: no limit), once:
    // --from DIR, --from STATS EXACTNESS; --fleet RECORD...
    Option values(const char* name, std::vector<std::string>* values, std::size_t least, std::size_t most,
                  const char* help, const char* placeholder);
    // --name A,B,C: a list of words split at commas; given twice, both lists.
    Option list(const char* name, std::vector<std::string>* values, const char* help, const char* placeholder);
    // --name TEXT, any text.
    Option text(const char* name, std::string* value, const char* help, const char* placeholder);
    // --name TEXT, any text, given as many times as there are texts.
    Option texts(const char* name, std::vector<std::string>* values, const char* help, const char* placeholder);
    Option flag(const char* name, bool* value, const char* help);

    // Parses argv[1..] (`args`) into the declared values.
    Parsed parse(std::span<const char* const> args);
    bool given(Option option) const;
    // Where `mode` (an option that makes the tool do something else, such
    // as --compare) was given beside one of `unused`, the options it has
    // no use for: the message, "--compare does not take --repeat".
    std::optional<std::string> refused_beside(Option mode, const std::vector<Option>& unused) const;

    std::string help() const;

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// A whole number, decimal or 0x hex, at most `max`; false for anything
// else (a sign, a fraction, trailing text, too many digits).
bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t* value);

#endif
