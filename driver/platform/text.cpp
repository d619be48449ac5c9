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

namespace {

std::size_t columns_of(const std::string& text, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

}  // namespace

// Breaks only where a space is, keeping the spaces within a line as they
// stand (a label's padding, a column's), and drops those at a break.
std::string wrapped(const std::string& text, std::size_t width, const std::string& indent) {
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::string lead = first ? "" : indent;
        const std::size_t room = width > columns_of(lead, 0, lead.size()) ? width - columns_of(lead, 0, lead.size()) : 1;
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // The longest stretch from `at` that fits, cut at a space.
        std::size_t cut = end;
        if (columns_of(text, at, end) > room) {
            cut = std::string::npos;
            for (std::size_t i = at + 1; i < end && columns_of(text, at, i) <= room; ++i) {
                if (text[i] == ' ') cut = i;
            }
            if (cut == std::string::npos) cut = text.find(' ', at + 1) < end ? text.find(' ', at + 1) : end;
        }
        std::size_t kept = cut;
        while (kept > at && text[kept - 1] == ' ') --kept;
        out += lead + text.substr(at, kept - at) + "\n";
        at = cut;
        while (at < text.size() && text[at] == ' ') ++at;
        if (at < text.size() && text[at] == '\n') {
            ++at;
            first = true;
        } else {
            first = false;
        }
    }
    return out;
}

std::string right_aligned(const std::string& text, std::size_t width) {
    const std::size_t columns = columns_of(text, 0, text.size());
    if (columns >= width) return text;
    std::string out(width - columns, ' ');
    out += text;
    return out;
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : separator) + texts[i];
    return out;
}

std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0, columns = 0;
    for (const char c : text) {
        if (c == '\n') {
            widest = std::max(widest, columns);
            columns = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return std::max(widest, columns);
}
