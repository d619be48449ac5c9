// The Linux platform layer against the kernel's own view of the process.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "driver/platform/platform.h"

namespace {

TEST(LinuxPlatform, WaitLastsItsTimeThroughAnInterruptingSignal) {
    // A handler without SA_RESTART makes the sleep return early with EINTR.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    timer.it_interval.tv_usec = 50000;
    setitimer(ITIMER_REAL, &timer, nullptr);

    const auto start = std::chrono::steady_clock::now();
    platform::wait_milliseconds(300);
    const auto waited = std::chrono::steady_clock::now() - start;

    timer = {};
    setitimer(ITIMER_REAL, &timer, nullptr);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST(LinuxPlatform, PinsTheThreadToProcessorZero) {
    platform::pin_to_first_processor();
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(CPU_COUNT(&allowed), 1);
    EXPECT_TRUE(CPU_ISSET(0, &allowed));
    EXPECT_EQ(sched_getcpu(), 0);
}

// The timing pins its thread; the checks after it (bsr_atlas's of its
// picks in every lane) still count every processor the process may use,
// and unpin() gives the thread, and the threads it starts, all of them.
TEST(LinuxPlatform, APinnedThreadStillSeesAndGetsBackEveryProcessor) {
    const std::vector<unsigned> allowed = platform::allowed_processors();
    if (allowed.size() < 2) GTEST_SKIP() << "one processor: nothing to get back";
    ASSERT_TRUE(platform::pin_to_processor(allowed.front()));
    EXPECT_EQ(platform::allowed_processors(), allowed);
    platform::unpin();
    cpu_set_t now;
    ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
    EXPECT_EQ(static_cast<unsigned>(CPU_COUNT(&now)), allowed.size());
}

TEST(LinuxPlatform, RaisesPriorityWhereAllowedAndCarriesOnWhereNot) {
    platform::raise_priority();
    errno = 0;
    const int nice_value = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    if (geteuid() == 0) {
        EXPECT_EQ(nice_value, -14);
    } else {
        EXPECT_GE(nice_value, 0);  // refused quietly; the run goes on
    }
}

// The check cache's lock: another thread or process that asks for it
// waits until its holder lets go, and has it then.
TEST(LinuxPlatform, AFileLockExcludesOtherThreadsAndProcessesUntilReleased) {
    const std::string path = testing::TempDir() + "platform_file.lock";
    std::filesystem::remove(path);
    auto held = std::make_unique<platform::FileLock>(path);
    ASSERT_TRUE(held->held());
    bool thread_has_it = false;
    std::thread other([&] {
        const platform::FileLock lock(path);
        thread_has_it = lock.held();
    });
    const pid_t child = fork();
    if (child == 0) {
        const platform::FileLock lock(path);
        _exit(lock.held() ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the process took the lock while it was held";
    EXPECT_FALSE(thread_has_it) << "the thread took the lock while it was held";
    held.reset();
    other.join();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(thread_has_it);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LinuxPlatform, CounterMovesForward) {
    const std::uint64_t first = platform::read_time_stamp_counter();
    platform::wait_milliseconds(1);
    EXPECT_GT(platform::read_time_stamp_counter(), first);
}

}  // namespace
