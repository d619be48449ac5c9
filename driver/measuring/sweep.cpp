/*
 * Builds the swept inputs from a leading one, a 16-bit pattern and a tail out of a sorted table.
 * tails_of makes that table once per SweptBit; fill then writes any stretch of the sequence by
 * index, and holds answers membership without listing it. swept_bits makes one SweptBit per
 * highest bit, and sweep_size adds up their counts.
 */
#include "sweep.h"

#include <algorithm>

#include "split_mix.h"

namespace {

std::vector<std::uint64_t> tails_of(const Sweep& sweep, unsigned bits) {
    // A shift by 64 is undefined, so that width has its own case.
    const std::uint64_t ones = bits == 64 ? ~0ULL : (std::uint64_t{1} << bits) - 1;
    std::vector<std::uint64_t> tails{0, ones};
    if (sweep.runs_and_single_ones) {
        // For 4 bits and q = 2 these are 1100, 0111 and 0100.
        for (unsigned q = 0; q < bits; ++q) {
            tails.push_back(ones >> q << q);                 // ones from the top down to q
            tails.push_back(ones >> (bits - 1 - q));         // ones from q down to 0
            tails.push_back(std::uint64_t{1} << q);          // a single one at q
        }
    }
    // Seeded by the width, so each width repeats its own tails on every run.
    std::uint64_t state = 0x5EED0000ULL + bits;
    for (unsigned i = 0; i < sweep.random_tails; ++i) tails.push_back(split_mix(state) & ones);
    std::sort(tails.begin(), tails.end());
    // The shapes overlap, as at q = 0, where two of them are 1; holds needs the order, and count()
    // must not include repeats.
    tails.erase(std::unique(tails.begin(), tails.end()), tails.end());
    return tails;
}

}  // namespace

SweptBit::SweptBit(const Sweep& sweep, unsigned bit)
    : bit_(bit), tail_bits_(bit - sweep_pattern_bits), tails_(tails_of(sweep, bit - sweep_pattern_bits)) {}

void SweptBit::fill(std::uint64_t* out, std::uint64_t first, std::size_t count) const {
    // A pattern's inputs are its high bits over each tail in turn: a
    // loop of its own per pattern, which the compiler vectorises.
    const std::size_t tails = tails_.size();
    // With 100 tails, first = 250 starts at pattern 2, tail 50; the next pattern starts at tail 0.
    // The range must end within count(), or the pattern spills into the leading bit.
    std::uint64_t pattern = first / tails;
    std::size_t tail = static_cast<std::size_t>(first % tails);
    while (count > 0) {
        const std::uint64_t high = (std::uint64_t{1} << bit_) | pattern << tail_bits_;
        const std::size_t n = std::min(count, tails - tail);
        const std::uint64_t* from = tails_.data() + tail;
        for (std::size_t i = 0; i < n; ++i) out[i] = high | from[i];
        out += n;
        count -= n;
        tail = 0;
        ++pattern;
    }
}

bool SweptBit::holds(std::uint64_t x) const {
    // Rejects a highest bit above or below bit_; the pattern needs no check, as all its values are
    // swept.
    if (x >> bit_ != 1) return false;
    const std::uint64_t tail = x & ((std::uint64_t{1} << tail_bits_) - 1);
    return std::binary_search(tails_.begin(), tails_.end(), tail);
}

std::vector<SweptBit> swept_bits(const Sweep& sweep) {
    std::vector<SweptBit> bits;
    // The bounds are clamped to 32 and 63; a lowest bit above the highest yields an empty list.
    for (unsigned h = std::max(sweep.lowest_bit, 32U); h <= std::min(sweep.highest_bit, 63U); ++h) {
        bits.emplace_back(sweep, h);
    }
    return bits;
}

std::uint64_t sweep_size(const Sweep& sweep) {
    std::uint64_t size = 0;
    for (const SweptBit& bit : swept_bits(sweep)) size += bit.count();
    return size;
}
