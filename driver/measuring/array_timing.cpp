#include "array_timing.h"

#include <cstring>
#include <iterator>

#include "bsr/lane_widths.h"

#include "kernels/kernel_types.h"
#include "split_mix.h"

namespace {

// The results start a cache line below the inputs' place in their page. A
// load whose address agrees in its low 12 bits with an older store still
// under way waits for it (4K aliasing, on most x86 cores); arrays at the
// same place in their pages could meet that at every register. Here a load
// agrees only with the store of the register 63 lines before it (4 KiB
// less one line), long retired.
unsigned char* results_place() {
    static struct alignas(4096) {
        unsigned char bytes[2 * array_batch_bytes];
    } results;
    return results.bytes + array_batch_bytes - 64;
}

}  // namespace

void fill_batch_inputs(unsigned lane_bits, unsigned char* bytes, std::size_t size) {
    std::uint64_t state = lane_bits;
    const std::size_t lane_bytes = lane_bits / 8;
    for (std::size_t at = 0; at < size; at += lane_bytes) {
        const std::uint64_t value = split_mix(state) >> (split_mix(state) % 64);
        std::memcpy(bytes + at, &value, lane_bytes);
    }
}

std::size_t array_batch_registers(const Row& row) { return array_batch_bytes / (4 * std::size_t{row.width}); }

std::uint32_t run_array_batches(const Row& row) {
    unsigned char* out = results_place();
    const unsigned char* in = inputs_of_width<array_batch_bytes>(row.lane_bits);
    const std::size_t registers = array_batch_registers(row);
    const std::size_t passes = (steps_per_call + registers - 1) / registers;
    for (std::size_t pass = 0; pass < passes; ++pass) row.array(in, out, registers);
    return static_cast<std::uint32_t>(passes * registers);
}

std::vector<ArrayBuffer> array_buffers(const Row& row) {
    return {{inputs_of_width<array_batch_bytes>(row.lane_bits), array_batch_bytes}, {results_place(), array_batch_bytes}};
}
