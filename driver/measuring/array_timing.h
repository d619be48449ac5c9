// The batch over an array in memory: a row's array kernel run on an input
// array and writing an output array, both 4 KiB and aligned, so that both
// stay in the L1 data cache. What it costs beyond the step in registers:
// a load and a store per register, the loop, and the call per batch; not
// cache misses, page faults or the bandwidth of any level beyond L1.
#ifndef BSR_LATENCY_DRIVER_MEASURING_ARRAY_TIMING_H
#define BSR_LATENCY_DRIVER_MEASURING_ARRAY_TIMING_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "bsr/lane_widths.h"

#include "driver/registry/run_table.h"

inline constexpr std::size_t array_batch_bytes = 4096;

// The registers' worth of lanes one batch holds for the row.
std::size_t array_batch_registers(const Row& row);

// Lanes of the width with their highest set bit spread over every bit,
// the same in every run: a value whose cost depends on its input (none of
// the rows' does, as far as is known) meets all kinds.
void fill_batch_inputs(unsigned lane_bits, unsigned char* bytes, std::size_t size);

// `size` bytes of such inputs for lanes of `lane_bits`, page-aligned and
// filled at the first call for each width (one block of each size per
// width for the whole process).
template <std::size_t size>
const unsigned char* inputs_of_width(unsigned lane_bits) {
    struct alignas(4096) Block {
        unsigned char bytes[size];
    };
    static Block blocks[std::size(lane_widths)];
    static bool filled[std::size(lane_widths)] = {};
    const unsigned which = lane_width_index(lane_bits);
    if (!filled[which]) {
        fill_batch_inputs(lane_bits, blocks[which].bytes, size);
        filled[which] = true;
    }
    return blocks[which].bytes;
}

// Runs the row's array kernel over the batch as many times as it takes to
// do about as many steps as a latency kernel's call; returns the registers
// it did, the steps a timing divides by. The input array holds values of
// the row's lane width with every highest set bit, and 0.
std::uint32_t run_array_batches(const Row& row);

// An array that the batch reads or writes, and its size.
struct ArrayBuffer {
    const void* data;
    std::size_t bytes;
};

// The arrays of the row's batch: its inputs and the results' place.
std::vector<ArrayBuffer> array_buffers(const Row& row);

#endif
