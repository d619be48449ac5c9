#include "this_image.h"

#include <link.h>

#include "driver/registry/run_table.h"
#include "kernels/kernels.h"

namespace {

std::uint64_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

template <typename F>
std::uint64_t address_of_function(F* f) {
    return address_of(reinterpret_cast<const void*>(f));
}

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

CodeImage build() {
    CodeImage image{};
    const Segment segment = segment_holding(address_of(chain_start));
    image.address = segment.start;
    image.bytes = reinterpret_cast<const std::uint8_t*>(segment.start);
    image.size = segment.end - segment.start;
    image.symbols["chain_start"] = address_of(chain_start);
#define CONSTANT(name, ...) image.symbols[#name] = address_of(name);
#define ROW(...)
#include "kernels/rows.def"
#undef ROW
#undef CONSTANT
    // Entries by row name, so the table's pairing is checked too.
    for (const Row& row : every_row()) {
        if (row.origin != MethodOrigin::hand_written) continue;
        const std::string name = row.name;
        image.symbols[name] = address_of_function(row.kernel);
        image.symbols[name + "_throughput"] = address_of_function(row.throughput);
        image.symbols["step_once_" + name] = address_of_function(row.step_once);
        if (row.scanner() != nullptr) image.symbols["scan_" + name] = address_of(row.scanner());
        if (row.array != nullptr) image.symbols[name + "_array"] = address_of_function(row.array);
    }
    return image;
}

}  // namespace

const CodeImage& this_image() {
    static const CodeImage image = build();
    return image;
}
