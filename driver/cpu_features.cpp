#include "cpu_features.h"

#include <cpuid.h>

namespace {

constexpr std::uint32_t bit(unsigned n) { return 1U << n; }

// CPUID.1:ECX
constexpr std::uint32_t ssse3_bit = bit(9), sse41_bit = bit(19), osxsave_bit = bit(27);
// CPUID.1:EDX
constexpr std::uint32_t sse2_bit = bit(26);
// CPUID.7.0:EBX
constexpr std::uint32_t avx512f_bit = bit(16), avx512cd_bit = bit(28);
// CPUID.80000001h:ECX
constexpr std::uint32_t lzcnt_bit = bit(5);
// XCR0: SSE (1), AVX (2), opmask (5), ZMM0-15 upper halves (6), ZMM16-31 (7).
constexpr std::uint64_t avx512_state = 0xE6;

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

const Processor& this_processor() {
    static const RealProcessor processor;
    return processor;
}

CpuFeatures detect_cpu_features(const Processor& processor) {
    CpuFeatures f;
    const CpuidRegs leaf1 = processor.cpuid(1, 0);
    f.sse2 = (leaf1.edx & sse2_bit) != 0;
    f.ssse3 = (leaf1.ecx & ssse3_bit) != 0;
    f.sse41 = (leaf1.ecx & sse41_bit) != 0;
    const CpuidRegs leaf7 = processor.cpuid(7, 0);
    f.avx512f = (leaf7.ebx & avx512f_bit) != 0;
    f.avx512cd = (leaf7.ebx & avx512cd_bit) != 0;
    f.lzcnt = (processor.cpuid(0x80000001, 0).ecx & lzcnt_bit) != 0;
    f.os_saves_avx512 =
        (leaf1.ecx & osxsave_bit) != 0 && (processor.xcr0() & avx512_state) == avx512_state;
    return f;
}

bool can_run(const CpuFeatures& f, Isa needs) {
    switch (needs) {
        case Isa::base: return true;
        case Isa::sse2: return f.sse2;
        case Isa::ssse3: return f.sse2 && f.ssse3;
        case Isa::sse41: return f.sse2 && f.sse41;
        case Isa::lzcnt: return f.lzcnt;
        case Isa::avx512f: return f.avx512f && f.os_saves_avx512;
        case Isa::avx512cd: return f.avx512f && f.avx512cd && f.os_saves_avx512;
    }
    return false;
}

const char* isa_name(Isa isa) {
    switch (isa) {
        case Isa::base: return "";
        case Isa::sse2: return "SSE2";
        case Isa::ssse3: return "SSSE3";
        case Isa::sse41: return "SSE4.1";
        case Isa::lzcnt: return "LZCNT";
        case Isa::avx512f: return "AVX-512F";
        case Isa::avx512cd: return "AVX-512CD";
    }
    return "";
}
