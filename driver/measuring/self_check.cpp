#include "self_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kernels/checker.h"
#include "sweep.h"

namespace {

bool hand_written(const Row& row) { return !row.compiled; }

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// Inputs that one turn of the shape takes: its scanner's iteration, or its
// array loop's chains.
std::uint64_t turn_of(const Row& canary) {
    return runs_scanner(canary) ? canary.scan_inputs : std::uint64_t{canary.chains} * canary.lanes;
}



}  // namespace

void set_canary_input(const Row& canary, std::uint64_t value) {
    // The value in every lane of the canary's width, over all 16 bytes.
    auto* bytes = reinterpret_cast<unsigned char*>(canary_input);
    const std::size_t size = canary.lane_bits / 8;
    for (std::size_t at = 0; at < sizeof canary_input; at += size) std::memcpy(bytes + at, &value, size);
}

const Row* canary_for(const Row& row) {
    // A compiler's loop is a shape of its own: its canary is the same loop
    // with the canary's test, from the same compiler at the same level.
    if (row.canary != nullptr) return find_row(canary_rows(), row.canary);
    // Of the canaries of the shape, one that needs nothing the row does
    // not: it runs wherever the row does.
    const Row* found = nullptr;
    for (const Row& canary : canary_rows()) {
        if (canary.compiled != row.compiled || canary.bank != row.bank || canary.lane_bits != row.lane_bits ||
            canary.loop.compiler != nullptr) {
            continue;
        }
        if (!hand_written(row) && canary.chains != row.chains) continue;
        if ((canary.needs & ~row.needs) == 0) return &canary;
        if (found == nullptr) found = &canary;
    }
    return found;
}

std::string shape_name(const Row& canary) {
    const std::string lanes = canary.lane_bits == 32 ? "" : " of " + std::to_string(canary.lane_bits) + "-bit lanes";
    if (hand_written(canary)) {
        return std::string(runs_scanner(canary) ? "the hand-written scanner and array kernel"
                                                  : "the hand-written array kernel") +
               lanes + " of the " + canary.bank->name + " bank";
    }
    if (canary.calls != nullptr) return std::string("bsr::highest_bits, calling ") + canary.calls + ", " + canary.name;
    if (canary.code != nullptr) return std::string("the compiler's loop ") + canary.name;
    return std::string("the compiled array loop") + lanes + " of the " + canary.bank->name + " bank with " +
           std::to_string(canary.chains) + " chains";
}

std::optional<std::string> canary_problem(const Row& canary, Range range, std::uint64_t wrong_input,
                                          const Workers& workers, const Sweep* sweep) {
    set_canary_input(canary, wrong_input);
    const RowCheck check = check_row(canary, range, workers, sweep);
    const auto expected_gives = static_cast<std::int64_t>(std::bit_width(wrong_input));  // scan + 1
    const std::string where = canary.name + std::string(" wrong at ") + hex(wrong_input) + ": ";
    if (check.wrong.total() != 1) {
        return where + "found " + std::to_string(check.wrong.total()) + " wrong inputs in [" +
               hex(range.lo) + ", " + hex(range.hi) + ")" + (check.swept > 0 ? " and the sweep" : "") +
               ", not 1";
    }
    if (!check.first || check.first->x != wrong_input || check.first->gives != expected_gives) {
        return where + "found " + (check.first ? hex(check.first->x) : "none") + " instead";
    }
    return std::nullopt;
}

namespace {

// What is amiss with the canary's shape here, if anything: the canary at
// each telling input, found wrong there and nowhere else.
std::optional<std::string> canary_fails(const Row& canary) {
    const std::uint64_t p24 = 1ULL << 24;
    Workers two;
    two.threads = 2;
    two.chunk = 1000;  // chunks that no turn of a shape fills exactly
    struct Probe {
        Range range;
        std::uint64_t wrong_input;
        std::optional<Sweep> sweep{};
    };
    // The sweep of one highest bit, its tails of all zeros and all ones.
    const auto sweep_of_bit = [](unsigned bit) { return Sweep{bit, bit, false, 0}; };
    std::vector<Probe> probes = {
        {{p24 - 512, p24 + 4096}, p24 + turn_of(canary) - 1},  // an iteration's last lane
        {{p24 - 512, p24 + 4096}, p24 - 512 + two.chunk - 1},  // a chunk's last input
        {{all_inputs - 4096, all_inputs}, all_inputs - 1},     // the last input below 2^32
    };
    if (canary.lane_bits < 32) {
        // Every input of the width: the first, the top bit's, the last.
        const std::uint64_t inputs = 1ULL << canary.lane_bits;
        probes = {{{0, inputs}, 1}, {{0, inputs}, inputs / 2}, {{0, inputs}, inputs - 1}};
    }
    if (canary.lane_bits == 64) {
        // Where the conversion to double first rounds up, and the last input of all.
        probes.push_back({{1, 1}, 0x003FFFFFFFFFFFFFULL, sweep_of_bit(53)});
        probes.push_back({{1, 1}, ~0ULL, sweep_of_bit(63)});
    }
    std::optional<std::string> problem;
    for (const Probe& probe : probes) {
        problem = canary_problem(canary, probe.range, probe.wrong_input, two, probe.sweep ? &*probe.sweep : nullptr);
        if (problem) break;
    }
    for (std::uint32_t& lane : canary_input) lane = 0;
    return problem;
}

}  // namespace

std::map<const Row*, std::string> unprovable_rows(std::span<const Row* const> rows, const CpuFeatures& features) {
    std::map<const Row*, std::string> unprovable;
    std::map<const Row*, std::optional<std::string>> canaries;
    for (const Row* row : rows) {
        if (!row->whole_scan() || !can_run_row(*row, features)) continue;
        const Row* canary = canary_for(*row);
        if (canary == nullptr) {
            unprovable[row] = "no canary proves the shape that checking it runs, so nothing shows that the "
                              "checker reads its results: report it, with bsr_exactness --list";
            continue;
        }
        if (!canaries.contains(canary)) canaries[canary] = canary_fails(*canary);
        if (const std::optional<std::string>& problem = canaries[canary]) {
            unprovable[row] = shape_name(*canary) + " fails its self-check here (" + *problem +
                              "), so the checker cannot be trusted with it on this processor: report it, with "
                              "this output";
        }
    }
    return unprovable;
}

std::optional<std::string> self_check(std::span<const Row* const> rows, const CpuFeatures& features) {
    const std::map<const Row*, std::string> unprovable = unprovable_rows(rows, features);
    if (unprovable.empty()) return std::nullopt;
    for (const Row* row : rows) {
        if (const auto found = unprovable.find(row); found != unprovable.end()) {
            return std::string(row->name) + ": " + found->second;
        }
    }
    return unprovable.begin()->second;
}
