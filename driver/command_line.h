// What the companion tools' command lines share.
#ifndef BSR_LATENCY_DRIVER_COMMAND_LINE_H
#define BSR_LATENCY_DRIVER_COMMAND_LINE_H

#include <cstdint>
#include <string>

enum class OutputFormat { table, csv, json };

// "table", "csv" or "json"; false for anything else.
bool parse_output_format(const std::string& text, OutputFormat* format);

// A whole number, decimal or 0x hex, at most `max`; false for anything
// else (a sign, a fraction, trailing text, too many digits).
bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t* value);

#endif
