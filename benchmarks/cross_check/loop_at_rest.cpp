// An independent timing of the plain loop over 4 KiB of 32-bit inputs
// into 4 KiB of results (plain_loop.cpp), in lanes per cycle, classed by
// the state of the core: before and after each timing of 1000 calls it
// reads the ADD and IMUL chains of harness.S, and a timing counts as at
// rest where both readings agree within 0.5%, as shared where both
// disagree beyond it (a timing between one of each is left out: a state
// that changed, or an interrupt in a chain). Prints
//   loop_at_rest MEDIAN AT_REST_TIMINGS SHARED_MEDIAN SHARED_TIMINGS
// ("-" for a median of no timing). Nothing of the tools' code.
#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
void plain_loop(const std::uint32_t* in, std::uint32_t* out, std::size_t n);
std::uint32_t h_add_chain();
std::uint32_t h_imul_chain();  // returns its cycles: 3 per instruction
}

namespace {

constexpr std::size_t lanes = 1024;  // 4 KiB of 32-bit lanes
constexpr int calls = 1000;

std::uint64_t fenced_counter() {
    _mm_lfence();
    const std::uint64_t ticks = __rdtsc();
    _mm_lfence();
    return ticks;
}

struct Reading {
    double add, imul;  // ticks per cycle by each chain
    double apart() const { return add / imul - 1; }
};

Reading read_clock() {
    std::uint64_t start = fenced_counter();
    const std::uint32_t adds = h_add_chain();
    const double add = static_cast<double>(fenced_counter() - start) / adds;
    start = fenced_counter();
    const std::uint32_t cycles = h_imul_chain();
    return {add, static_cast<double>(fenced_counter() - start) / cycles};
}

std::string median_text(std::vector<double> v) {
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    const double m = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", m);
    return text;
}

// The results a cache line below the inputs' place in their page, as a
// program that keeps them apart would (no load waits on a store to the
// same place in another page).
alignas(4096) std::uint32_t inputs[lanes];
alignas(4096) std::uint32_t results_block[2 * lanes];

}  // namespace

int main(int argc, char** argv) {
    const unsigned rounds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 101;
    std::uint64_t state = 88172645463325252ULL;
    for (std::uint32_t& x : inputs) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        x = static_cast<std::uint32_t>(state) >> (state >> 59);  // highest set bits of every place
    }
    std::uint32_t* results = results_block + lanes - 16;
    std::vector<double> at_rest, shared;
    for (unsigned round = 0; round < rounds; ++round) {
        plain_loop(inputs, results, lanes);
        const Reading before = read_clock();
        const std::uint64_t start = fenced_counter();
        for (int c = 0; c < calls; ++c) plain_loop(inputs, results, lanes);
        const double ticks = static_cast<double>(fenced_counter() - start);
        const Reading after = read_clock();
        const double per_cycle = std::min((before.add + after.add) / 2, (before.imul + after.imul) / 2);
        const double figure = lanes * calls / (ticks / per_cycle);
        const bool rest_before = std::fabs(before.apart()) <= 0.005, rest_after = std::fabs(after.apart()) <= 0.005;
        if (rest_before && rest_after) at_rest.push_back(figure);
        else if (!rest_before && !rest_after) shared.push_back(figure);
    }
    std::printf("loop_at_rest %s %zu %s %zu\n", median_text(at_rest).c_str(), at_rest.size(),
                median_text(shared).c_str(), shared.size());
    return 0;
}
