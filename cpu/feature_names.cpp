// The extensions and levels by name, as people and GCC's target attribute
// write them, and what each extension implies: for the tools' reports and
// options. The library bsr::bitscan does not carry this file (it names no
// extension to anyone), so that it holds no string code.
#include "names.h"

#include <string_view>

namespace bsr::cpu {
namespace {

// Each extension, its names (as people write it, as GCC's target
// attribute does) and what it implies directly.
struct Named {
    Features feature;
    const char* text;
    const char* target;
    Features implies;
};
constexpr Named names[] = {
#define FEATURE(token, flag, text, target, leaf, reg, bit, state, implies) \
    Named{feature::flag, text, target, [] { using namespace feature_token; return Features{implies}; }()},
#include "features.def"
#undef FEATURE
    Named{feature::unknown, "an extension this tool does not know", "", 0},
};

}  // namespace

Features with_implied(Features features) {
    for (Features before = 0; before != features;) {
        before = features;
        for (const Named& n : names) {
            if (features & n.feature) features |= n.implies;
        }
    }
    return features;
}

std::string features_text(Features features) {
    // Only what nothing else of the set implies.
    Features shown = 0;
    for (const Named& n : names) {
        if ((features & n.feature) == 0) continue;
        const Features others = features & ~n.feature;
        bool implied = false;
        for (const Named& o : names) {
            if ((others & o.feature) && (with_implied(o.feature) & n.feature)) implied = true;
        }
        if (!implied) shown |= n.feature;
    }
    // Every x86-64 has SSE2: named only alone.
    if (shown != feature::sse2) shown &= ~feature::sse2;
    std::string text, avx512;
    for (const Named& n : names) {
        if ((shown & n.feature) == 0) continue;
        // Appended piece by piece: "" + std::string trips GCC 12's -Wrestrict.
        if (feature::needs_avx512_state & n.feature & ~feature::avx512f) {
            avx512 += avx512.empty() ? "AVX-512" : "+";
            avx512 += n.text;
        } else {
            if (!text.empty()) text += '+';
            text += n.text;
        }
    }
    if (!avx512.empty()) {
        if (!text.empty()) text += '+';
        text += avx512;
    }
    return text.empty() ? "-" : text;
}

std::vector<std::string> target_names(Features features) {
    std::vector<std::string> out;
    for (const Named& n : names) {
        if ((features & n.feature) && *n.target != '\0') out.push_back(n.target);
    }
    return out;
}

Features features_of_target(const std::string& target) {
    Features set = feature::sse2;  // every x86-64 target has it
    std::string_view rest = target;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (item.empty()) continue;
        Features named = feature::unknown;
        for (const Named& n : names) {
            if (item == n.target) named = n.feature;
        }
        set |= named;
    }
    return with_implied(set);
}

}  // namespace bsr::cpu
