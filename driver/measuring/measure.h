// Timing of one kernel and the printing of its row.
#ifndef BSR_LATENCY_DRIVER_MEASURE_H
#define BSR_LATENCY_DRIVER_MEASURE_H

#include <cstdint>

#include "kernel_types.h"
#include "platform.h"

// Ticks per step between two counter readings. The difference is taken
// modulo 2^64, so a counter that wrapped between the readings still gives
// the ticks that passed, and it converts as an unsigned number.
double ticks_per_step(std::uint64_t start, std::uint64_t end, std::uint32_t steps);

// Ticks per step of one call of the kernel, between two counter readings
// with nothing but the call between them.
double time_one_call(kernel_fn kernel);

// The same between fenced readings (read_time_stamp_counter_fenced), as
// the companion tools time every kernel and clock chain.
double time_one_call_fenced(kernel_fn kernel);

// The same of anything that runs steps and returns how many.
template <typename Call>
double time_fenced(Call&& call) {
    const std::uint64_t start = platform::read_time_stamp_counter_fenced();
    const std::uint32_t steps = call();
    const std::uint64_t end = platform::read_time_stamp_counter_fenced();
    return ticks_per_step(start, end, steps);
}

// Prints "<name padded to 33> <ticks per step, %6.3f>" and a newline.
void print_row(const char* row_name, double ticks_per_step);

// Prints "<name padded to 33>    n/a  (needs <extension>)" for a kernel
// that this processor cannot run.
void print_unavailable_row(const char* row_name, const char* needed_extension);

// Waits a second, calls the kernel once untimed and once between two
// counter readings, and prints the row: ticks over the timed call's steps.
void measure_kernel(const char* row_name, kernel_fn kernel);

#endif
