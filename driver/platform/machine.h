// Where figures were measured: the processor as CPUID names it, and the
// system and build around it. Every record that a tool writes carries it.
#ifndef BSR_LATENCY_DRIVER_MACHINE_H
#define BSR_LATENCY_DRIVER_MACHINE_H

#include <optional>
#include <string>

#include "cpu.h"

struct Machine {
    std::string vendor;  // "GenuineIntel", "AuthenticAMD"
    std::string brand;   // the brand string, trimmed
    std::string microarchitecture = "unknown";  // "Zen 5", "Golden Cove" (microarchitecture.h)
    unsigned family = 0, model = 0, stepping = 0;  // display values
    std::optional<std::string> microcode;
    bool hypervisor = false;  // CPUID.1:ECX bit 31: running in a virtual machine
    unsigned logical_processors = 0;  // those this process may use
    std::string os;
    std::string compiler;  // what built this tool
    Features runs = 0;     // the extensions that this processor and system run
};

// CPUID from `processor`, the rest from the platform layer.
Machine describe_machine(const Processor& processor = this_processor());

// The tools' version, set once in the build (project(... VERSION ...)).
const char* tool_version();

#endif
