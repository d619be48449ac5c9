// Linux: the nice value stands in for the priority class, sched_setaffinity
// for the thread affinity mask.
#include "platform.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace platform {

// -14 is where the high priority class usually maps on Linux: ahead of
// normal work (0), well clear of the real-time classes.
constexpr int high_priority_nice = -14;

void keep_running_if_output_fails() {
    // A write to a pipe whose reader has gone would raise SIGPIPE and end
    // the process; ignored, the write just fails with EPIPE.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

void raise_priority() {
    // On Linux the nice value belongs to the thread; this is the only one.
    (void)setpriority(PRIO_PROCESS, 0, high_priority_nice);
}

void pin_to_first_processor() {
    cpu_set_t only_first;
    CPU_ZERO(&only_first);
    CPU_SET(0, &only_first);
    (void)sched_setaffinity(0, sizeof only_first, &only_first);
}

void wait_milliseconds(std::uint32_t milliseconds) {
    // An absolute deadline keeps the wait whole when a signal interrupts it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

std::uint64_t read_time_stamp_counter() { return __rdtsc(); }

}  // namespace platform
