#include "watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// How long a tool has to end on its own after Ctrl-C: the round, chunk or
// step under way, and the report.
constexpr auto grace = std::chrono::milliseconds(900);

}  // namespace

void watch_for_hung_interrupt(const char* tool, volatile std::sig_atomic_t* flag) {
    std::thread([tool, flag] {
        while (*flag == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(grace);
        std::fprintf(stderr, "%s: interrupted: a step did not return; nothing reported\n", tool);
        std::fflush(stderr);
        std::_Exit(130);
    }).detach();
}
