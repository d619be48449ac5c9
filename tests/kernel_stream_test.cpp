// The linked kernels of this test binary, decoded instruction by instruction.
#include <gtest/gtest.h>

#include <link.h>

#include <cstdint>

#include "kernel_shapes.h"
#include "kernels.h"
#include "run_table.h"

namespace {

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// End of the loaded segment that holds `address`, so that decoding never
// reads past mapped memory.
std::uint64_t end_of_segment_holding(std::uint64_t address) {
    struct Search {
        std::uint64_t address;
        std::uint64_t end;
    } search{address, address};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uint64_t start = info->dlpi_addr + segment.p_vaddr;
                if (s->address >= start && s->address < start + segment.p_memsz) {
                    s->end = start + segment.p_memsz;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.end;
}

// The code of this process from the constant block on, as an image.
CodeImage linked_kernels() {
    CodeImage image{};
    image.address = address_of(chain_start);
    image.bytes = reinterpret_cast<const std::uint8_t*>(chain_start);
    image.symbols = {
        {"chain_start", address_of(chain_start)},
        {"top_bit_index", address_of(top_bit_index)},
        {"f32_exponent_bias", address_of(f32_exponent_bias)},
        {"f64_exponent_bias", address_of(f64_exponent_bias)},
    };
    // Kernels by row name, so the run table's pairing is checked too.
    for (const Row& row : run_table()) {
        image.symbols[row.name] = address_of(reinterpret_cast<const void*>(row.kernel));
    }
    image.size = end_of_segment_holding(image.address) - image.address;
    return image;
}

TEST(KernelStream, EveryKernelIsExactlyItsInstructionStream) {
    const CodeImage image = linked_kernels();
    for (const KernelShape& shape : kernel_shapes()) {
        std::uint64_t end = 0;
        for (const std::string& problem : check_kernel(image, shape, &end)) {
            ADD_FAILURE() << problem;
        }
    }
}

TEST(KernelStream, ConstantBlockThenKernelsBackToBackInRunOrder) {
    for (const std::string& problem : check_layout(linked_kernels(), kernel_shapes())) {
        ADD_FAILURE() << problem;
    }
}

}  // namespace
