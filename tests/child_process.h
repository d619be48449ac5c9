// Runs a program as a child process with given arguments, environment and
// standard input, and collects what it wrote and how it ended.
#ifndef BSR_LATENCY_TESTS_CHILD_PROCESS_H
#define BSR_LATENCY_TESTS_CHILD_PROCESS_H

#include <string>
#include <vector>

struct ChildResult {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct ChildSpec {
    std::vector<std::string> argv;  // argv[0] is the program
    std::vector<std::string> env;
    std::string stdin_text;
};

ChildResult run_child(const ChildSpec& spec);

#endif
