#include "timing_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

std::string program_name(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

bool has(const std::vector<std::string>& args, std::initializer_list<const char*> options) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
        return std::find(options.begin(), options.end(), arg) != options.end();
    });
}

}  // namespace

std::string needs_timing_lock(const std::vector<std::string>& argv, int exit_status) {
    // 2 refuses the arguments before anything runs; a crash or a signal
    // says nothing of what ran.
    if (exit_status != 0 && exit_status != 1 && exit_status != 130) return "";
    const auto tool = std::find_if(argv.begin(), argv.end(), [](const std::string& arg) {
        return program_name(arg).rfind("bsr_", 0) == 0;
    });
    if (tool == argv.end()) return "";
    const std::string name = program_name(*tool);
    const std::vector<std::string> args(tool + 1, argv.end());
    const bool reports = has(args, {"--help", "-h", "--version", "--list"});
    if (name == "bsr_latency") return "times kernels";
    if (name.rfind("bsr_latency_stats", 0) == 0 && !reports && !has(args, {"--compare"})) return "times kernels";
    if (name.rfind("bsr_atlas", 0) == 0 && !reports && !has(args, {"--from", "--fleet"})) return "times kernels";
    if (name.rfind("bsr_exactness", 0) == 0 && !reports && !has(args, {"--compare", "--range"})) {
        return "checks every input";
    }
    return "";
}

void expect_timing_lock_held(const std::vector<std::string>& argv, int exit_status) {
    const char* lock = std::getenv("BSR_TEST_TIMING_LOCK");
    if (lock == nullptr || std::string(lock) != "none") return;
    const std::string what = needs_timing_lock(argv, exit_status);
    if (what.empty()) return;
    std::string command;
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
    ADD_FAILURE() << "this test runs a tool that " << what << " (" << command
                  << ") without the \"timing\" lock: name it among the tests that hold it in tests/CMakeLists.txt";
}
