// Ctrl-C ends every tool within a second, even while a step of a user's
// row never returns: once the interrupt flag is set, the tool has that
// long to end on its own (reporting what it completed); past it, the
// watchdog says so on standard error and ends the process with status
// 130.
#ifndef BSR_LATENCY_DRIVER_PLATFORM_WATCHDOG_H
#define BSR_LATENCY_DRIVER_PLATFORM_WATCHDOG_H

#include <csignal>

// Starts the watchdog of *flag (set by platform::catch_interrupt).
void watch_for_hung_interrupt(const char* tool, volatile std::sig_atomic_t* flag);

#endif
