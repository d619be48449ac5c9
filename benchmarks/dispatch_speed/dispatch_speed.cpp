// bsr::highest_bits beside what a caller could run instead, over arrays of
// 4096 elements of each lane width, 64-byte aligned and offset by 8 and 16
// bytes: the row it calls (that row's own array loop, BSR_METHOD's,
// compiled here by the same compiler) and the plain loop as GCC and Clang
// compile it for x86-64-v4 (the tools' loop_gcc_v4_ and loop_clang_v4_
// rows). Each figure is the median over the rounds of a round robin, in
// core cycles a call (the tools' two clock chains read around every
// round). It prints, it asserts nothing.
//
//   dispatch_speed [ROUNDS]          (default 201)
#include <bsr/dispatch.h>
#include <bsr/method.h>

#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/clock_chains.h"

extern "C" {
std::uint32_t canary_input[4];  // the loops' canaries read it; none runs here
#define BSR_BENCH_LOOPS(compiler)                                                                       \
    void loop_##compiler##_v4_pbsrb(const std::uint8_t*, std::uint8_t*, std::size_t);                    \
    void loop_##compiler##_v4_pbsrw(const std::uint16_t*, std::uint16_t*, std::size_t);                  \
    void loop_##compiler##_v4_pbsrd(const std::uint32_t*, std::uint32_t*, std::size_t);                  \
    void loop_##compiler##_v4_pbsrq(const std::uint64_t*, std::uint64_t*, std::size_t);
BSR_BENCH_LOOPS(gcc)
BSR_BENCH_LOOPS(clang)
}

namespace {

// The rows compiled in here, as BSR_METHOD registers them with the tools.
std::vector<bsr::MethodEntry>& rows() {
    static std::vector<bsr::MethodEntry> all;
    return all;
}

const bsr::MethodEntry* row_named(const char* name) {
    for (const bsr::MethodEntry& row : rows()) {
        if (name != nullptr && std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

constexpr std::size_t elements = 4096, calls_a_sample = 16;

// One way to scan `elements` elements of `bytes` each from `in` to `out`.
struct Candidate {
    std::string name;
    void (*run)(const Candidate&, const void* in, void* out);
    const void* code;
    std::size_t registers;  // a row's: the count its array loop takes
    std::vector<double> cycles;
};

template <typename In, typename Out>
void run_library(const Candidate&, const void* in, void* out) {
    bsr::highest_bits(static_cast<const In*>(in), static_cast<Out*>(out), elements);
}
void run_row(const Candidate& c, const void* in, void* out) {
    reinterpret_cast<void (*)(const void*, void*, std::size_t)>(const_cast<void*>(c.code))(in, out, c.registers);
}
template <typename T>
void run_loop(const Candidate& c, const void* in, void* out) {
    reinterpret_cast<void (*)(const T*, T*, std::size_t)>(const_cast<void*>(c.code))(
        static_cast<const T*>(in), static_cast<T*>(out), elements);
}

// Core cycles a tick, read off the two clock chains: the faster reading,
// as contention only ever slows a chain.
double cycles_a_tick() {
    const std::uint64_t t0 = __rdtsc();
    const std::uint32_t adds = clock_chain_add();
    const std::uint64_t t1 = __rdtsc();
    const std::uint32_t multiplies = clock_chain_imul();
    const std::uint64_t t2 = __rdtsc();
    return std::max(adds / double(t1 - t0), 3.0 * multiplies / double(t2 - t1));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

bsr::Registration::Registration(const MethodEntry& entry) { rows().push_back(entry); }

namespace {

template <typename In, typename Out>
std::vector<Candidate> candidates() {
    constexpr unsigned bits = 8 * sizeof(In);
    std::vector<Candidate> all;
    all.push_back({"bsr::highest_bits", run_library<In, Out>, nullptr, 0, {}});
    const bsr::MethodEntry* row = row_named(bsr::dispatched_method(bits));
    if (row != nullptr && row->lane_bits == bits) {
        all.push_back({row->name, run_row, reinterpret_cast<const void*>(row->array),
                       elements * sizeof(In) / (row->width * 4), {}});
    }
    const void* gcc[] = {reinterpret_cast<const void*>(loop_gcc_v4_pbsrb), reinterpret_cast<const void*>(loop_gcc_v4_pbsrw),
                         reinterpret_cast<const void*>(loop_gcc_v4_pbsrd), reinterpret_cast<const void*>(loop_gcc_v4_pbsrq)};
    const void* clang[] = {reinterpret_cast<const void*>(loop_clang_v4_pbsrb),
                           reinterpret_cast<const void*>(loop_clang_v4_pbsrw),
                           reinterpret_cast<const void*>(loop_clang_v4_pbsrd),
                           reinterpret_cast<const void*>(loop_clang_v4_pbsrq)};
    const std::size_t w = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : 3;
    all.push_back({"loop_gcc_v4", run_loop<In>, gcc[w], 0, {}});
    all.push_back({"loop_clang_v4", run_loop<In>, clang[w], 0, {}});
    return all;
}

// Inputs of every bit width, as the tools' arrays have them.
void fill(unsigned char* p, std::size_t bytes, unsigned bits) {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < bytes; i += bits / 8) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t value = (state >> 11) >> ((state >> 3) % bits);
        std::memcpy(p + i, &value, bits / 8);
    }
}

// One sample of each, in an order that turns with the round, so that none
// always follows the same one.
void time_round(std::vector<Candidate>& all, const void* in, void* out, unsigned round) {
    const double per_tick = cycles_a_tick();
    for (std::size_t k = 0; k < all.size(); ++k) {
        Candidate& c = all[(k + round) % all.size()];
        c.run(c, in, out);  // its code and the arrays in the caches
        const std::uint64_t start = __rdtsc();
        for (std::size_t call = 0; call < calls_a_sample; ++call) c.run(c, in, out);
        const std::uint64_t end = __rdtsc();
        c.cycles.push_back(double(end - start) * per_tick / calls_a_sample);
    }
}

template <typename In, typename Out>
void width(unsigned rounds) {
    constexpr unsigned bits = 8 * sizeof(In);
    const std::size_t bytes = elements * sizeof(In);
    auto* in_base = static_cast<unsigned char*>(std::aligned_alloc(64, bytes + 128));
    auto* out_base = static_cast<unsigned char*>(std::aligned_alloc(64, bytes + 128));
    fill(in_base, bytes + 128, bits);
    for (const std::size_t offset : {0, 8, 16}) {
        std::vector<Candidate> all = candidates<In, Out>();
        for (unsigned r = 0; r < rounds; ++r) time_round(all, in_base + offset, out_base + offset, r);
        const double library = median(all.front().cycles);
        for (const Candidate& c : all) {
            const double m = median(c.cycles);
            std::printf("%2u-bit  +%-2zu  %-32s %8.1f cycles  %6.2f elements/cycle  library %.3fx its time\n", bits,
                        offset, c.name.c_str(), m, elements / m, library / m);
        }
    }
    std::free(in_base);
    std::free(out_base);
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned rounds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 201;
    std::printf("bsr::highest_bits at %s, %zu elements, median of %u rounds (%s)\n", bsr::dispatched_level(), elements,
                rounds,
#ifdef __clang__
                "Clang"
#else
                "GCC"
#endif
    );
    width<std::uint8_t, std::int8_t>(rounds);
    width<std::uint16_t, std::int16_t>(rounds);
    width<std::uint32_t, std::int32_t>(rounds);
    width<std::uint64_t, std::int64_t>(rounds);
    return 0;
}
