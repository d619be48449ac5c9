#include "narrow_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernels/checker.h"

namespace {

// Values a pass takes at most: a block of 4096 results.
constexpr std::size_t block_results = 4096;

// checker.S's routines of each element size.
std::uint64_t count_unequal(const std::uint8_t* r, std::size_t n, std::uint32_t e) { return count_unequal_8(r, n, e); }
std::uint64_t count_unequal(const std::uint16_t* r, std::size_t n, std::uint32_t e) { return count_unequal_16(r, n, e); }
std::size_t first_unequal(const std::uint8_t* r, std::size_t n, std::uint32_t e) { return first_unequal_8(r, n, e); }
std::size_t first_unequal(const std::uint16_t* r, std::size_t n, std::uint32_t e) { return first_unequal_16(r, n, e); }

template <typename Element>
void each_wrong(const Row& row, Range range, const std::function<bool(const WrongInput&)>& found) {
    constexpr unsigned bits = 8 * sizeof(Element);
    const std::size_t lanes = row.width * 32 / bits;
    thread_local std::vector<Element> inputs(block_results + 64), results(block_results + 64);
    for (unsigned k = 0; k < bits; ++k) {
        const std::uint64_t lo = std::max<std::uint64_t>(range.lo, 1ULL << k);
        const std::uint64_t hi = std::min<std::uint64_t>(range.hi, 2ULL << k);
        const std::size_t per_block = block_results / lanes;
        for (std::uint64_t first = lo; first < hi; first += per_block) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(hi - first, per_block));
            // Every value in every lane of a register of its own.
            for (std::size_t i = 0; i < count; ++i) {
                std::fill_n(inputs.begin() + static_cast<std::ptrdiff_t>(i * lanes), lanes,
                            static_cast<Element>(first + i));
            }
            row.array(inputs.data(), results.data(), count);
            std::vector<Element> wrong_alone(count, 0);
            std::vector<std::uint64_t> alone(count, 0);  // the lanes that got it wrong
            for (std::size_t i = 0; i < count; ++i) {
                const Element* lane = results.data() + i * lanes;
                for (std::size_t at = first_unequal(lane, lanes, k); at < lanes;
                     at += 1 + first_unequal(lane + at + 1, lanes - at - 1, k)) {
                    if (alone[i] == 0) wrong_alone[i] = lane[at];
                    alone[i] |= 1ULL << at;
                }
            }
            // The same values side by side.
            for (std::size_t i = 0; i < count; ++i) inputs[i] = static_cast<Element>(first + i);
            const std::size_t registers = (count + lanes - 1) / lanes;
            std::fill(inputs.begin() + static_cast<std::ptrdiff_t>(count),
                      inputs.begin() + static_cast<std::ptrdiff_t>(registers * lanes), inputs[count - 1]);
            row.array(inputs.data(), results.data(), registers);
            for (std::size_t i = 0; i < count; ++i) {
                const bool beside = count_unequal(results.data() + i, 1, k) != 0;
                if (alone[i] == 0 && !beside) continue;
                const Element gives = alone[i] != 0 ? wrong_alone[i] : results[i];
                if (!found({first + i, signed_lane(gives, bits), alone[i]})) return;
            }
        }
    }
}

}  // namespace

void for_each_narrow_wrong(const Row& row, Range range, const std::function<bool(const WrongInput&)>& found) {
    if (row.lane_bits == 8) return each_wrong<std::uint8_t>(row, range, found);
    each_wrong<std::uint16_t>(row, range, found);
}

Wrongs count_narrow_wrong(const Row& row, Range range) {
    Wrongs wrong;
    const std::uint64_t top_bit = 1ULL << (row.lane_bits - 1);
    for_each_narrow_wrong(row, range, [&](const WrongInput& input) {
        (input.x < top_bit ? wrong.below_top_bit : wrong.from_top_bit) += 1;
        return true;
    });
    return wrong;
}
