// The SIMD library row's scanner: its kernel's own step function, two
// copies of four lanes per iteration, as the assembly scanners run theirs.
#include <simde/x86/sse2.h>

#include "scanners.h"
#include "simde_step.h"

extern "C" void scan_sse_simde_pbsrd(std::uint32_t first, std::uint64_t iterations,
                                     std::uint32_t expected, std::uint32_t* equal) {
    const auto lane = [](std::uint32_t x) { return static_cast<std::int32_t>(x); };
    simde__m128i n0 = simde_mm_setr_epi32(lane(first), lane(first + 1), lane(first + 2),
                                          lane(first + 3));
    simde__m128i n1 = simde_mm_add_epi32(n0, simde_mm_set1_epi32(4));
    const simde__m128i step = simde_mm_set1_epi32(8);
    const simde__m128i want = simde_mm_set1_epi32(lane(expected));
    simde__m128i count0 = simde_mm_setzero_si128(), count1 = simde_mm_setzero_si128();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        // Equal lanes read -1: subtracting counts them.
        count0 = simde_mm_sub_epi32(count0, simde_mm_cmpeq_epi32(simde_pbsrd_result(n0), want));
        count1 = simde_mm_sub_epi32(count1, simde_mm_cmpeq_epi32(simde_pbsrd_result(n1), want));
        n0 = simde_mm_add_epi32(n0, step);
        n1 = simde_mm_add_epi32(n1, step);
    }
    simde__m128i total = simde_mm_loadu_si128(equal);
    total = simde_mm_add_epi32(total, simde_mm_add_epi32(count0, count1));
    simde_mm_storeu_si128(equal, total);
}

extern "C" void step_once_sse_simde_pbsrd(const std::uint32_t* x, std::uint32_t* t) {
    simde_mm_storeu_si128(t, simde_pbsrd_result(simde_mm_loadu_si128(x)));
}
