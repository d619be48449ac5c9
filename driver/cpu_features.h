// The instruction-set extensions that the kernels need, as the processor
// reports them.
#ifndef BSR_LATENCY_DRIVER_CPU_FEATURES_H
#define BSR_LATENCY_DRIVER_CPU_FEATURES_H

// What a kernel needs beyond base x86-64; each level implies the ones
// before it.
enum class Isa { base, sse2, sse41 };

struct CpuFeatures {
    bool sse2;
    bool sse41;
};

// Reads CPUID leaf 1.
CpuFeatures detect_cpu_features();

bool can_run(const CpuFeatures& features, Isa needs);

// "SSE2", "SSE4.1"; empty for base.
const char* isa_name(Isa isa);

#endif
