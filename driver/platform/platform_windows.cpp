// Windows: the Win32 calls themselves.
#include "platform.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <x86intrin.h>

namespace platform {

namespace {

volatile std::sig_atomic_t* interrupt_flag = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (interrupt_flag != nullptr) *interrupt_flag = 1;
    return TRUE;
}

// Up to 64 processors: one processor group, as SetThreadAffinityMask has it.
constexpr unsigned mask_bits = 8 * sizeof(DWORD_PTR);

}  // namespace

// A failed write returns an error here; no signal ends the process.
void keep_running_if_output_fails() {}

bool raise_priority() { return SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS) != 0; }

bool priority_is_normal() { return GetPriorityClass(GetCurrentProcess()) == NORMAL_PRIORITY_CLASS; }

void pin_to_first_processor() { (void)SetThreadAffinityMask(GetCurrentThread(), 1); }

std::vector<unsigned> allowed_processors() {
    std::vector<unsigned> cpus;
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return cpus;
    for (unsigned cpu = 0; cpu < mask_bits; ++cpu) {
        if ((process_mask >> cpu) & 1) cpus.push_back(cpu);
    }
    return cpus;
}

bool pin_to_processor(unsigned cpu) {
    if (cpu >= mask_bits) return false;
    return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(1) << cpu) != 0;
}

void unpin() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
        (void)SetThreadAffinityMask(GetCurrentThread(), process_mask);
    }
}

unsigned current_processor() { return GetCurrentProcessorNumber(); }

void wait_milliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned stderr_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == 0) return 0;
    return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::uint64_t read_time_stamp_counter() { return __rdtsc(); }

std::uint64_t read_time_stamp_counter_fenced() {
    _mm_lfence();
    const std::uint64_t ticks = __rdtsc();
    _mm_lfence();
    return ticks;
}

std::uint64_t monotonic_nanoseconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
    const auto hz = static_cast<std::uint64_t>(frequency.QuadPart);
    return ticks / hz * 1000000000ULL + ticks % hz * 1000000000ULL / hz;
}

double process_cpu_seconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto seconds = [](const FILETIME& t) {  // in units of 100 ns
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

std::string operating_system() {
    // GetVersionEx reports what the manifest claims; RtlGetVersion the truth.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get_version = ntdll == nullptr ? nullptr
        : reinterpret_cast<RtlGetVersionFn>(
              reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get_version == nullptr || get_version(&info) != 0) return "Windows";
    char text[64];
    std::snprintf(text, sizeof text, "Windows %lu.%lu.%lu", info.dwMajorVersion,
                  info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

std::optional<std::string> program_path() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::nullopt;
    return std::string(path, length);
}

std::optional<std::string> cache_directory() {
    const char* local = std::getenv("LOCALAPPDATA");
    if (local == nullptr || local[0] == '\0') return std::nullopt;
    return std::string(local) + "\\bsr_latency";
}

FileLock::FileLock(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() {
    if (handle_ == no_handle) return;
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED whole{};
    (void)UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
}

std::optional<std::string> microcode_revision() {
    // The revision sits in the upper half of the registry's 8-byte value.
    unsigned char value[8] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     "Update Revision", RRF_RT_REG_BINARY, nullptr, value, &size) != ERROR_SUCCESS ||
        size != sizeof value) {
        return std::nullopt;
    }
    const unsigned long revision = static_cast<unsigned long>(value[4]) |
                                   static_cast<unsigned long>(value[5]) << 8 |
                                   static_cast<unsigned long>(value[6]) << 16 |
                                   static_cast<unsigned long>(value[7]) << 24;
    if (revision == 0) return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", revision);
    return text;
}

void catch_interrupt(volatile std::sig_atomic_t* flag) {
    interrupt_flag = flag;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// No fork here: the work runs in this process, as the README says of a
// user's rows on Windows.
Apart run_apart(const std::function<std::string(const std::function<void(const std::string&)>& say)>& work,
                const std::function<void(const std::string&)>& heard,
                const std::function<bool()>&) {
    Apart apart;
    apart.result = work(heard);
    return apart;
}

void set_last_words(const std::string&) {}

std::string signal_name(int signal) { return "signal " + std::to_string(signal); }

}  // namespace platform
