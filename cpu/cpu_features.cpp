#include "cpu_features.h"

#include <cpuid.h>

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

// The leaves that list them, each once: on a virtual machine every CPUID
// traps to the host (3 microseconds on our Zen 5), so the check asks each leaf
// one time, not once per extension.
struct Leaves {
    std::uint32_t leaf[sizeof listings / sizeof listings[0]] = {};
    std::size_t count = 0;
};
constexpr Leaves listing_leaves() {
    Leaves leaves;
    for (const Listing& l : listings) {
        bool known = false;
        for (std::size_t i = 0; i < leaves.count; ++i) known = known || leaves.leaf[i] == l.leaf;
        if (!known) leaves.leaf[leaves.count++] = l.leaf;
    }
    return leaves;
}
constexpr Leaves leaves = listing_leaves();
constexpr bool lists_leaf_1() {
    for (std::size_t i = 0; i < leaves.count; ++i) {
        if (leaves.leaf[i] == 1) return true;
    }
    return false;
}
static_assert(lists_leaf_1(), "leaf 1 lists SSE2, and OSXSAVE beside it");

// The highest basic and extended leaves, each read once, when first
// needed.
std::uint32_t highest_leaf(std::uint32_t range) {
    static const std::uint32_t basic = static_cast<std::uint32_t>(__get_cpuid_max(0, nullptr));
    if (range == 0) return basic;
    static const std::uint32_t extended = static_cast<std::uint32_t>(__get_cpuid_max(0x80000000U, nullptr));
    return extended;
}

class RealProcessor final : public Processor {
public:
    CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) const override {
        CpuidRegs r{};
        // Leaves above the maximum answer zeros rather than another leaf.
        // Every x86-64 has the extended leaves up to 0x80000001 (which
        // lists long mode itself): no need to ask for those.
        const std::uint32_t range = leaf & 0x80000000U;
        if (!(range != 0 && leaf <= 0x80000001U) && highest_leaf(range) < leaf) return r;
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

const Processor& this_processor() {
    static const RealProcessor processor;
    return processor;
}

CpuFeatures detect_cpu_features(const Processor& processor) {
    CpuidRegs answers[sizeof leaves.leaf / sizeof leaves.leaf[0]];
    CpuidRegs leaf_1{};
    for (std::size_t i = 0; i < leaves.count; ++i) {
        answers[i] = processor.cpuid(leaves.leaf[i], 0);
        if (leaves.leaf[i] == 1) leaf_1 = answers[i];
    }
    CpuFeatures f;
    for (const Listing& l : listings) {
        std::size_t i = 0;
        while (leaves.leaf[i] != l.leaf) ++i;
        if ((answers[i].*l.reg >> l.bit) & 1) f.listed |= l.feature;
    }
    if ((leaf_1.ecx & osxsave_bit) != 0) {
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

}  // namespace bsr::cpu
