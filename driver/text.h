// printf-style formatting into std::string, for the tools' reports.
#ifndef BSR_LATENCY_DRIVER_TEXT_H
#define BSR_LATENCY_DRIVER_TEXT_H

#include <cstdio>
#include <string>

template <typename... Args>
std::string formatted(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

#endif
