#include "measure.h"

#include <cstdio>

#include "driver/platform/cpu.h"
#include "driver/platform/platform.h"
#include "kernels/clear_vectors.h"

namespace {
// Long enough for the processor to leave whatever the previous row or the
// printing did, short enough that fifteen rows take a quarter of a minute.
constexpr std::uint32_t settle_milliseconds = 1000;
}  // namespace

void clear_vector_registers() {
    static void (*const clear)() = [] {
        const CpuFeatures features = detect_cpu_features();
        if (can_run(features, feature::avx512f)) return clear_vector_registers_avx512;
        if (can_run(features, feature::avx)) return clear_vector_registers_avx;
        return clear_vector_registers_sse;
    }();
    clear();
}

double ticks_per_step(std::uint64_t start, std::uint64_t end, std::uint32_t steps) {
    const std::uint64_t elapsed = end - start;
    return static_cast<double>(elapsed) / static_cast<double>(steps);
}

void print_row(const char* row_name, double ticks_per_step) {
    std::printf("%-33s %6.3f\n", row_name, ticks_per_step);
}

void print_unavailable_row(const char* row_name, const char* needed_extension) {
    std::printf("%-33s %6s  (needs %s)\n", row_name, "n/a", needed_extension);
}

double time_one_call(kernel_fn kernel) {
    const std::uint64_t start = platform::read_time_stamp_counter();
    const std::uint32_t steps = kernel();
    const std::uint64_t end = platform::read_time_stamp_counter();
    return ticks_per_step(start, end, steps);
}

double time_one_call_fenced(kernel_fn kernel) { return time_fenced(kernel); }

void measure_kernel(const char* row_name, kernel_fn kernel) {
    platform::wait_milliseconds(settle_milliseconds);
    clear_vector_registers();
    // The untimed call warms the caches, the branch predictors and the
    // clock; only the second call is timed.
    (void)kernel();
    print_row(row_name, time_one_call(kernel));
}
