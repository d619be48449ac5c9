#include "tool_start.h"

#include "driver/platform/machine.h"
#include "driver/platform/output.h"
#include "driver/platform/platform.h"
#include "driver/platform/watchdog.h"
#include "driver/registry/run_table.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

}  // namespace

std::optional<int> before_the_work(const char* tool) {
    platform::keep_running_if_output_fails();
    if (const auto problem = registry_problem()) return refuse(tool, *problem);
    return std::nullopt;
}

std::optional<int> answered_at_once(const char* tool, const Parsed& parsed, bool version, std::string (*help)()) {
    if (!parsed.ok) return usage_error(tool, parsed.error);
    if (parsed.help) return finish(tool, help());
    if (version) return finish(tool, std::string(tool) + " " + tool_version() + "\n");
    return std::nullopt;
}

int finish(const char* tool, const std::string& text) { return write_output(tool, text) ? 0 : exit_failed_output; }

volatile std::sig_atomic_t* catch_interrupts(const char* tool) {
    platform::catch_interrupt(&interrupted);
    watch_for_hung_interrupt(tool, &interrupted);
    return &interrupted;
}
