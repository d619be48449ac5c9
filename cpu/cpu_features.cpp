#include "cpu_features.h"

#include <cpuid.h>

#include <string_view>

namespace bsr::cpu {
namespace {

constexpr std::uint32_t bit(unsigned n) { return 1U << n; }

// XCR0: SSE (1) and AVX (2) state; opmask (5), ZMM0-15 upper halves (6)
// and ZMM16-31 (7).
constexpr std::uint64_t avx_state = 0x6, avx512_state = 0xE6;
constexpr std::uint32_t osxsave_bit = bit(27);  // CPUID.1:ECX

// Where CPUID lists each extension: leaf, register, bit.
struct Listing {
    Features feature;
    std::uint32_t leaf;
    std::uint32_t CpuidRegs::*reg;
    unsigned bit;
};
constexpr Listing listings[] = {
#define FEATURE(token, flag, text, target, leaf, reg, bit, ...) \
    Listing{feature::flag, leaf, &CpuidRegs::reg, bit},
#include "features.def"
#undef FEATURE
};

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

class RealProcessor final : public Processor {
public:
    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override {
        CpuidRegs r{};
        // Leaves above the maximum answer zeros rather than another leaf.
        const std::uint32_t max = __get_cpuid_max(leaf & 0x80000000U, nullptr);
        if (max < leaf) return r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }
    std::uint64_t xcr0() const override {
        std::uint32_t low = 0, high = 0;
        // XGETBV by its mnemonic: the baseline target has no -mxsave.
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }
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

const Processor& this_processor() {
    static const RealProcessor processor;
    return processor;
}

CpuFeatures detect_cpu_features(const Processor& processor) {
    CpuFeatures f;
    for (const Listing& l : listings) {
        if ((processor.cpuid(l.leaf, 0).*l.reg >> l.bit) & 1) f.listed |= l.feature;
    }
    if ((processor.cpuid(1, 0).ecx & osxsave_bit) != 0) {
        const std::uint64_t xcr0 = processor.xcr0();
        f.os_saves_avx = (xcr0 & avx_state) == avx_state;
        f.os_saves_avx512 = (xcr0 & avx512_state) == avx512_state;
    }
    return f;
}

Features missing_features(const CpuFeatures& f, Features needs) {
    Features missing = needs & ~f.listed;
    if (!f.os_saves_avx) missing |= needs & (feature::needs_avx_state | feature::needs_avx512_state);
    if (!f.os_saves_avx512) missing |= needs & feature::needs_avx512_state;
    return missing;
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
