// What the benchmark needs from the operating system and the processor.
// One implementation per platform; tests link a fake one instead.
#ifndef BSR_LATENCY_DRIVER_PLATFORM_H
#define BSR_LATENCY_DRIVER_PLATFORM_H

#include <cstdint>

namespace platform {

// Makes a failing standard output (closed, full, a pipe without reader)
// unable to end the process: such writes fail quietly instead.
void keep_running_if_output_fails();

// Schedules the process ahead of ordinary work, below real-time work, until
// it ends. A failure is ignored: the run goes on at normal priority.
void raise_priority();

// Restricts the calling thread to logical processor 0, so that every
// counter reading comes from one processor. A failure is ignored.
void pin_to_first_processor();

// Gives up the processor for at least `milliseconds`.
void wait_milliseconds(std::uint32_t milliseconds);

// Whether standard error is an interactive terminal (for progress lines).
bool stderr_is_terminal();

// The processor's time-stamp counter, a plain RDTSC: nothing serialises it.
std::uint64_t read_time_stamp_counter();

}  // namespace platform

#endif
