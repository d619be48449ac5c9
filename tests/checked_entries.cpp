#include "checked_entries.h"

#include <array>
#include <cstdint>

#include "driver/registry/run_table.h"
#include "kernels/checker.h"

namespace {

// The argument registers of the convention, in order.
std::array<Gpr, 4> argument_registers(bool windows) {
    if (windows) return {rcx, rdx, r8, r9};
    return {rdi, rsi, rdx, rcx};
}

std::uintptr_t address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Enough room for a few registers of every width, the most chains of an
// array kernel and then some: its tail runs too.
struct alignas(64) Buffers {
    std::uint32_t x[16], t[16];
    std::uint64_t equal[16];  // a lane's count of 32 or 64 bits
    std::uint32_t inputs[16 * 40], results[16 * 40];
};

}  // namespace

std::vector<EntryReport> check_entries(bool windows, Recorded recorded, const CpuFeatures& features) {
    std::vector<EntryReport> reports;
    static Buffers buffers;
    const auto args = argument_registers(windows);
    const auto call = [&](const std::string& routine, const void* entry,
                          std::array<std::uint64_t, 4> values, std::optional<std::uint64_t> returns) {
        MachineState before = pattern_seed();
        for (std::size_t i = 0; i < args.size(); ++i) before.gpr[args[i]] = values[i];
        const MachineState after = call_checked(entry, before, recorded);
        reports.push_back({routine, contract_violations(before, after,
                                                        convention_contract(windows, returns), recorded)});
    };

    std::vector<const Row*> rows;
    for (const Row& row : every_row()) {
        if (row.origin == MethodOrigin::hand_written) rows.push_back(&row);
    }
    for (const Row& canary : canary_rows()) {
        if (!canary.compiled) rows.push_back(&canary);
    }
    for (const Row* row : rows) {
        if (!can_run_row(*row, features)) continue;
        const std::string name = row->name;
        call("step_once_" + name, reinterpret_cast<const void*>(row->step_once),
             {address(buffers.x), address(buffers.t), 0, 0}, std::nullopt);
        if (!row->whole_scan()) continue;
        if (row->scanner() != nullptr) {
            call("scan_" + name, row->scanner(), {1U << 20, 3, 20, address(buffers.equal)}, std::nullopt);
        }
        for (std::uint32_t i = 0; i < std::size(buffers.inputs); ++i) buffers.inputs[i] = i + 1;
        const std::uint64_t registers = std::size(buffers.inputs) / row->width;
        call(name + "_array", reinterpret_cast<const void*>(row->array),
             {address(buffers.inputs), address(buffers.results), registers, 0}, std::nullopt);
    }
    struct Routines {
        const char* width;
        Features needs;
        const void *fill, *count, *first;
    };
    const Routines widths[] = {
        {"128", feature::sse2, reinterpret_cast<const void*>(fill_consecutive_32_128),
         reinterpret_cast<const void*>(count_unequal_32_128), reinterpret_cast<const void*>(first_unequal_32_128)},
        {"256", feature::avx2, reinterpret_cast<const void*>(fill_consecutive_32_256),
         reinterpret_cast<const void*>(count_unequal_32_256), reinterpret_cast<const void*>(first_unequal_32_256)},
        {"512", feature::avx512f, reinterpret_cast<const void*>(fill_consecutive_32_512),
         reinterpret_cast<const void*>(count_unequal_32_512), reinterpret_cast<const void*>(first_unequal_32_512)},
    };
    for (const Routines& r : widths) {
        if (!can_run(features, r.needs)) continue;
        const std::string width = r.width;
        call("fill_consecutive_32_" + width, r.fill, {address(buffers.inputs), 39, 5, 0}, std::nullopt);
        call("count_unequal_32_" + width, r.count, {address(buffers.inputs), 39, 9, 0}, 38);
        call("first_unequal_32_" + width, r.first, {address(buffers.inputs), 39, 5, 0}, 1);
    }
    // 64-bit results: inputs[i] = i + 1 read in pairs, 19 of them (a
    // tail of one); only the first, 0x0000000200000001, is the expected value.
    for (std::uint32_t i = 0; i < std::size(buffers.inputs); ++i) buffers.inputs[i] = i + 1;
    call("count_unequal_64_128", reinterpret_cast<const void*>(count_unequal_64_128),
         {address(buffers.inputs), 19, 0x0000000200000001ULL, 0}, 18);
    call("first_unequal_64_128", reinterpret_cast<const void*>(first_unequal_64_128),
         {address(buffers.inputs), 19, 0x0000000200000001ULL, 0}, 1);
    return reports;
}
