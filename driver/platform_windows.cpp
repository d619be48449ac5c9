// Windows: the Win32 calls themselves.
#include "platform.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <x86intrin.h>

namespace platform {

// A failed write returns an error here; no signal ends the process.
void keep_running_if_output_fails() {}

void raise_priority() { (void)SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS); }

void pin_to_first_processor() { (void)SetThreadAffinityMask(GetCurrentThread(), 1); }

void wait_milliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

std::uint64_t read_time_stamp_counter() { return __rdtsc(); }

}  // namespace platform
