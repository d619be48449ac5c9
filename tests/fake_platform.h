// A platform layer for tests: no waiting, scripted counter readings, and a
// log of every call in order.
#ifndef BSR_LATENCY_TESTS_FAKE_PLATFORM_H
#define BSR_LATENCY_TESTS_FAKE_PLATFORM_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fake_platform {

struct State {
    std::vector<std::string> log;           // "raise_priority", "wait 1000", "read", ...
    std::deque<std::uint64_t> readings;     // counter values to hand out, in order
    std::function<void()> on_wait;          // runs at every wait, after it is logged
};

// Fresh state for one test.
State& reset(std::deque<std::uint64_t> readings = {});
State& state();

}  // namespace fake_platform

#endif
