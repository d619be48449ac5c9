// The record that a companion tool writes as JSON: what ran, where, when
// and how, before its rows. Read and written with nlohmann::json.
//
//   {"schema": 1, "tool": {"name", "version"},
//    "machine": {"vendor", "brand", "family", "model", "stepping",
//                "microcode", "hypervisor", "logical_processors", "os",
//                "compiler"},
//    "run": {...}, "rows": [...]}
#ifndef BSR_LATENCY_DRIVER_RECORD_H
#define BSR_LATENCY_DRIVER_RECORD_H

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "machine.h"

inline constexpr int record_schema = 1;

// schema, tool and machine; the tool adds "run" and "rows".
nlohmann::ordered_json record_head(const std::string& tool_name, const Machine& machine);

// "2026-12-13T20:30:44Z"
std::string utc_timestamp(std::time_t time);

// The machine in two lines for a table's foot.
std::string describe_for_table(const std::string& tool_name, const Machine& machine);

#endif
