// Where and how a companion tool measures: pinned to one processor, at a
// raised priority, unless the user chose otherwise or the system refuses.
// (bsr_latency itself always takes processor 0 and the high priority.)
#ifndef BSR_LATENCY_DRIVER_PLACEMENT_H
#define BSR_LATENCY_DRIVER_PLACEMENT_H

#include <optional>
#include <string>
#include <vector>

struct Placement {
    unsigned cpu = 0;              // the processor the thread was pinned to, or asked for
    bool pinned = false;           // the pinning took
    bool priority_raised = false;  // raised from normal; false where the user chose a nice value
    std::vector<std::string> warnings;  // one line each, for standard error
};

// Pins the calling thread to `cpu`, or without one to the first processor
// of the set the process was started with (0 when unrestricted); raises the
// priority only where it is the normal one. A refusal is a warning.
Placement place_measuring_thread(std::optional<unsigned> cpu);

// Whether the process may run on `cpu`.
bool processor_allowed(unsigned cpu);

// Why --cpu `cpu` cannot be had, or nothing: "--cpu 1: this process may
// run only on processor 0".
std::optional<std::string> processor_refused(unsigned cpu);

// A set of processors as a user writes it: "0-3,6".
std::string processor_list(const std::vector<unsigned>& cpus);

#endif
