#include "command_line.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "driver/platform/text.h"

namespace {

const std::map<std::string, OutputFormat>& format_names() {
    static const std::map<std::string, OutputFormat> names{
        {"table", OutputFormat::table}, {"csv", OutputFormat::csv},
        {"json", OutputFormat::json},   {"markdown", OutputFormat::markdown},
        {"svg", OutputFormat::svg},     {"dispatch", OutputFormat::dispatch}};
    return names;
}

// A whole number, decimal or 0x hex, at most `max`, as CLI11 checks a value.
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

}  // namespace

struct CommandLine::Parser {
    explicit Parser(const char* tool) : app("", tool) {}
    CLI::App app;
    std::vector<CLI::Option*> options;
    std::vector<std::function<void()>> after_parse;

    Option keep(CLI::Option* option) {
        options.push_back(option);
        return options.size() - 1;
    }
};

CommandLine::CommandLine(const char* tool, const char* description)
    : parser_(std::make_unique<Parser>(tool)) {
    // An option given twice takes its last value, as in most tools.
    parser_->app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    parser_->app.description(description);
}

CommandLine::~CommandLine() = default;

CommandLine::Option CommandLine::rows(std::vector<std::string>* names, const char* help) {
    return parser_->keep(parser_->app.add_option("ROW", *names, help));
}

CommandLine::Option CommandLine::number(const char* name, unsigned* value, unsigned lo, unsigned hi,
                                        const char* help) {
    return parser_->keep(
        parser_->app.add_option(name, *value, help)->check(CLI::Range(lo, hi))->type_name("N"));
}

CommandLine::Option CommandLine::optional_number(const char* name, std::optional<unsigned>* value,
                                                 const char* help) {
    auto given = std::make_shared<unsigned>(0);
    CLI::Option* option = parser_->app.add_option(name, *given, help)->type_name("N");
    parser_->after_parse.push_back([option, given, value] {
        if (option->count() > 0) *value = *given;
    });
    return parser_->keep(option);
}

CommandLine::Option CommandLine::choice(const char* name, std::string* value,
                                        const std::vector<std::string>& choices, const char* help,
                                        const char* placeholder) {
    return parser_->keep(parser_->app.add_option(name, *value, help)
                             ->check(CLI::IsMember(choices))
                             ->type_name(placeholder));
}

CommandLine::Option CommandLine::format(OutputFormat* format, const std::vector<std::string>& choices) {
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
    return parser_->keep(
        parser_->app.add_option("--format")
            ->description("the output: " + joined(choices, ", ") + " (default " + choices.front() + ")")
            ->check(one_of)
            ->type_name("FORMAT"));
}

CommandLine::Option CommandLine::pair(const char* name, std::vector<std::string>* values,
                                      const char* help, const char* placeholder,
                                      std::optional<std::uint64_t> max_number) {
    CLI::Option* option = parser_->app.add_option(name, *values, help)
                              ->expected(2)
                              ->allow_extra_args(false)
                              ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
                              ->option_text(placeholder);
    if (max_number) option->check(number_up_to(*max_number));
    return parser_->keep(option);
}

CommandLine::Option CommandLine::values(const char* name, std::vector<std::string>* values, std::size_t least,
                                        std::size_t most, const char* help, const char* placeholder) {
    const int upper = most == 0 ? CLI::detail::expected_max_vector_size : static_cast<int>(most);
    return parser_->keep(parser_->app.add_option(name, *values, help)
                             ->expected(static_cast<int>(least), upper)
                             ->allow_extra_args(upper > static_cast<int>(least))
                             ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
                             ->option_text(placeholder));
}

CommandLine::Option CommandLine::list(const char* name, std::vector<std::string>* values, const char* help,
                                      const char* placeholder) {
    // One value each time it is given (the list comma-separated): a row
    // named after it is a row, never one more value.
    return parser_->keep(parser_->app.add_option(name, *values, help)
                             ->expected(1)
                             ->allow_extra_args(false)
                             ->delimiter(',')
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                             ->type_name(placeholder));
}

CommandLine::Option CommandLine::texts(const char* name, std::vector<std::string>* values, const char* help,
                                       const char* placeholder) {
    return parser_->keep(parser_->app.add_option(name, *values, help)
                             ->expected(1)
                             ->allow_extra_args(false)
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                             ->type_name(placeholder));
}

CommandLine::Option CommandLine::text(const char* name, std::string* value, const char* help,
                                      const char* placeholder) {
    return parser_->keep(parser_->app.add_option(name, *value, help)->type_name(placeholder));
}

CommandLine::Option CommandLine::flag(const char* name, bool* value, const char* help) {
    return parser_->keep(parser_->app.add_flag(name, *value, help));
}

Parsed CommandLine::parse(std::span<const char* const> args) {
    std::vector<const char*> argv{parser_->app.get_name().c_str()};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
        parser_->app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        return {true, true, ""};
    } catch (const CLI::ParseError& e) {
        return {false, false, e.what()};
    }
    for (const auto& then : parser_->after_parse) then();
    return {};
}

bool CommandLine::given(Option option) const { return parser_->options.at(option)->count() > 0; }

std::optional<std::string> CommandLine::refused_beside(Option mode,
                                                       const std::vector<Option>& unused) const {
    if (!given(mode)) return std::nullopt;
    for (Option option : unused) {
        if (given(option)) {
            return parser_->options.at(mode)->get_name() + " does not take " +
                   parser_->options.at(option)->get_name();
        }
    }
    return std::nullopt;
}

// CLI11's help, each option's text wrapped under itself where its line
// would pass the tools' width: the names take the first 30 columns, their
// text the rest.
std::string CommandLine::help() const {
    constexpr std::size_t names = 30;
    const std::string text = parser_->app.help();
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() <= output_columns || line.size() <= names || line.compare(names - 2, 2, "  ") != 0) {
            out += line + "\n";
            continue;
        }
        out += wrapped(line, output_columns, std::string(names, ' '));
    }
    return out;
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

int refuse(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return exit_bad_usage;
}

int usage_error(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", tool, message.c_str());
    return exit_bad_usage;
}
