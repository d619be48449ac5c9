#include "self_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "checker.h"

namespace {

bool hand_written(const Row& row) { return row.scan != nullptr; }

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// Inputs that one turn of the shape takes: its scanner's iteration, or its
// array loop's chains.
std::uint64_t turn_of(const Row& canary) {
    return hand_written(canary) ? canary.scan_inputs : std::uint64_t{canary.chains} * canary.width;
}

}  // namespace

const Row* canary_for(const Row& row) {
    for (const Row& canary : canary_rows()) {
        if (hand_written(canary) != hand_written(row) || canary.bank != row.bank) continue;
        if (hand_written(row) || canary.chains == row.chains) return &canary;
    }
    return nullptr;
}

std::string shape_name(const Row& canary) {
    if (hand_written(canary)) {
        return std::string("the hand-written scanner and array kernel of the ") + canary.bank->name +
               " bank";
    }
    return std::string("the compiled array loop of the ") + canary.bank->name + " bank with " +
           std::to_string(canary.chains) + " chains";
}

std::optional<std::string> canary_problem(const Row& canary, Range range, std::uint32_t wrong_input,
                                          const Workers& workers) {
    for (std::uint32_t& lane : canary_input) lane = wrong_input;
    const RowCheck check = check_row(canary, range, workers);
    const auto expected_gives = static_cast<std::uint32_t>(std::bit_width(wrong_input));  // scan + 1
    const std::string where = canary.name + std::string(" wrong at ") + hex(wrong_input) + ": ";
    if (check.wrong.total() != 1) {
        return where + "found " + std::to_string(check.wrong.total()) + " wrong inputs in [" +
               hex(range.lo) + ", " + hex(range.hi) + "), not 1";
    }
    if (!check.first || check.first->x != wrong_input || check.first->gives != expected_gives) {
        return where + "found " + (check.first ? hex(check.first->x) : "none") + " instead";
    }
    return std::nullopt;
}

std::optional<std::string> self_check(std::span<const Row* const> rows, const CpuFeatures& features) {
    std::vector<const Row*> canaries;
    for (const Row* row : rows) {
        if (!row->whole_scan() || !can_run_row(*row, features)) continue;
        const Row* canary = canary_for(*row);
        if (canary == nullptr) {
            return std::string("no canary proves the shape that checking ") + row->name + " runs";
        }
        if (std::find(canaries.begin(), canaries.end(), canary) == canaries.end()) canaries.push_back(canary);
    }
    for (const Row* canary : canaries) {
        const std::uint64_t p24 = 1ULL << 24;
        Workers two;
        two.threads = 2;
        two.chunk = 1000;  // chunks that no turn of a shape fills exactly
        struct Probe {
            Range range;
            std::uint64_t wrong_input;
        };
        const Probe probes[] = {
            {{p24 - 512, p24 + 4096}, p24 + turn_of(*canary) - 1},  // an iteration's last lane
            {{p24 - 512, p24 + 4096}, p24 - 512 + two.chunk - 1},   // a chunk's last input
            {{all_inputs - 4096, all_inputs}, all_inputs - 1},      // the last input of all
        };
        for (const Probe& probe : probes) {
            const auto problem = canary_problem(*canary, probe.range,
                                                static_cast<std::uint32_t>(probe.wrong_input), two);
            if (problem) return shape_name(*canary) + " fails its self-check: " + *problem;
        }
    }
    for (std::uint32_t& lane : canary_input) lane = 0;
    return std::nullopt;
}
