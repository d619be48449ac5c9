// Linux: the nice value stands in for the priority class, sched_setaffinity
// for the thread affinity mask.
#include "platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <x86intrin.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The processors the process was started on, taken before main runs and
// so before the timing pins its thread: on Linux a new thread inherits its
// creator's affinity, and the checker's threads must not inherit the pin.
const cpu_set_t& started_on() {
    static const cpu_set_t mask = [] {
        cpu_set_t m;
        CPU_ZERO(&m);
        if (sched_getaffinity(0, sizeof m, &m) != 0) CPU_ZERO(&m);
        return m;
    }();
    return mask;
}
[[maybe_unused]] const cpu_set_t& taken_at_start = started_on();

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
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &started_on())) cpus.push_back(cpu);
    }
    return cpus;
}

void unpin() {
    if (CPU_COUNT(&started_on()) > 0) (void)sched_setaffinity(0, sizeof(cpu_set_t), &started_on());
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

unsigned stderr_columns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::uint64_t read_time_stamp_counter() { return __rdtsc(); }

std::uint64_t read_time_stamp_counter_fenced() {
    _mm_lfence();
    const std::uint64_t ticks = __rdtsc();
    _mm_lfence();
    return ticks;
}

std::uint64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

double process_cpu_seconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    // A row checked apart runs in a forked child: its time counts once the
    // child has been waited for.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9 +
           seconds(children.ru_utime) + seconds(children.ru_stime);
}

std::string operating_system() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::optional<std::string> program_path() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::nullopt;
    return std::string(path, static_cast<std::size_t>(length));
}

std::optional<std::string> cache_directory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/bsr_latency";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/bsr_latency";
    return std::nullopt;
}

FileLock::FileLock(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // flock, not fcntl: its lock belongs to the open file, so two threads
    // of one process exclude each other too, and it ends with the process.
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        close(fd);
        return;
    }
    handle_ = fd;
}

FileLock::~FileLock() {
    if (handle_ == no_handle) return;
    // Let go before the close: a child forked meanwhile holds a copy of the
    // descriptor, and with it the lock, until it ends.
    (void)flock(static_cast<int>(handle_), LOCK_UN);
    close(static_cast<int>(handle_));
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

// ---- work run apart: a forked child, a pipe, and its last words ----

namespace {

// Messages on the pipe: a kind, a length and that many bytes.
enum Kind : char { said = 'S', returned = 'R', last = 'L' };

int child_pipe = -1;                // the child's end, in the child
thread_local char last_words[64];  // of the calling thread, as set_last_words keeps them

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// One write for the whole message, so that messages of two threads (a
// crash's last words amid the progress) do not interleave: a pipe writes
// up to PIPE_BUF bytes at once. Async-signal-safe.
constexpr std::uint32_t message_capacity = 512;
void send(int fd, Kind kind, const char* data, std::uint32_t size) {
    char message[5 + message_capacity];
    size = size < message_capacity ? size : message_capacity;
    message[0] = kind;
    std::memcpy(message + 1, &size, sizeof size);
    std::memcpy(message + 5, data, size);
    (void)write_all(fd, message, 5 + size);
}

// A crash in the child: its thread's last words to the parent, then the
// signal's own ending (the handler was reset on entry). Only
// async-signal-safe calls.
void on_crash(int signal) {
    send(child_pipe, last, last_words, static_cast<std::uint32_t>(strnlen(last_words, sizeof last_words)));
    raise(signal);
}

}  // namespace

void set_last_words(const std::string& words) {
    const std::size_t size = std::min(words.size(), sizeof last_words - 1);
    std::memcpy(last_words, words.data(), size);
    last_words[size] = '\0';
}

std::string signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGKILL: return "SIGKILL";
        case SIGTERM: return "SIGTERM";
        default: return "signal " + std::to_string(signal);
    }
}

namespace {

// In the child: crashes reported to the parent, the work done, and its
// result sent in messages that each fit (the parent joins them).
[[noreturn]] void work_in_child(
    int pipe_end, const std::function<std::string(const std::function<void(const std::string&)>& say)>& work) {
    child_pipe = pipe_end;
    struct sigaction action {};
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
    const std::string result = work([](const std::string& message) {
        send(child_pipe, said, message.data(), static_cast<std::uint32_t>(message.size()));
    });
    for (std::size_t at = 0; at < result.size(); at += message_capacity) {
        const std::size_t size = std::min<std::size_t>(message_capacity, result.size() - at);
        send(child_pipe, returned, result.data() + at, static_cast<std::uint32_t>(size));
    }
    _exit(0);
}

// The whole messages at the front of `pending`, each to where it goes;
// what is left is the start of one still on its way.
void take_messages(std::string& pending, const std::function<void(const std::string&)>& heard, Apart& apart) {
    for (std::uint32_t size;
         pending.size() >= 5 && (std::memcpy(&size, pending.data() + 1, sizeof size), pending.size() >= 5 + std::size_t{size});) {
        const std::string body = pending.substr(5, size);
        switch (pending[0]) {
            case said: heard(body); break;
            case returned: apart.result += body; break;
            case last: apart.last_words = body; break;
            default: break;
        }
        pending.erase(0, 5 + std::size_t{size});
    }
}

// In the parent: messages until the child closes its end, asking `stop`
// between them (which ends the child); then how the child ended.
void listen_to_child(pid_t child, int pipe_end, const std::function<void(const std::string&)>& heard,
                     const std::function<bool()>& stop, Apart& apart) {
    std::string pending;
    bool open = true;
    while (open) {
        pollfd ready{pipe_end, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = read(pipe_end, buffer, sizeof buffer);
            if (got > 0) {
                pending.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                open = false;
            }
        }
        take_messages(pending, heard, apart);
        if (open && stop()) {
            kill(child, SIGKILL);
            apart.stopped = true;
            break;
        }
    }
    close(pipe_end);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!apart.stopped && WIFSIGNALED(status)) apart.signal = WTERMSIG(status);
}

}  // namespace

Apart run_apart(const std::function<std::string(const std::function<void(const std::string&)>& say)>& work,
                const std::function<void(const std::string&)>& heard,
                const std::function<bool()>& stop) {
    Apart apart;
    apart.separate = true;
    int fds[2];
    if (pipe(fds) != 0) {
        apart.separate = false;
        apart.result = work(heard);
        return apart;
    }
    std::fflush(nullptr);  // nothing buffered gets written twice
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        work_in_child(fds[1], work);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        apart.separate = false;
        apart.result = work(heard);
        return apart;
    }
    listen_to_child(child, fds[0], heard, stop, apart);
    return apart;
}

}  // namespace platform
