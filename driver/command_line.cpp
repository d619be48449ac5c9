#include "command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const std::map<std::string, OutputFormat>& format_names() {
    static const std::map<std::string, OutputFormat> names{
        {"table", OutputFormat::table}, {"csv", OutputFormat::csv},
        {"json", OutputFormat::json},   {"markdown", OutputFormat::markdown},
        {"svg", OutputFormat::svg}};
    return names;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

}  // namespace

CLI::Option* add_pair_option(CLI::App& app, const std::string& name, std::vector<std::string>* values,
                             const std::string& help, const std::string& placeholder) {
    return app.add_option(name, *values, help)
        ->expected(2)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->option_text(placeholder);
}

std::optional<std::string> refused_beside(const CLI::Option& mode,
                                          const std::vector<CLI::Option*>& unused) {
    if (mode.count() == 0) return std::nullopt;
    for (const CLI::Option* option : unused) {
        if (option->count() > 0) return mode.get_name() + " does not take " + option->get_name();
    }
    return std::nullopt;
}

CLI::Option* add_format_option(CLI::App& app, OutputFormat* format,
                               const std::vector<std::string>& choices) {
    CLI::Validator one_of(
        [choices, format](std::string& value) -> std::string {
            for (const std::string& choice : choices) {
                if (value == choice) {
                    *format = format_names().at(choice);
                    return {};
                }
            }
            return value + " is not " + joined(choices, ", ");
        },
        joined(choices, "|"));
    return app.add_option("--format")
        ->description("the output: " + joined(choices, ", ") + " (default " + choices.front() + ")")
        ->check(one_of)
        ->type_name("FORMAT");
}

bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t* value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    const auto digit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    if (!digit(*digits)) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || parsed > max) return false;
    *value = parsed;
    return true;
}

CLI::Validator number_up_to(std::uint64_t max) {
    return CLI::Validator(
        [max](std::string& value) -> std::string {
            std::uint64_t parsed = 0;
            if (parse_number(value, max, &parsed)) return {};
            char limit[32];
            std::snprintf(limit, sizeof limit, "0x%llX", static_cast<unsigned long long>(max));
            return value + " is not a whole number from 0 to " + std::string(limit);
        },
        "NUMBER");
}

Parsed parse_command_line(CLI::App& app, std::span<const char* const> args) {
    std::vector<const char*> argv{app.get_name().c_str()};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        return {true, true, ""};
    } catch (const CLI::ParseError& e) {
        return {false, false, e.what()};
    }
    return {};
}

int usage_error(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", tool, message.c_str());
    return exit_bad_usage;
}
