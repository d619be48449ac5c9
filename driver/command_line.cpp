#include "command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool parse_output_format(const std::string& text, OutputFormat* format) {
    if (text == "table") {
        *format = OutputFormat::table;
    } else if (text == "csv") {
        *format = OutputFormat::csv;
    } else if (text == "json") {
        *format = OutputFormat::json;
    } else {
        return false;
    }
    return true;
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
