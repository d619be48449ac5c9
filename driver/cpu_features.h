// The instruction-set extensions that the rows need, as the processor
// reports them and the operating system enables them.
#ifndef BSR_LATENCY_DRIVER_CPU_FEATURES_H
#define BSR_LATENCY_DRIVER_CPU_FEATURES_H

#include <cstdint>
#include <string>
#include <vector>

// A set of extensions, one bit each.
using Features = std::uint32_t;

namespace feature {
inline constexpr Features sse2 = 1U << 0;
inline constexpr Features sse3 = 1U << 1;
inline constexpr Features ssse3 = 1U << 2;
inline constexpr Features sse41 = 1U << 3;
inline constexpr Features sse42 = 1U << 4;
inline constexpr Features popcnt = 1U << 5;
inline constexpr Features avx = 1U << 6;
inline constexpr Features avx2 = 1U << 7;
inline constexpr Features bmi1 = 1U << 8;
inline constexpr Features bmi2 = 1U << 9;
inline constexpr Features lzcnt = 1U << 10;
inline constexpr Features fma = 1U << 11;
inline constexpr Features f16c = 1U << 12;
inline constexpr Features avx512f = 1U << 13;
inline constexpr Features avx512cd = 1U << 14;
inline constexpr Features avx512vl = 1U << 15;
inline constexpr Features avx512bw = 1U << 16;
inline constexpr Features avx512dq = 1U << 17;
inline constexpr Features avx512vbmi = 1U << 18;
inline constexpr Features avx512vbmi2 = 1U << 19;
inline constexpr Features avx512bitalg = 1U << 20;
inline constexpr Features avx512vpopcntdq = 1U << 21;
inline constexpr Features gfni = 1U << 22;
// What a GCC target string names that this tool cannot check: never here.
inline constexpr Features unknown = 1U << 31;

// What needs the operating system's consent: the VEX state (XCR0 bits 1
// and 2), and the AVX-512 state besides (bits 5, 6 and 7).
inline constexpr Features needs_avx_state = avx | avx2 | fma | f16c;
inline constexpr Features needs_avx512_state = avx512f | avx512cd | avx512vl | avx512bw |
                                               avx512dq | avx512vbmi | avx512vbmi2 |
                                               avx512bitalg | avx512vpopcntdq;
}  // namespace feature

struct CpuidRegs {
    std::uint32_t eax, ebx, ecx, edx;
};

// The two questions asked of a processor; tests answer them from a table.
class Processor {
public:
    virtual ~Processor() = default;
    virtual CpuidRegs cpuid(std::uint32_t leaf, std::uint32_t subleaf) const = 0;
    // XCR0, the state components the operating system saves on a context
    // switch. Only asked when CPUID.1:ECX.OSXSAVE is set (XGETBV faults
    // otherwise).
    virtual std::uint64_t xcr0() const = 0;
};

// The processor this code runs on.
const Processor& this_processor();

struct CpuFeatures {
    Features listed = 0;  // as CPUID lists them, whether or not enabled
    // The operating system saves the SSE and AVX state (XCR0 bits 1 and
    // 2), and the AVX-512 state besides (bits 5, 6, 7): without that, VEX
    // or EVEX code may not run, whatever CPUID says.
    bool os_saves_avx = false;
    bool os_saves_avx512 = false;
};

CpuFeatures detect_cpu_features(const Processor& processor = this_processor());

// What of `needs` this processor and system cannot run; none where it can.
// A processor without LZCNT runs its encoding as BSR, without a fault:
// only CPUID can tell.
Features missing_features(const CpuFeatures& features, Features needs);

inline bool can_run(const CpuFeatures& features, Features needs) {
    return missing_features(features, needs) == 0;
}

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

#endif
