#include "child_process.h"

#include "timing_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::string read_all(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The child's standard streams as the parent opens them: files for its
// input and what it writes, and the pseudo-terminal or the pipe without a
// reader where the launch asks for one.
struct Streams {
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    int terminal = -1, terminal_side = -1;  // the parent's end, the child's
    int pipe_write = -1;
};

Streams open_streams(const ChildLaunch& launch) {
    Streams s{.in = std::tmpfile(), .out = std::tmpfile(), .err = std::tmpfile()};
    std::fwrite(launch.stdin_text.data(), 1, launch.stdin_text.size(), s.in);
    std::fflush(s.in);
    std::rewind(s.in);
    if (launch.stderr_on_terminal) openpty(&s.terminal, &s.terminal_side, nullptr, nullptr, nullptr);
    int pipe_ends[2] = {-1, -1};
    if (launch.output == Output::gone_reader && pipe(pipe_ends) == 0) close(pipe_ends[0]);
    s.pipe_write = pipe_ends[1];
    return s;
}

// In the forked child: the streams in place of 0, 1 and 2, then the
// program.
[[noreturn]] void become_program(const ChildLaunch& launch, const Streams& s, char* const* argv, char* const* env) {
    dup2(fileno(s.in), STDIN_FILENO);
    dup2(launch.stderr_on_terminal ? s.terminal_side : fileno(s.err), STDERR_FILENO);
    switch (launch.output) {
        case Output::captured: dup2(fileno(s.out), STDOUT_FILENO); break;
        case Output::closed: close(STDOUT_FILENO); break;
        case Output::full_device: {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, STDOUT_FILENO);
            close(full);
            break;
        }
        case Output::gone_reader: dup2(s.pipe_write, STDOUT_FILENO); break;
    }
    if (s.pipe_write >= 0) close(s.pipe_write);
    // The test runner may ignore SIGPIPE; the child must start with the
    // default action, as it would from a shell.
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv, env);
    _exit(127);
}

// Waits for the child, draining the terminal while it runs (it may fill
// up) into `err`; its status.
int wait_reading_terminal(pid_t pid, const Streams& s, std::string* err) {
    int status = 0;
    close(s.terminal_side);
    for (bool running = true; running;) {
        running = waitpid(pid, &status, WNOHANG) == 0;
        pollfd ready{s.terminal, POLLIN, 0};
        char buffer[4096];
        while (poll(&ready, 1, running ? 50 : 0) > 0) {
            const ssize_t n = read(s.terminal, buffer, sizeof buffer);
            if (n <= 0) break;
            err->append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(s.terminal);
    return status;
}

}  // namespace

const char* output_name(Output output) {
    switch (output) {
        case Output::captured: return "Captured";
        case Output::closed: return "Closed";
        case Output::full_device: return "DevFull";
        case Output::gone_reader: return "PipeWithoutReader";
    }
    return "";
}

ChildResult run_child(const ChildLaunch& launch) {
    const Streams streams = open_streams(launch);
    std::vector<char*> argv = c_strings(launch.argv);
    std::vector<char*> env = c_strings(launch.env);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) become_program(launch, streams, argv.data(), env.data());
    if (streams.pipe_write >= 0) close(streams.pipe_write);
    if (launch.while_running) {
        usleep(static_cast<useconds_t>(launch.after_ms) * 1000);
        launch.while_running(pid);
    }
    ChildResult result;
    int status = 0;
    if (launch.stderr_on_terminal) {
        status = wait_reading_terminal(pid, streams, &result.err);
    } else {
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = read_all(streams.out);
    if (!launch.stderr_on_terminal) result.err = read_all(streams.err);
    std::fclose(streams.in);
    std::fclose(streams.out);
    std::fclose(streams.err);
    expect_timing_lock_held(launch.argv, result.exit_status);
    return result;
}
