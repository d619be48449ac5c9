// printf-style formatting into std::string, for the tools' reports. The
// format is checked against the arguments at compile time.
#ifndef BSR_LATENCY_DRIVER_TEXT_H
#define BSR_LATENCY_DRIVER_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

#if defined(__MINGW32__)
#define BSR_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define BSR_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif

std::string formatted(const char* format, ...) BSR_PRINTF_FORMAT(1, 2);

// The width of a column of names: the longest of them, and at least
// `at_least` (33, the row names of bsr_latency's table).
int column_width(const std::vector<const char*>& names, int at_least = 33);

// The texts one after the other, `separator` between each two.
std::string joined(const std::vector<std::string>& texts, const char* separator = ", ");

// The widest line that a tool's text output takes, whatever the rows:
// every table and note fits a terminal of this many columns.
inline constexpr std::size_t output_columns = 120;

// `text` wrapped at spaces into lines of at most `width` characters (a
// word longer than that stands alone), each line but the first starting
// with `indent`; every line ends with a newline.
std::string wrapped(const std::string& text, std::size_t width = output_columns, const std::string& indent = "");

// `text` with spaces before it to take `width` columns (UTF-8 characters:
// "±" takes one, where printf's widths count its two bytes).
std::string right_aligned(const std::string& text, std::size_t width);

// The columns of the widest line of `text` (UTF-8 characters, not bytes).
std::size_t widest_line(const std::string& text);

#endif
