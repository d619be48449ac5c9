#include "text.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstring>

std::string formatted(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

int column_width(const std::vector<const char*>& names, int at_least) {
    std::size_t width = static_cast<std::size_t>(at_least);
    for (const char* name : names) width = std::max(width, std::strlen(name));
    return static_cast<int>(width);
}
