// The core's microarchitecture, from what CPUID says: "Zen 5", "Golden
// Cove", "Skylake-X", or "unknown". Figures of one microarchitecture are
// alike on every processor of it, whatever its brand string; the records
// name it, so that machines of one kind group together.
#ifndef BSR_LATENCY_DRIVER_PLATFORM_MICROARCHITECTURE_H
#define BSR_LATENCY_DRIVER_PLATFORM_MICROARCHITECTURE_H

#include <string>

#include "cpu.h"

inline constexpr char unknown_microarchitecture[] = "unknown";

// By vendor, display family, model and stepping; where the features
// contradict the model (a hypervisor may pass on another model than the
// core's: an Intel server core with AMX reported as model 167, a desktop
// core that has none), by the features that only one generation has.
std::string microarchitecture_of(const Processor& processor);

#endif
