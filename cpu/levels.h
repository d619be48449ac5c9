// The instruction-set levels of levels.def: what code built for each may
// use, how the library's table and people name it, and how a chart marks
// it.
#ifndef BSR_CPU_LEVELS_H
#define BSR_CPU_LEVELS_H

#include <cstddef>
#include <span>
#include <string_view>

#include "cpu_features.h"

namespace bsr::cpu {

struct Level {
    bool scalar;          // VALUES: one value at a time in the general registers; else VECTORS
    const char* token;    // as the dispatch table names it: x86_64, ssse3, sse41, avx2, avx512
    const char* name;     // as people write it: x86-64, SSSE3, SSE4.1, AVX2, AVX-512
    Features features;    // with everything below it
    const char* bank;     // the widest registers its code uses: gpr64, xmm, ymm, zmm
    const char* shape;    // the chart's marker
    const char* aliases;  // other names --level takes, space-separated
};

namespace level_list_detail {
inline constexpr bool VALUES = true, VECTORS = false;
inline constexpr Level all[] = {
#define LEVEL(kind, token, name, features, bank, shape, aliases) \
    {kind, #token, name, features, #bank, #shape, aliases},
#include "levels.def"
#undef LEVEL
};
}  // namespace level_list_detail

// Every level, in the order of levels.def: those of one value, then those
// of vectors, each kind lowest first.
constexpr std::span<const Level> levels() { return level_list_detail::all; }

// The levels of one kind, lowest first.
template <bool scalar>
constexpr std::size_t count_of_kind() {
    std::size_t n = 0;
    for (const Level& level : levels()) n += level.scalar == scalar ? 1 : 0;
    return n;
}
constexpr std::span<const Level> vector_levels() {
    return levels().subspan(count_of_kind<true>(), count_of_kind<false>());
}

// The name of the level that `text` names, by its name or an alias,
// without regard to case ("avx2", "x86-64-v3"); null where it names none.
// Both kinds have an x86-64: one name.
const char* level_named(std::string_view text);

// The level of `kind` that `text` names (as level_named reads it); null
// where it names none of that kind.
const Level* level_of_kind(std::string_view text, bool scalar);

}  // namespace bsr::cpu

#endif
