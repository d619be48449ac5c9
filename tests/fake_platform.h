// A platform layer for tests: no waiting, scripted counter readings and
// answers, and a log of every call in order.
#ifndef BSR_LATENCY_TESTS_FAKE_PLATFORM_H
#define BSR_LATENCY_TESTS_FAKE_PLATFORM_H

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fake_platform {

struct State {
    std::vector<std::string> log;        // "raise_priority", "wait 1000", "read", "pin 1", ...
    std::deque<std::uint64_t> readings;  // counter values to hand out, in order
    // Once the readings are used up: a counter that runs as the test
    // advances it (fake kernels do), where the test sets it going.
    bool counter_running = false;
    std::uint64_t counter = 0;
    std::function<void()> on_wait;       // runs at every wait, after it is logged

    std::vector<unsigned> allowed{0, 1, 2, 3};  // the process's affinity set
    bool pin_refused = false;
    bool priority_normal = true;  // nice 0 / the normal priority class
    bool raise_refused = false;
    unsigned current_cpu = 0;
    std::optional<std::string> microcode;
    std::optional<std::string> cache_directory;  // none unless a test gives one
    std::string os = "Linux 6.1.0-28-amd64";
};

// Fresh state for one test.
State& reset(std::deque<std::uint64_t> readings = {});
State& state();

}  // namespace fake_platform

#endif
