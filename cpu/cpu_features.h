// The instruction-set extensions, as the processor reports them and the
// operating system enables them: the feature check that the library
// bsr::bitscan runs at its first call and the tools run before they time
// or check a row. Its names live in bsr::cpu, so that a program linking
// the library meets none of them in its own namespace.
#ifndef BSR_CPU_CPU_FEATURES_H
#define BSR_CPU_CPU_FEATURES_H

#include <cstdint>

namespace bsr::cpu {

// A set of extensions, one bit each, as features.def lists them.
using Features = std::uint32_t;

namespace feature {
namespace index {
enum : unsigned {
#define FEATURE(token, flag, ...) flag,
#include "features.def"
#undef FEATURE
};
}  // namespace index
#define FEATURE(token, flag, ...) inline constexpr Features flag = 1U << index::flag;
#include "features.def"
#undef FEATURE
// What a GCC target string names that this tool cannot check: never here.
inline constexpr Features unknown = 1U << 31;

// What needs the operating system's consent: the VEX state (XCR0 bits 1
// and 2), and the AVX-512 state besides (bits 5, 6 and 7).
namespace state {
inline constexpr Features NO_STATE = 0, AVX_STATE = 1, AVX512_STATE = 2;
}  // namespace state
#define FEATURE(token, flag, text, target, leaf, reg, bit, os_state, ...) \
    | (state::os_state == state::AVX_STATE ? flag : 0)
inline constexpr Features needs_avx_state = 0
#include "features.def"
    ;
#undef FEATURE
#define FEATURE(token, flag, text, target, leaf, reg, bit, os_state, ...) \
    | (state::os_state == state::AVX512_STATE ? flag : 0)
inline constexpr Features needs_avx512_state = 0
#include "features.def"
    ;
#undef FEATURE
}  // namespace feature

// The levels of x86-64 (the psABI's, -march=x86-64 to x86-64-v4): the
// extensions code built for each may use, as far as the feature check
// knows them.
namespace x86_64_level {
inline constexpr Features v1 = feature::sse2;
inline constexpr Features v2 =
    v1 | feature::sse3 | feature::ssse3 | feature::sse41 | feature::sse42 | feature::popcnt;
inline constexpr Features v3 = v2 | feature::avx | feature::avx2 | feature::fma | feature::f16c |
                               feature::bmi1 | feature::bmi2 | feature::lzcnt;
inline constexpr Features v4 = v3 | feature::avx512f | feature::avx512cd | feature::avx512vl |
                               feature::avx512bw | feature::avx512dq;
}  // namespace x86_64_level

// Level 1 to 4 (x86-64, x86-64-v2 ...) by its number; 0 names none.
constexpr Features x86_64_level_features(unsigned level) {
    const Features by_number[] = {0, x86_64_level::v1, x86_64_level::v2, x86_64_level::v3, x86_64_level::v4};
    return level < 5 ? by_number[level] : feature::unknown;
}

// The extensions by the tokens of features.def and rows.def (AVX512CD),
// BASE for none.
namespace feature_token {
inline constexpr Features BASE = 0;
#define FEATURE(token, flag, ...) inline constexpr Features token = feature::flag;
#include "features.def"
#undef FEATURE
}  // namespace feature_token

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

}  // namespace bsr::cpu

#endif
