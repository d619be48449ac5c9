// The extensions and levels by name, as people and GCC's target attribute
// write them (feature_names.cpp, level_names.cpp): the tools' reports and
// options use them; the library bsr::bitscan does not carry them.
#ifndef BSR_CPU_NAMES_H
#define BSR_CPU_NAMES_H

#include <string>
#include <vector>

#include "cpu_features.h"
#include "levels.h"

namespace bsr::cpu {

// `features` with everything they imply: AVX2 brings AVX and SSE4.2 down
// to SSE2, AVX-512CD brings AVX-512F and AVX2, and so on.
Features with_implied(Features features);

// A set as people write it: "SSE4.1", "AVX2", "AVX-512CD+VL" (AVX-512F
// is named only alone: every other AVX-512 extension implies it),
// "LZCNT"; "-" for none.
std::string features_text(Features features);

// The set as GCC's target attribute names its extensions, each of them:
// "sse2", "ssse3", "avx512vl". features_of_target reads them back.
std::vector<std::string> target_names(Features features);

// The extensions that a GCC target string names ("avx2",
// "avx512f,avx512cd,avx512vl", "sse4.1", ""), with those they imply, and
// `unknown` for a name this tool does not know.
Features features_of_target(const std::string& target);

// Every name --level takes, for help and errors: "x86-64, LZCNT, SSSE3,
// SSE4.1 (or x86-64-v2), AVX2 (or x86-64-v3), AVX-512 (or x86-64-v4, avx512)".
std::string level_names_text();

}  // namespace bsr::cpu

#endif
