// Timing of one kernel and the printing of its row.
#ifndef BSR_LATENCY_DRIVER_MEASURE_H
#define BSR_LATENCY_DRIVER_MEASURE_H

#include <cstdint>

#include "driver/platform/platform.h"
#include "kernels/kernel_types.h"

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

// Zeroes every vector register a callee may change, by the zero idiom at
// the widest width the processor and system have (clear_vectors.S): what
// each timed call finds in a register it reads without writing (the
// baselines' addend) is then zero written by the idiom, whatever ran
// before, never a floating-point result that some cores pay for reading.
void clear_vector_registers();

// The same of anything that runs steps and returns how many, its vector
// registers cleared first, outside the timed interval: between the clear
// and the call only the counter is read, by scalar code.
template <typename Call>
double time_fenced(Call&& call) {
    clear_vector_registers();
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

// Waits a second, clears the vector registers, calls the kernel once
// untimed and once between two counter readings, and prints the row:
// ticks over the timed call's steps. The untimed call leaves what it does
// not write as it found it, so that the timed one finds the clear's zeros
// with nothing between that call and the start reading.
void measure_kernel(const char* row_name, kernel_fn kernel);

#endif
