// Linux: the nice value stands in for the priority class, sched_setaffinity
// for the thread affinity mask.
#include "platform.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cerrno>
#include <ctime>
#include <fstream>

namespace platform {

namespace {

// -14 is where the high priority class usually maps on Linux: ahead of
// normal work (0), well clear of the real-time classes.
constexpr int high_priority_nice = -14;

volatile std::sig_atomic_t* interrupt_flag = nullptr;

void on_interrupt(int) {
    if (interrupt_flag != nullptr) *interrupt_flag = 1;
}

// The first line of `path` that starts with `key`, less the key and what
// separates it from its value.
std::optional<std::string> value_after(const char* path, const std::string& key) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t value = line.find_first_not_of(" \t:", key.size());
        if (value != std::string::npos) return line.substr(value);
    }
    return std::nullopt;
}

}  // namespace

void keep_running_if_output_fails() {
    // A write to a pipe whose reader has gone would raise SIGPIPE and end
    // the process; ignored, the write just fails with EPIPE.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

bool raise_priority() {
    // On Linux the nice value belongs to the thread; this is the only one.
    return setpriority(PRIO_PROCESS, 0, high_priority_nice) == 0;
}

bool priority_is_normal() {
    errno = 0;
    const int nice_value = getpriority(PRIO_PROCESS, 0);
    return errno == 0 && nice_value == 0;
}

void pin_to_first_processor() { (void)pin_to_processor(0); }

std::vector<unsigned> allowed_processors() {
    std::vector<unsigned> cpus;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    }
    return cpus;
}

bool pin_to_processor(unsigned cpu) {
    if (cpu >= CPU_SETSIZE) return false;
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    return sched_setaffinity(0, sizeof only, &only) == 0;
}

unsigned current_processor() {
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : static_cast<unsigned>(cpu);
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

std::uint64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

double process_cpu_seconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

std::string operating_system() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::optional<std::string> microcode_revision() {
    // Virtual machines often tell neither.
    if (auto revision = value_after("/sys/devices/system/cpu/cpu0/microcode/version", "")) {
        return revision;
    }
    return value_after("/proc/cpuinfo", "microcode");
}

void catch_interrupt(volatile std::sig_atomic_t* flag) {
    interrupt_flag = flag;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
