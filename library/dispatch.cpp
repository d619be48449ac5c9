// bsr::highest_bits: at the first call of each lane width, the method of
// the highest level this processor and its operating system run, kept in
// a pointer that later calls go through.
#include <bsr/dispatch.h>

#include <atomic>
#include <cstring>

#include "dispatch_choice.h"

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

}  // namespace bsr::dispatch_detail

namespace bsr {
namespace {

using dispatch_detail::Scan;
using dispatch_detail::TableEntry;

constexpr unsigned widths[] = {8, 16, 32, 64};

// The entry of each width for this machine, decided once, by the first
// call of any width; C++ makes the first caller decide and the others wait.
const TableEntry* const* chosen() {
    static const struct Chosen {
        const TableEntry* entries[4];
        Chosen() {
            const std::size_t level = dispatch_detail::highest_level(cpu::this_processor());
            for (std::size_t i = 0; i < 4; ++i) entries[i] = &dispatch_detail::entry_for(widths[i], level);
        }
    } chosen;
    return chosen.entries;
}

template <std::size_t width>
void first_call(const void* in, void* out, std::size_t n);

// Each width's scan: first_call until the first call replaces it. Threads
// that race there store the same pointer.
std::atomic<Scan> scans[4] = {first_call<0>, first_call<1>, first_call<2>, first_call<3>};

template <std::size_t width>
void first_call(const void* in, void* out, std::size_t n) {
    const Scan scan = chosen()[width]->scan;
    scans[width].store(scan, std::memory_order_relaxed);
    scan(in, out, n);
}

}  // namespace

void highest_bits(const std::uint8_t* in, std::int8_t* out, std::size_t n) {
    scans[0].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint16_t* in, std::int16_t* out, std::size_t n) {
    scans[1].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint32_t* in, std::int32_t* out, std::size_t n) {
    scans[2].load(std::memory_order_relaxed)(in, out, n);
}
void highest_bits(const std::uint64_t* in, std::int64_t* out, std::size_t n) {
    scans[3].load(std::memory_order_relaxed)(in, out, n);
}

const char* dispatched_method(unsigned lane_bits) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (widths[i] == lane_bits) return chosen()[i]->row;
    }
    return nullptr;
}

}  // namespace bsr
