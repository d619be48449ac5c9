// How a level is named: by its name or one of its other names, without
// regard to case ("avx2", "x86-64-v3"). One rule for --level and for the
// library's BSR_MAX_LEVEL; ASCII alone, with no locale.
#ifndef BSR_CPU_LEVEL_WORDS_H
#define BSR_CPU_LEVEL_WORDS_H

#include <cstddef>
#include <string_view>

namespace bsr::cpu {

constexpr char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool same_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_case(a[i]) != lower_case(b[i])) return false;
    }
    return true;
}

// Whether `text` is `name` or one of `aliases` (space-separated).
constexpr bool goes_by(std::string_view name, std::string_view aliases, std::string_view text) {
    if (same_without_case(name, text)) return true;
    // Without substr, whose bounds check would bring the standard
    // library's exceptions into the library.
    while (!aliases.empty()) {
        const std::size_t space = aliases.find(' ');
        const std::size_t length = space == std::string_view::npos ? aliases.size() : space;
        if (same_without_case(std::string_view(aliases.data(), length), text)) return true;
        aliases.remove_prefix(length == aliases.size() ? length : length + 1);
    }
    return false;
}

}  // namespace bsr::cpu

#endif
