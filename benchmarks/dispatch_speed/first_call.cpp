// One process's first call of bsr::highest_bits, which reads the
// processor (CPUID, XCR0) and BSR_MAX_LEVEL and takes each width's
// method, on one element; then a second call beside it. It prints the
// two in ticks of the time-stamp counter; dispatch_speed.sh runs it in
// many processes. Only the call itself, so that it links any build of
// the library.
#include <bsr/dispatch.h>

#include <x86intrin.h>

#include <cstdint>
#include <cstdio>

int main() {
    std::uint32_t in = 1000, again_in = 7;
    std::int32_t out = 0, again_out = 0;
    const std::uint64_t start = __rdtsc();
    bsr::highest_bits(&in, &out, 1);
    const std::uint64_t end = __rdtsc();
    bsr::highest_bits(&again_in, &again_out, 1);
    const std::uint64_t again_end = __rdtsc();
    std::printf("%llu %llu\n", static_cast<unsigned long long>(end - start),
                static_cast<unsigned long long>(again_end - end));
    return out == 9 && again_out == 2 ? 0 : 1;
}
