#include "levels.h"

#include <cctype>

namespace bsr::cpu {
namespace {

bool same_without_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Whether `level` goes by `text`: its name or one of its aliases.
bool goes_by(const Level& level, std::string_view text) {
    if (same_without_case(level.name, text)) return true;
    std::string_view aliases = level.aliases;
    while (!aliases.empty()) {
        const std::size_t space = aliases.find(' ');
        if (same_without_case(aliases.substr(0, space), text)) return true;
        aliases = space == std::string_view::npos ? std::string_view{} : aliases.substr(space + 1);
    }
    return false;
}

}  // namespace

const char* level_named(std::string_view text) {
    for (const Level& level : levels()) {
        if (goes_by(level, text)) return level.name;
    }
    return nullptr;
}

const Level* level_of_kind(std::string_view text, bool scalar) {
    const char* name = level_named(text);
    for (const Level& level : levels()) {
        if (name != nullptr && level.scalar == scalar && std::string_view(level.name) == name) return &level;
    }
    return nullptr;
}

std::string level_names_text() {
    std::string text;
    for (const Level& level : levels()) {
        bool named_before = false;
        for (const Level& earlier : levels()) {
            if (&earlier == &level) break;
            named_before = named_before || std::string_view(earlier.name) == level.name;
        }
        if (named_before) continue;
        if (!text.empty()) text += ", ";
        text += level.name;
        std::string aliases;
        for (const Level& same : levels()) {
            if (std::string_view(same.name) != level.name || *same.aliases == '\0') continue;
            for (const char* c = same.aliases; *c != '\0'; ++c) aliases += *c == ' ' ? std::string(", ") : std::string(1, *c);
        }
        if (!aliases.empty()) text += " (or " + aliases + ")";
    }
    return text;
}

}  // namespace bsr::cpu
