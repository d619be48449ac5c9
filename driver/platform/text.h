// printf-style formatting into std::string, for the tools' reports. The
// format is checked against the arguments at compile time.
#ifndef BSR_LATENCY_DRIVER_TEXT_H
#define BSR_LATENCY_DRIVER_TEXT_H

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

#endif
