// Every name --level takes, for the tools' help and errors.
#include "names.h"

namespace bsr::cpu {

std::string level_names_text() {
    std::string text;
    for (const Level& level : levels()) {
        bool named_before = false;
        // A name that several entries share is printed at its first one only: the scan stops at
        // the level itself, so just earlier entries count.
        for (const Level& earlier : levels()) {
            if (&earlier == &level) break;
            named_before = named_before || std::string_view(earlier.name) == level.name;
        }
        if (named_before) continue;
        if (!text.empty()) text += ", ";
        text += level.name;
        std::string aliases;
        // Searches all entries, as the aliases may sit on a later one of this name, which the
        // outer loop skips.
        for (const Level& same : levels()) {
            if (std::string_view(same.name) != level.name || *same.aliases == '\0') continue;
            for (const char* c = same.aliases; *c != '\0'; ++c) aliases += *c == ' ' ? std::string(", ") : std::string(1, *c);
        }
        if (!aliases.empty()) text += " (or " + aliases + ")";
    }
    return text;
}

}  // namespace bsr::cpu
