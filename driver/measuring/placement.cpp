#include "placement.h"

#include <algorithm>

#include "driver/platform/platform.h"

Placement place_measuring_thread(std::optional<unsigned> cpu) {
    Placement p;
    const std::vector<unsigned> allowed = platform::allowed_processors();
    p.cpu = cpu.value_or(allowed.empty() ? 0 : allowed.front());
    p.pinned = platform::pin_to_processor(p.cpu);
    if (!p.pinned) {
        p.warnings.push_back("cannot pin to processor " + std::to_string(p.cpu) +
                             "; the counter readings may come from several processors");
    }
    if (platform::priority_is_normal()) {
        p.priority_raised = platform::raise_priority();
        if (!p.priority_raised) {
            p.warnings.push_back("cannot raise the priority; other work may disturb the run");
        }
    }
    return p;
}

bool processor_allowed(unsigned cpu) {
    const std::vector<unsigned> allowed = platform::allowed_processors();
    return std::find(allowed.begin(), allowed.end(), cpu) != allowed.end();
}

std::optional<std::string> processor_refused(unsigned cpu) {
    if (processor_allowed(cpu)) return std::nullopt;
    const std::vector<unsigned> allowed = platform::allowed_processors();
    return "--cpu " + std::to_string(cpu) + ": this process may run only on processor" +
           (allowed.size() == 1 ? " " : "s ") + processor_list(allowed);
}

std::string processor_list(const std::vector<unsigned>& cpus) {
    std::string text;
    for (std::size_t i = 0; i < cpus.size();) {
        std::size_t j = i;
        while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
        if (!text.empty()) text += ',';
        text += std::to_string(cpus[i]);
        if (j > i) text += '-' + std::to_string(cpus[j]);
        i = j + 1;
    }
    return text;
}
