// printf-style formatting into std::string, for the tools' reports. The
// format is checked against the arguments at compile time.
#ifndef BSR_LATENCY_DRIVER_TEXT_H
#define BSR_LATENCY_DRIVER_TEXT_H

#include <string>

#if defined(__MINGW32__)
#define BSR_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define BSR_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif

std::string formatted(const char* format, ...) BSR_PRINTF_FORMAT(1, 2);

#endif
