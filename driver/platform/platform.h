// What the programs need from the operating system and the processor.
// One implementation per platform; tests link a fake one instead.
#ifndef BSR_LATENCY_DRIVER_PLATFORM_H
#define BSR_LATENCY_DRIVER_PLATFORM_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Makes a failing standard output (closed, full, a pipe without reader)
// unable to end the process: such writes fail with an error instead.
void keep_running_if_output_fails();

// Schedules the process ahead of ordinary work, below real-time work, until
// it ends (the high priority class; nice -14 on Linux). False where that
// is refused.
bool raise_priority();

// Whether the process runs at the ordinary priority (nice 0, the normal
// priority class): a user who started it otherwise chose that.
bool priority_is_normal();

// Restricts the calling thread to logical processor 0, so that every
// counter reading comes from one processor. A failure is ignored.
void pin_to_first_processor();

// The logical processors that this process may run on, ascending: those
// it was started on, whatever its thread is pinned to since.
std::vector<unsigned> allowed_processors();

// Restricts the calling thread to logical processor `cpu`; false where
// that is refused.
bool pin_to_processor(unsigned cpu);

// Lets the calling thread run on every processor of allowed_processors()
// again, and the threads it starts from then on (on Linux they inherit
// its affinity).
void unpin();

// The logical processor that runs the calling thread at this moment.
unsigned current_processor();

// Gives up the processor for at least `milliseconds`.
void wait_milliseconds(std::uint32_t milliseconds);

// Whether standard error is an interactive terminal (for progress lines).
bool stderr_is_terminal();

// How many columns wide that terminal is; 0 where it is none or does not
// say.
unsigned stderr_columns();

// The processor's time-stamp counter, a plain RDTSC: nothing serialises it.
std::uint64_t read_time_stamp_counter();

// The counter read between two LFENCEs: no instruction before it is still
// under way when it reads, none after it has begun. Unfenced, the reading
// at the end of a chain lands while its last instructions are still in
// flight, by an amount that depends on the chain: 0.2% between an ADD and
// an IMUL chain here.
std::uint64_t read_time_stamp_counter_fenced();

// A clock that only moves forward, in nanoseconds from an arbitrary start.
std::uint64_t monotonic_nanoseconds();

// Processor time that all threads of this process have used, and the
// children it has waited for (the rows checked apart), in seconds.
double process_cpu_seconds();

// The kernel's name and release ("Linux 6.1.0-28-amd64"), or the Windows
// version ("Windows 10.0.19045").
std::string operating_system();

// The file this program was started from, where the system tells it.
std::optional<std::string> program_path();

// The folder where a tool may keep what it worked out for the next run
// ($XDG_CACHE_HOME, else ~/.cache; %LOCALAPPDATA% on Windows), with the
// tools' own folder in it (".../bsr_latency"); none where there is none.
std::optional<std::string> cache_directory();

// An advisory lock on the file at `path` (made where missing), held from
// its making to its end: another FileLock of that path, in this process
// or another, waits until this one is gone. Runs that read a shared file,
// change it and write it back hold one around the three, so that none
// loses what another wrote in between. Not held (held() false) where the
// file cannot be made or locked; the caller goes on without it.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return handle_ != no_handle; }

private:
    static constexpr std::intptr_t no_handle = -1;
    std::intptr_t handle_ = no_handle;  // the file descriptor, or the HANDLE
};

// The processor's microcode revision ("0xa0011d5"), where the system tells it.
std::optional<std::string> microcode_revision();

// From now on an interrupt (Ctrl-C, SIGINT) sets *flag to 1 instead of
// ending the process.
void catch_interrupt(volatile std::sig_atomic_t* flag);

// ---- work that may crash or never end: a user's code ----

// How work run apart ended.
struct Apart {
    bool separate = false;  // it ran in a process of its own
    bool stopped = false;   // `stop` said so, and it was ended
    int signal = 0;         // the signal that ended it, where one did
    std::string last_words;  // what the thread it crashed in had set, then
    std::string result;      // what the work returned, where it did
};

// Runs `work` apart from this process where the platform can (Linux: in a
// forked child), so that a crash or a hang there ends the child only.
// `work` gets `say`, which sends a message that `heard` receives on this
// thread, and returns its result. Every 100 ms `stop` is asked: true ends
// the child at once. Where the platform cannot (Windows), `work` runs here.
Apart run_apart(const std::function<std::string(const std::function<void(const std::string&)>& say)>& work,
                const std::function<void(const std::string&)>& heard,
                const std::function<bool()>& stop);

// In work run apart: what to report if a signal ends the process while
// the calling thread runs (the inputs it is checking); a few dozen bytes.
void set_last_words(const std::string& words);

// A signal's name: "SIGSEGV".
std::string signal_name(int signal);

}  // namespace platform

#endif
