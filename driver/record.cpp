#include "record.h"

nlohmann::ordered_json record_head(const std::string& tool_name, const Machine& m) {
    nlohmann::ordered_json record;
    record["schema"] = record_schema;
    record["tool"] = {{"name", tool_name}, {"version", tool_version()}};
    nlohmann::ordered_json machine;
    machine["vendor"] = m.vendor;
    machine["brand"] = m.brand;
    machine["family"] = m.family;
    machine["model"] = m.model;
    machine["stepping"] = m.stepping;
    machine["microcode"] = m.microcode ? nlohmann::ordered_json(*m.microcode) : nullptr;
    machine["hypervisor"] = m.hypervisor;
    machine["logical_processors"] = m.logical_processors;
    machine["os"] = m.os;
    machine["compiler"] = m.compiler;
    record["machine"] = machine;
    return record;
}

std::string utc_timestamp(std::time_t time) {
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &time);
#else
    gmtime_r(&time, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string describe_for_table(const std::string& tool_name, const Machine& m) {
    std::string text = "machine: " + (m.brand.empty() ? m.vendor : m.brand) + " (" + m.vendor +
                       ", family " + std::to_string(m.family) + ", model " +
                       std::to_string(m.model) + ", stepping " + std::to_string(m.stepping) +
                       ", microcode " + m.microcode.value_or("unknown") + ")" +
                       (m.hypervisor ? " in a virtual machine" : "") + ", " +
                       std::to_string(m.logical_processors) + " logical processors\n";
    text += "system:  " + m.os + "; " + tool_name + " " + tool_version() + ", built with " +
            m.compiler + "\n";
    return text;
}
