#include "fake_platform.h"

#include "platform.h"

namespace fake_platform {

State& state() {
    static State s;
    return s;
}

State& reset(std::deque<std::uint64_t> readings) {
    state() = State{};
    state().readings = std::move(readings);
    return state();
}

}  // namespace fake_platform

namespace platform {

void keep_running_if_output_fails() {
    fake_platform::state().log.push_back("keep_running_if_output_fails");
}

void raise_priority() { fake_platform::state().log.push_back("raise_priority"); }

void pin_to_first_processor() { fake_platform::state().log.push_back("pin_to_first_processor"); }

void wait_milliseconds(std::uint32_t milliseconds) {
    auto& s = fake_platform::state();
    s.log.push_back("wait " + std::to_string(milliseconds));
    if (s.on_wait) s.on_wait();
}

bool stderr_is_terminal() { return false; }

std::uint64_t read_time_stamp_counter() {
    auto& s = fake_platform::state();
    s.log.push_back("read");
    if (s.readings.empty()) return 0;
    const std::uint64_t value = s.readings.front();
    s.readings.pop_front();
    return value;
}

}  // namespace platform
