#include "microarchitecture.h"

#include <cstdint>
#include <cstring>

namespace {

// The cores by vendor, display family and a range of display models (and
// of steppings where one model covers several cores), from the vendors'
// programming manuals and their lists of processor signatures.
struct Signature {
    const char* vendor;
    unsigned family, model_lo, model_hi, stepping_lo = 0, stepping_hi = 15;
    const char* name;
};

constexpr Signature signatures[] = {
    // Intel, family 6: the performance cores.
    {"GenuineIntel", 6, 0x3C, 0x3C, 0, 15, "Haswell"},
    {"GenuineIntel", 6, 0x3F, 0x3F, 0, 15, "Haswell"},
    {"GenuineIntel", 6, 0x45, 0x46, 0, 15, "Haswell"},
    {"GenuineIntel", 6, 0x3D, 0x3D, 0, 15, "Broadwell"},
    {"GenuineIntel", 6, 0x47, 0x47, 0, 15, "Broadwell"},
    {"GenuineIntel", 6, 0x4F, 0x4F, 0, 15, "Broadwell"},
    {"GenuineIntel", 6, 0x56, 0x56, 0, 15, "Broadwell"},
    {"GenuineIntel", 6, 0x4E, 0x4E, 0, 15, "Skylake"},
    {"GenuineIntel", 6, 0x5E, 0x5E, 0, 15, "Skylake"},
    {"GenuineIntel", 6, 0x8E, 0x8E, 0, 15, "Skylake"},  // Kaby, Coffee, Whiskey, Amber Lake
    {"GenuineIntel", 6, 0x9E, 0x9E, 0, 15, "Skylake"},  // Kaby, Coffee Lake
    {"GenuineIntel", 6, 0xA5, 0xA6, 0, 15, "Skylake"},  // Comet Lake
    {"GenuineIntel", 6, 0x55, 0x55, 0, 4, "Skylake-X"},
    {"GenuineIntel", 6, 0x55, 0x55, 5, 7, "Cascade Lake"},
    {"GenuineIntel", 6, 0x55, 0x55, 10, 11, "Cooper Lake"},
    {"GenuineIntel", 6, 0x66, 0x66, 0, 15, "Palm Cove"},  // Cannon Lake
    {"GenuineIntel", 6, 0x6A, 0x6A, 0, 15, "Sunny Cove"},  // Ice Lake server
    {"GenuineIntel", 6, 0x6C, 0x6C, 0, 15, "Sunny Cove"},
    {"GenuineIntel", 6, 0x7D, 0x7E, 0, 15, "Sunny Cove"},  // Ice Lake client
    {"GenuineIntel", 6, 0x8C, 0x8D, 0, 15, "Willow Cove"},  // Tiger Lake
    {"GenuineIntel", 6, 0xA7, 0xA8, 0, 15, "Cypress Cove"},  // Rocket Lake
    {"GenuineIntel", 6, 0x97, 0x97, 0, 15, "Golden Cove"},  // Alder Lake
    {"GenuineIntel", 6, 0x9A, 0x9A, 0, 15, "Golden Cove"},
    {"GenuineIntel", 6, 0x8F, 0x8F, 0, 15, "Golden Cove"},  // Sapphire Rapids
    {"GenuineIntel", 6, 0xB7, 0xB7, 0, 15, "Raptor Cove"},  // Raptor Lake
    {"GenuineIntel", 6, 0xBA, 0xBA, 0, 15, "Raptor Cove"},
    {"GenuineIntel", 6, 0xBF, 0xBF, 0, 15, "Raptor Cove"},
    {"GenuineIntel", 6, 0xCF, 0xCF, 0, 15, "Raptor Cove"},  // Emerald Rapids
    {"GenuineIntel", 6, 0xAA, 0xAA, 0, 15, "Redwood Cove"},  // Meteor Lake
    {"GenuineIntel", 6, 0xAC, 0xAC, 0, 15, "Redwood Cove"},
    {"GenuineIntel", 6, 0xAD, 0xAE, 0, 15, "Redwood Cove"},  // Granite Rapids
    {"GenuineIntel", 6, 0xC5, 0xC6, 0, 15, "Lion Cove"},  // Arrow Lake
    {"GenuineIntel", 6, 0xBD, 0xBD, 0, 15, "Lion Cove"},  // Lunar Lake
    // Intel, family 6: the efficient cores.
    {"GenuineIntel", 6, 0x5C, 0x5C, 0, 15, "Goldmont"},
    {"GenuineIntel", 6, 0x5F, 0x5F, 0, 15, "Goldmont"},
    {"GenuineIntel", 6, 0x7A, 0x7A, 0, 15, "Goldmont Plus"},
    {"GenuineIntel", 6, 0x86, 0x86, 0, 15, "Tremont"},
    {"GenuineIntel", 6, 0x96, 0x96, 0, 15, "Tremont"},
    {"GenuineIntel", 6, 0x9C, 0x9C, 0, 15, "Tremont"},
    {"GenuineIntel", 6, 0xBE, 0xBE, 0, 15, "Gracemont"},  // Alder Lake-N
    {"GenuineIntel", 6, 0xAF, 0xAF, 0, 15, "Crestmont"},  // Sierra Forest
    // AMD: family 17h is Zen to Zen 2, 19h Zen 3 and Zen 4, 1Ah Zen 5.
    {"AuthenticAMD", 0x17, 0x00, 0x07, 0, 15, "Zen"},
    {"AuthenticAMD", 0x17, 0x08, 0x0F, 0, 15, "Zen+"},
    {"AuthenticAMD", 0x17, 0x10, 0x17, 0, 15, "Zen"},
    {"AuthenticAMD", 0x17, 0x18, 0x1F, 0, 15, "Zen+"},
    {"AuthenticAMD", 0x17, 0x20, 0x2F, 0, 15, "Zen"},
    {"AuthenticAMD", 0x17, 0x30, 0xAF, 0, 15, "Zen 2"},
    {"AuthenticAMD", 0x19, 0x00, 0x0F, 0, 15, "Zen 3"},
    {"AuthenticAMD", 0x19, 0x10, 0x1F, 0, 15, "Zen 4"},
    {"AuthenticAMD", 0x19, 0x20, 0x5F, 0, 15, "Zen 3"},
    {"AuthenticAMD", 0x19, 0x60, 0x7F, 0, 15, "Zen 4"},
    {"AuthenticAMD", 0x19, 0xA0, 0xAF, 0, 15, "Zen 4"},
    {"AuthenticAMD", 0x1A, 0x00, 0x4F, 0, 15, "Zen 5"},
    {"AuthenticAMD", 0x1A, 0x60, 0x7F, 0, 15, "Zen 5"},
};

constexpr bool bit(std::uint32_t value, unsigned n) { return ((value >> n) & 1) != 0; }

std::string vendor_of(const Processor& processor) {
    const CpuidRegs leaf0 = processor.cpuid(0, 0);
    char text[13] = {};
    std::memcpy(text, &leaf0.ebx, 4);
    std::memcpy(text + 4, &leaf0.edx, 4);
    std::memcpy(text + 8, &leaf0.ecx, 4);
    return text;
}

// What only some generations have, where it says which one the core is
// (CPUID leaf 7: subleaf 0 EDX and ECX, subleaf 1 EAX).
struct Telling {
    bool amx = false;           // AMX-TILE: Intel server cores from Sapphire Rapids on
    bool amx_fp16 = false;      // Granite Rapids on
    bool avx512_fp16 = false;   // Sapphire Rapids on (and early Alder Lake)
    bool vp2intersect = false;  // Tiger Lake, and Zen 5
    bool avx512 = false;
    bool avx512_bf16 = false;   // Cooper Lake, Sapphire Rapids on, Zen 4 on
};

Telling telling_of(const Processor& processor) {
    Telling t;
    if (processor.cpuid(0, 0).eax < 7) return t;
    const CpuidRegs leaf7 = processor.cpuid(7, 0);
    const CpuidRegs leaf7_1 = leaf7.eax >= 1 ? processor.cpuid(7, 1) : CpuidRegs{};
    t.amx = bit(leaf7.edx, 24);
    t.avx512_fp16 = bit(leaf7.edx, 23);
    t.vp2intersect = bit(leaf7.edx, 8);
    t.avx512 = bit(leaf7.ebx, 16);
    t.amx_fp16 = bit(leaf7_1.eax, 21);
    t.avx512_bf16 = bit(leaf7_1.eax, 5);
    return t;
}

// The core that the features alone say, where they say one: what a
// hypervisor that passes on another model than the core's cannot hide.
const char* by_features(const std::string& vendor, const Telling& t) {
    if (vendor == "GenuineIntel" && t.amx) return t.amx_fp16 ? "Redwood Cove" : "Golden Cove";
    if (vendor == "AuthenticAMD" && t.avx512) return t.vp2intersect ? "Zen 5" : t.avx512_bf16 ? "Zen 4" : nullptr;
    return nullptr;
}

// Whether the core of the model could have these features.
bool consistent(const char* name, const Telling& t) {
    const std::string core = name;
    if (t.amx) return core == "Golden Cove" || core == "Raptor Cove" || core == "Redwood Cove";
    if (t.vp2intersect && core.starts_with("Zen")) return core == "Zen 5";
    return true;
}

}  // namespace

std::string microarchitecture_of(const Processor& processor) {
    const std::string vendor = vendor_of(processor);
    const std::uint32_t signature = processor.cpuid(1, 0).eax;
    const unsigned base_family = (signature >> 8) & 0xF, base_model = (signature >> 4) & 0xF;
    const unsigned family = base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
    const unsigned model =
        base_family == 0xF || base_family == 0x6 ? base_model + (((signature >> 16) & 0xF) << 4) : base_model;
    const unsigned stepping = signature & 0xF;
    const Telling telling = telling_of(processor);
    const char* by_model = nullptr;
    for (const Signature& s : signatures) {
        if (vendor == s.vendor && family == s.family && model >= s.model_lo && model <= s.model_hi &&
            stepping >= s.stepping_lo && stepping <= s.stepping_hi) {
            by_model = s.name;
            break;
        }
    }
    if (by_model != nullptr && consistent(by_model, telling)) return by_model;
    if (const char* named = by_features(vendor, telling)) return named;
    return unknown_microarchitecture;
}
