#include "checked_entries.h"

#include <array>
#include <cstdint>

#include "driver/registry/run_table.h"
#include "kernels/checker.h"
#include "registry_rows.h"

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

// Each routine called through the checked call, its arguments where the
// convention puts them, and what it broke of the convention.
struct EntryCalls {
    bool windows;
    Recorded recorded;
    std::vector<EntryReport> reports;

    void call(const std::string& routine, const void* entry, std::array<std::uint64_t, 4> values,
              std::optional<std::uint64_t> returns) {
        const auto args = argument_registers(windows);
        MachineState before = pattern_seed();
        for (std::size_t i = 0; i < args.size(); ++i) before.gpr[args[i]] = values[i];
        const MachineState after = call_checked(entry, before, recorded);
        reports.push_back({routine, contract_violations(before, after,
                                                        convention_contract(windows, returns), recorded)});
    }
};

// The rows of hand-written code: the registry's and the canaries'.
std::vector<const Row*> hand_written_rows_and_canaries() {
    std::vector<const Row*> rows = hand_written_rows();
    for (const Row& canary : canary_rows()) {
        if (!canary.compiled) rows.push_back(&canary);
    }
    return rows;
}

// A row's one-step entry and, for a row that scans whole, its scanner
// (where it has one) and its array kernel.
void call_row_entries(const Row& row, Buffers* buffers, EntryCalls* calls) {
    const std::string name = row.name;
    calls->call("step_once_" + name, reinterpret_cast<const void*>(row.step_once),
                {address(buffers->x), address(buffers->t), 0, 0}, std::nullopt);
    if (!row.whole_scan()) return;
    if (row.scanner() != nullptr) {
        calls->call("scan_" + name, row.scanner(), {1U << 20, 3, 20, address(buffers->equal)}, std::nullopt);
    }
    for (std::uint32_t i = 0; i < std::size(buffers->inputs); ++i) buffers->inputs[i] = i + 1;
    const std::uint64_t registers = std::size(buffers->inputs) / row.width;
    calls->call(name + "_array", reinterpret_cast<const void*>(row.array),
                {address(buffers->inputs), address(buffers->results), registers, 0}, std::nullopt);
}

// The checker's own routines of each register width this processor runs,
// then those of 64-bit results.
void call_checker_routines(const CpuFeatures& features, Buffers* buffers, EntryCalls* calls) {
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
    const std::uint64_t inputs = address(buffers->inputs);
    for (const Routines& r : widths) {
        if (!can_run(features, r.needs)) continue;
        const std::string width = r.width;
        calls->call("fill_consecutive_32_" + width, r.fill, {inputs, 39, 5, 0}, std::nullopt);
        calls->call("count_unequal_32_" + width, r.count, {inputs, 39, 9, 0}, 38);
        calls->call("first_unequal_32_" + width, r.first, {inputs, 39, 5, 0}, 1);
    }
    // 64-bit results: inputs[i] = i + 1 read in pairs, 19 of them (a
    // tail of one); only the first, 0x0000000200000001, is the expected value.
    for (std::uint32_t i = 0; i < std::size(buffers->inputs); ++i) buffers->inputs[i] = i + 1;
    calls->call("count_unequal_64_128", reinterpret_cast<const void*>(count_unequal_64_128),
                {inputs, 19, 0x0000000200000001ULL, 0}, 18);
    calls->call("first_unequal_64_128", reinterpret_cast<const void*>(first_unequal_64_128),
                {inputs, 19, 0x0000000200000001ULL, 0}, 1);
}

}  // namespace

std::vector<EntryReport> check_entries(bool windows, Recorded recorded, const CpuFeatures& features) {
    static Buffers buffers;
    EntryCalls calls{windows, recorded, {}};
    for (const Row* row : hand_written_rows_and_canaries()) {
        if (can_run_row(*row, features)) call_row_entries(*row, &buffers, &calls);
    }
    call_checker_routines(features, &buffers, &calls);
    return calls.reports;
}
