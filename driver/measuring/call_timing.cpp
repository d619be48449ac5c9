#include "call_timing.h"

#include <algorithm>
#include <iterator>

#include "array_timing.h"
#include "bsr/lane_widths.h"
#include "kernel_types.h"

namespace {

// The largest array: 4096 elements of 64 bits.
constexpr std::size_t largest_bytes = 4096 * 8;

struct alignas(4096) Arrays {
    unsigned char bytes[largest_bytes];
};

const Arrays& call_inputs_of(unsigned lane_bits) {
    constexpr std::size_t widths = std::size(lane_widths);
    static Arrays arrays[widths];
    static bool filled[widths] = {};
    const unsigned which = lane_width_index(lane_bits);
    if (!filled[which]) {
        fill_batch_inputs(lane_bits, arrays[which].bytes, largest_bytes);
        filled[which] = true;
    }
    return arrays[which];
}

}  // namespace

std::uint32_t run_calls(const Row& row, std::size_t elements) {
    // The results a cache line below the inputs' place in their page, as
    // array_timing.cpp places them, for the same reason (4K aliasing).
    static struct alignas(4096) {
        unsigned char bytes[largest_bytes + 4096];
    } results;
    unsigned char* out = results.bytes + 4096 - 64;
    const Arrays& in = call_inputs_of(row.lane_bits);
    const std::size_t registers = elements * row.lane_bits / (32 * std::size_t{row.width});
    const std::size_t lanes = std::size_t{steps_per_call} * row.lanes;
    const std::size_t calls = std::max<std::size_t>(1, lanes / elements);
    for (std::size_t call = 0; call < calls; ++call) row.array(in.bytes, out, registers);
    return static_cast<std::uint32_t>(calls);
}
