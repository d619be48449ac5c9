/*
 * Text is first turned into a level's listed name, and that name then picks the entry of the
 * wanted kind.
 */
#include "levels.h"

#include "level_words.h"

namespace bsr::cpu {

const char* level_named(std::string_view text) {
    for (const Level& level : levels()) {
        if (goes_by(level.name, level.aliases, text)) return level.name;
    }
    return nullptr;
}

const Level* level_of_kind(std::string_view text, bool scalar) {
    const char* name = level_named(text);
    for (const Level& level : levels()) {
        // So an alias listed under one kind also finds the other's entry.
        if (name != nullptr && level.scalar == scalar && std::string_view(level.name) == name) return &level;
    }
    return nullptr;
}

}  // namespace bsr::cpu
