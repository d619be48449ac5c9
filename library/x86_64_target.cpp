// The library's code on x86-64: the levels of levels.def's vectors, the
// highest one the processor lists and its operating system saves the
// registers of, and each lane width's line of the table there
// (dispatch_scans.cpp).
#include "dispatch_choice.h"
#include "dispatch_target.h"

namespace bsr::dispatch_detail {

std::size_t highest_level(const cpu::Processor& processor) {
    const cpu::CpuFeatures features = cpu::detect_cpu_features(processor);
    std::size_t highest = 0;
    const std::span<const Level> levels = dispatch_levels();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (cpu::can_run(features, levels[i].features)) highest = i;
    }
    return highest;
}

const TableEntry& entry_for(unsigned lane_bits, std::size_t level) {
    const TableEntry* best = nullptr;
    for (const TableEntry& entry : dispatch_table()) {
        if (entry.lane_bits == lane_bits && entry.level <= level && (best == nullptr || entry.level > best->level)) {
            best = &entry;
        }
    }
    return *best;  // the library does not build without an x86-64 line of each width
}

std::size_t level_count() { return dispatch_levels().size(); }
const char* level_name(std::size_t level) { return dispatch_levels()[level].name; }
const char* level_aliases(std::size_t level) { return dispatch_levels()[level].aliases; }

std::size_t machine_level() { return highest_level(cpu::this_processor()); }

Method method_at(unsigned lane_bits, std::size_t level) {
    const TableEntry& entry = entry_for(lane_bits, level);
    return {entry.row, entry.scan};
}

}  // namespace bsr::dispatch_detail
