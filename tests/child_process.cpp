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

ChildResult run_child(const ChildSpec& spec) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fwrite(spec.stdin_text.data(), 1, spec.stdin_text.size(), in);
    std::fflush(in);
    std::rewind(in);

    int terminal = -1, terminal_side = -1;
    if (spec.stderr_on_terminal) openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr);
    int pipe_ends[2] = {-1, -1};
    if (spec.output == Output::gone_reader && pipe(pipe_ends) == 0) close(pipe_ends[0]);

    std::vector<char*> argv = c_strings(spec.argv);
    std::vector<char*> env = c_strings(spec.env);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(in), STDIN_FILENO);
        dup2(spec.stderr_on_terminal ? terminal_side : fileno(err), STDERR_FILENO);
        switch (spec.output) {
            case Output::captured: dup2(fileno(out), STDOUT_FILENO); break;
            case Output::closed: close(STDOUT_FILENO); break;
            case Output::full_device: {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, STDOUT_FILENO);
                close(full);
                break;
            }
            case Output::gone_reader: dup2(pipe_ends[1], STDOUT_FILENO); break;
        }
        if (pipe_ends[1] >= 0) close(pipe_ends[1]);
        // The test runner may ignore SIGPIPE; the child must start with the
        // default action, as it would from a shell.
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }
    if (pipe_ends[1] >= 0) close(pipe_ends[1]);
    if (spec.while_running) {
        usleep(static_cast<useconds_t>(spec.after_ms) * 1000);
        spec.while_running(pid);
    }
    ChildResult result;
    int status = 0;
    if (spec.stderr_on_terminal) {
        // Drain the terminal while the child runs: it may fill up.
        close(terminal_side);
        for (bool running = true; running;) {
            running = waitpid(pid, &status, WNOHANG) == 0;
            pollfd ready{terminal, POLLIN, 0};
            char buffer[4096];
            while (poll(&ready, 1, running ? 50 : 0) > 0) {
                const ssize_t n = read(terminal, buffer, sizeof buffer);
                if (n <= 0) break;
                result.err.append(buffer, static_cast<std::size_t>(n));
            }
        }
        close(terminal);
    } else {
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = read_all(out);
    if (!spec.stderr_on_terminal) result.err = read_all(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    expect_timing_lock_held(spec.argv, result.exit_status);
    return result;
}
