#include "call_timing.h"

#include <algorithm>
#include <iterator>

#include "array_timing.h"
#include "bsr/lane_widths.h"
#include "kernels/kernel_types.h"

namespace {

// The largest array: 4096 elements of 64 bits.
constexpr std::size_t largest_bytes = 4096 * 8;

}  // namespace

std::uint32_t run_calls(const Row& row, std::size_t elements) {
    // The results a cache line below the inputs' place in their page, as
    // array_timing.cpp places them, for the same reason (4K aliasing).
    static struct alignas(4096) {
        unsigned char bytes[largest_bytes + 4096];
    } results;
    unsigned char* out = results.bytes + 4096 - 64;
    const unsigned char* in = inputs_of_width<largest_bytes>(row.lane_bits);
    const std::size_t registers = elements * row.lane_bits / (32 * std::size_t{row.width});
    const std::size_t lanes = std::size_t{steps_per_call} * row.lanes;
    const std::size_t calls = std::max<std::size_t>(1, lanes / elements);
    for (std::size_t call = 0; call < calls; ++call) row.array(in, out, registers);
    return static_cast<std::uint32_t>(calls);
}
