#include "cpu_features.h"

#include <cpuid.h>

CpuFeatures detect_cpu_features() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {false, false};
    return {(edx & bit_SSE2) != 0, (ecx & bit_SSE4_1) != 0};
}

bool can_run(const CpuFeatures& features, Isa needs) {
    switch (needs) {
        case Isa::base: return true;
        case Isa::sse2: return features.sse2;
        case Isa::sse41: return features.sse2 && features.sse41;
    }
    return false;
}

const char* isa_name(Isa isa) {
    switch (isa) {
        case Isa::base: return "";
        case Isa::sse2: return "SSE2";
        case Isa::sse41: return "SSE4.1";
    }
    return "";
}
