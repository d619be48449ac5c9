// An independent harness (not the tools' code): its own copy of each
// chain (harness.S), every register loaded by the kernel itself, nothing
// between the calls but a round robin, each call after an untimed call of
// itself; ticks per step over the ticks per cycle of an ADD chain timed
// apart, never right after a kernel (and, for vector rows, of the faster
// of it and an IMUL chain: a core shared with other work slows one-cycle
// chains alone). Prints "row cycles" for each row this processor runs,
// the median over the rounds.
#include <cpuid.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#define KERNELS(X)                                                                                         \
    X(gpr_nothing, 0) X(gpr_bsr, 0) X(sse_nothing, 0) X(sse_cvtdq2ps_only, 0) X(sse_cvtps2dq_only, 0)       \
    X(sse_cvtdq2ps_cvtps2dq, 0) X(sse_cvtdq2pd_only, 0) X(sse_insext_pbsrd, 1) X(sse_insext_pbsrd_half, 1)  \
    X(sse_cvtdq2ps_pbsrd_nocare, 0) X(sse_cvtdq2ps_pbsrd_msbcare_sse2, 0)                                   \
    X(sse_cvtdq2ps_pbsrd_msbcare_sse41, 1) X(sse_cvtdq2ps_pbsrd_roundcare, 0)                               \
    X(sse_cvtdq2ps_pbsrd_bothcare_sse41, 1) X(sse_cvtdq2pd_pbsrd_nocare, 0) X(avx2_nothing, 2)              \
    X(avx512_nothing, 3) X(avx512_vplzcntd_pbsrd, 3) X(avx512_vcvtudq2ps_pbsrd_rz, 3)
#define DECLARE(name, level) std::uint32_t h_##name();
KERNELS(DECLARE)
std::uint32_t h_add_chain();
std::uint32_t h_imul_chain();  // returns its cycles: 3 per instruction
}

namespace {

struct Kernel {
    const char* name;
    std::uint32_t (*run)();
    int level;  // 0 SSE2, 1 SSE4.1, 2 AVX2, 3 AVX-512F+CD
};

std::uint64_t fenced_counter() {
    _mm_lfence();
    const std::uint64_t ticks = __rdtsc();
    _mm_lfence();
    return ticks;
}

double ticks_per_step(std::uint32_t (*run)()) {
    const std::uint64_t start = fenced_counter();
    const std::uint32_t steps = run();
    return static_cast<double>(fenced_counter() - start) / steps;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int level_here() {
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    int level = (c >> 19) & 1;  // SSE4.1
    if (((c >> 27) & 1) == 0) return level;  // no OSXSAVE: no AVX state
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    __cpuid_count(7, 0, a, b, c, d);
    if ((lo & 6) == 6 && ((b >> 5) & 1)) level = 2;
    if ((lo & 0xE6) == 0xE6 && ((b >> 16) & 1) && ((b >> 28) & 1)) level = 3;
    return level;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned rounds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 101;
    std::vector<Kernel> kernels;
    const int here = level_here();
#define LIST(name, level) \
    if (level <= here) kernels.push_back({#name, h_##name, level});
    KERNELS(LIST)
    std::vector<std::vector<double>> ticks(kernels.size());
    std::vector<double> clock, imul_clock;
    (void)h_add_chain();
    for (unsigned round = 0; round < rounds; ++round) {
        // The clock at rest: a few ADD chains first, the last one timed.
        for (int settle = 0; settle < 20; ++settle) (void)h_add_chain();
        clock.push_back(ticks_per_step(h_add_chain));
        imul_clock.push_back(ticks_per_step(h_imul_chain));
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            (void)kernels[k].run();
            ticks[k].push_back(ticks_per_step(kernels[k].run));
        }
    }
    const double by_add = median(clock), by_either = std::min(by_add, median(imul_clock));
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        const bool scalar = std::strncmp(kernels[k].name, "gpr", 3) == 0;
        std::printf("%s %.3f\n", kernels[k].name, median(ticks[k]) / (scalar ? by_add : by_either));
    }
    return 0;
}
