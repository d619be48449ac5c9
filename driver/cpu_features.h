// The instruction-set extensions that the kernels need, as the processor
// reports them and the operating system enables them.
#ifndef BSR_LATENCY_DRIVER_CPU_FEATURES_H
#define BSR_LATENCY_DRIVER_CPU_FEATURES_H

#include <cstdint>

// What a kernel needs beyond base x86-64.
enum class Isa { base, sse2, ssse3, sse41, lzcnt, avx512f, avx512cd };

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
    bool sse2 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool lzcnt = false;     // CPUID.80000001h:ECX.ABM/LZCNT
    bool avx512f = false;   // as CPUID lists it, whether or not enabled
    bool avx512cd = false;
    // The operating system saves the SSE, AVX and AVX-512 state (XCR0 bits
    // 1, 2, 5, 6 and 7): without it zmm code may not run, whatever CPUID says.
    bool os_saves_avx512 = false;
};

CpuFeatures detect_cpu_features(const Processor& processor = this_processor());

// Whether a kernel that needs `needs` may run. A processor without LZCNT
// runs its encoding as BSR, without a fault: only CPUID can tell.
bool can_run(const CpuFeatures& features, Isa needs);

// "SSE2", "SSSE3", "SSE4.1", "LZCNT", "AVX-512F", "AVX-512CD"; empty for base.
const char* isa_name(Isa isa);

#endif
