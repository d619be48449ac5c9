#include "fake_platform.h"

#include "driver/platform/platform.h"

#include <map>
#include <memory>
#include <mutex>

namespace fake_platform {

State& state() {
    static State s;
    return s;
}

// Assigns over the one static object, so references from an earlier state() stay valid and see the
// defaults, with any on_wait callback gone.
State& reset(std::deque<std::uint64_t> readings) {
    state() = State{};
    state().readings = std::move(readings);
    return state();
}

}  // namespace fake_platform

namespace platform {

namespace {
void log(std::string event) { fake_platform::state().log.push_back(std::move(event)); }
}  // namespace

void keep_running_if_output_fails() { log("keep_running_if_output_fails"); }

bool raise_priority() {
    log("raise_priority");
    return !fake_platform::state().raise_refused;
}

bool priority_is_normal() { return fake_platform::state().priority_normal; }

void pin_to_first_processor() { log("pin_to_first_processor"); }

std::vector<unsigned> allowed_processors() { return fake_platform::state().allowed; }

bool pin_to_processor(unsigned cpu) {
    // Logged before the refusal check, so a refused pin still shows in the log while current_cpu
    // keeps its old value.
    log("pin " + std::to_string(cpu));
    auto& s = fake_platform::state();
    if (s.pin_refused) return false;
    s.current_cpu = cpu;
    return true;
}

void unpin() { log("unpin"); }

unsigned current_processor() { return fake_platform::state().current_cpu; }

void wait_milliseconds(std::uint32_t milliseconds) {
    auto& s = fake_platform::state();
    s.log.push_back("wait " + std::to_string(milliseconds));
    if (s.on_wait) s.on_wait();
}

bool stderr_is_terminal() { return false; }

unsigned stderr_columns() { return 0; }

std::uint64_t read_time_stamp_counter() {
    auto& s = fake_platform::state();
    s.log.push_back("read");
    // With readings {5, 9} the calls give 5, then 9, then counter if counter_running is set, else
    // 0.
    if (s.readings.empty()) return s.counter_running ? s.counter : 0;
    const std::uint64_t value = s.readings.front();
    s.readings.pop_front();
    return value;
}

std::uint64_t read_time_stamp_counter_fenced() { return read_time_stamp_counter(); }

std::uint64_t monotonic_nanoseconds() { return 0; }

double process_cpu_seconds() { return 0; }

std::string operating_system() { return fake_platform::state().os; }

std::optional<std::string> microcode_revision() { return fake_platform::state().microcode; }

std::optional<std::string> program_path() { return std::nullopt; }

std::optional<std::string> cache_directory() { return fake_platform::state().cache_directory; }

// A lock of this process alone, one per path, which threads of a test
// contend for as processes do for the real one.
namespace {
struct HeldLocks {
    std::mutex guard;
    // Entries are never erased, so the raw pointers in held stay valid.
    std::map<std::string, std::unique_ptr<std::mutex>> by_path;
    std::map<std::intptr_t, std::mutex*> held;
    std::intptr_t next = 0;
};
HeldLocks& held_locks() {
    static HeldLocks locks;
    return locks;
}
}  // namespace

FileLock::FileLock(const std::string& path) {
    HeldLocks& locks = held_locks();
    std::mutex* lock;
    {
        const std::lock_guard<std::mutex> guard(locks.guard);
        std::unique_ptr<std::mutex>& slot = locks.by_path[path];
        if (!slot) slot = std::make_unique<std::mutex>();
        lock = slot.get();
    }
    // Waits with guard released: the holder's destructor needs guard to unlock, so waiting under
    // it would deadlock.
    lock->lock();
    const std::lock_guard<std::mutex> guard(locks.guard);
    handle_ = locks.next++;
    locks.held[handle_] = lock;
}

FileLock::~FileLock() {
    if (handle_ == no_handle) return;
    HeldLocks& locks = held_locks();
    const std::lock_guard<std::mutex> guard(locks.guard);
    // A std::mutex must be unlocked by the thread that locked it, so a FileLock has to be
    // destroyed on the thread that built it.
    locks.held[handle_]->unlock();
    locks.held.erase(handle_);
}

void catch_interrupt(volatile std::sig_atomic_t*) { log("catch_interrupt"); }

// Work runs here, as on a platform without processes to spare.
Apart run_apart(const std::function<std::string(const std::function<void(const std::string&)>& say)>& work,
                const std::function<void(const std::string&)>& heard, const std::function<bool()>&) {
    Apart apart;
    // Passes heard straight in as say, so messages arrive during the call, on the caller's thread.
    apart.result = work(heard);
    return apart;
}

void set_last_words(const std::string&) {}

std::string signal_name(int signal) { return "signal " + std::to_string(signal); }

}  // namespace platform
