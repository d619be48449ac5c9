// Runs a program as a child process with given arguments, environment and
// standard input, and collects what it wrote and how it ended.
#ifndef BSR_LATENCY_TESTS_CHILD_PROCESS_H
#define BSR_LATENCY_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Where the child's standard output goes.
enum class Output {
    captured,     // a file, read back into ChildResult::out
    closed,       // no descriptor 1 at all
    full_device,  // /dev/full: every write fails with ENOSPC
    gone_reader,  // a pipe whose read end is closed before the child starts
};

// "Captured", "Closed", "DevFull", "PipeWithoutReader": test names.
const char* output_name(Output output);

struct ChildLaunch {
    std::vector<std::string> argv;  // argv[0] is the program
    std::vector<std::string> env;
    std::string stdin_text;
    Output output = Output::captured;
    bool stderr_on_terminal = false;  // a pseudo-terminal instead of a file
    // Called once, `after_ms` after the start, while the child runs.
    std::function<void(pid_t child)> while_running = {};
    int after_ms = 0;
};

ChildResult run_child(const ChildLaunch& launch);

#endif
