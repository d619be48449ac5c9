// The tests that time kernels through a tool, or check every input, hold
// CTest's "timing" lock (tests/CMakeLists.txt), so that none of them runs
// beside another: a timing beside a check that keeps both processors busy
// reads a busy machine, and its figures, not the code, fail the test.
// CTest tells every test it runs whether it holds the lock
// (BSR_TEST_TIMING_LOCK: "held" or "none"); a child run that timed or
// checked every input from a test that does not hold it fails that test,
// so that a new test cannot forget it.
#ifndef BSR_LATENCY_TESTS_TIMING_LOCK_H
#define BSR_LATENCY_TESTS_TIMING_LOCK_H

#include <string>
#include <vector>

// What a run of `argv` that exited with `exit_status` did that needs the
// lock ("times kernels", "checks every input"); empty where nothing: a
// report of records, a list, a refusal of its arguments. The program may
// come after an emulator (qemu, wine).
std::string needs_timing_lock(const std::vector<std::string>& argv, int exit_status);

// Under CTest, fails the running test where such a run came from a test
// that does not hold the lock.
void expect_timing_lock_held(const std::vector<std::string>& argv, int exit_status);

#endif
