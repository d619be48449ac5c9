// The linked kernels of this test binary, decoded instruction by instruction.
#include <gtest/gtest.h>

#include <link.h>

#include <cstdint>

#include "kernel_shapes.h"
#include "kernels.h"
#include "run_table.h"

namespace {

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct Segment {
    std::uint64_t start, end;
};

// The loaded segment that holds `address`, so that decoding never reads
// outside mapped memory.
Segment segment_holding(std::uint64_t address) {
    struct Search {
        std::uint64_t address;
        Segment segment;
    } search{address, {address, address}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uint64_t start = info->dlpi_addr + segment.p_vaddr;
                if (s->address >= start && s->address < start + segment.p_memsz) {
                    s->segment = {start, start + segment.p_memsz};
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.segment;
}

// The code segment of this process that holds the kernels, as an image.
CodeImage linked_kernels() {
    CodeImage image{};
    const Segment segment = segment_holding(address_of(chain_start));
    image.address = segment.start;
    image.bytes = reinterpret_cast<const std::uint8_t*>(segment.start);
    image.size = segment.end - segment.start;
    image.symbols = {
        {"chain_start", address_of(chain_start)},
        {"top_bit_index", address_of(top_bit_index)},
        {"f32_exponent_bias", address_of(f32_exponent_bias)},
        {"f64_exponent_bias", address_of(f64_exponent_bias)},
        {"clamp_exponent", address_of(clamp_exponent)},
        {"low_nibble_scan", address_of(low_nibble_scan)},
        {"high_nibble_scan", address_of(high_nibble_scan)},
        {"byte_below_top", address_of(byte_below_top)},
    };
    // Kernels by row name, so the run table's pairing is checked too.
    for (const Row& row : every_row()) {
        if (row.kernel != nullptr) {
            image.symbols[row.name] = address_of(reinterpret_cast<const void*>(row.kernel));
        }
        if (row.throughput != nullptr) {
            image.symbols[std::string(row.name) + "_throughput"] =
                address_of(reinterpret_cast<const void*>(row.throughput));
        }
    }
    return image;
}

// The AVX-512 kernels are decoded, never run, here: this test needs no
// AVX-512 processor.
TEST(KernelStream, EveryHandWrittenKernelIsExactlyItsInstructionStream) {
    const CodeImage image = linked_kernels();
    for (const auto* shapes : {&kernel_shapes(), &modern_kernel_shapes(), &avx512_kernel_shapes(),
                               &throughput_kernel_shapes()}) {
        for (const KernelShape& shape : *shapes) {
            std::uint64_t end = 0;
            for (const std::string& problem : check_kernel(image, shape, &end)) {
                ADD_FAILURE() << problem;
            }
        }
    }
}

TEST(KernelStream, ConstantBlockThenKernelsBackToBackInRunOrder) {
    for (const std::string& problem : check_layout(linked_kernels(), kernel_shapes())) {
        ADD_FAILURE() << problem;
    }
}

}  // namespace
